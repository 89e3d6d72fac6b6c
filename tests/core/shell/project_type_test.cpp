/*
 * ReadProjectType reads the PT key of the [ProjectType] section from a string holder. It gives
 * nullopt when the section, the key or its value is missing, and throws an Error naming the value
 * when that value is not an integer. WriteProjectType removes the old section and appends a new
 * one at the end.
 */
#include "core/shell/project_type.h"

#include "core/error.h"

#include <gtest/gtest.h>

using namespace vellum::core;

TEST(ProjectType, ReadCases)
{
    struct Case {
        std::vector<std::string> lines;
        std::optional<int> expected;
    };
    // A PT key under another section does not count, so [DbSource] with PT = 1 gives nullopt.
    const Case cases[] = {
        {{"[ProjectType]", "PT = 2"}, 2},           {{"[ProjectType]", "PT = 7"}, 7},
        {{"[ProjectType]", "PT = "}, std::nullopt}, {{"[ProjectType]"}, std::nullopt},
        {{"[DbSource]", "PT = 1"}, std::nullopt},   {{}, std::nullopt},
    };
    for (const Case &c : cases) {
        TStringHolder h;
        h.Strings() = c.lines;
        EXPECT_EQ(ReadProjectType(h), c.expected);
    }
}

TEST(ProjectType, NotANumberThrowsNamingTheValue)
{
    TStringHolder h;
    h.Strings() = {"[ProjectType]", "PT = x1"};
    try {
        ReadProjectType(h);
        FAIL() << "no error";
    } catch (const Error &e) {
        EXPECT_STREQ(e.what(), "'x1' is not a valid integer value");
    }
}

TEST(ProjectType, WriteReplacesTheSectionAtTheEnd)
{
    TStringHolder h;
    h.Strings() = {"[ProjectType]", "PT = 1", "[DbSource]", "X = 1"};
    WriteProjectType(h, 3);
    // The old [ProjectType] section is removed rather than edited in place, so its new copy
    // follows [DbSource].
    EXPECT_EQ(h.Strings(),
              (std::vector<std::string>{"[DbSource]", "X = 1", "[ProjectType]", "PT = 3"}));
}

/*
 * ParseOpenRequest takes a request text and returns the path of each line of the form
 * [Open("path")]. Lines may end in LF or CRLF; the keyword is case-sensitive and must start the
 * line; a missing closing quote takes the rest of the line; empty paths and other commands are
 * dropped. MakeOpenRequest builds such a line, and it parses back to the same path, spaces,
 * accents and parentheses included.
 */
#include "core/shell/open_request.h"

#include <gtest/gtest.h>

using namespace vellum::core;
using Lines = std::vector<std::string>;

TEST(OpenRequest, ParseCases)
{
    struct Case {
        const char *text;
        Lines expected;
    };
    const Case cases[] = {
        {"[Open(\"/a dir/my project.vpj\")]", {"/a dir/my project.vpj"}},
        {"[Open(\"/a.vpj\")]\r\n[Open(\"/b.dbf\")]\n", {"/a.vpj", "/b.dbf"}},
        {"[Open(\"/no/closing/quote", {"/no/closing/quote"}},
        {"[open(\"/lower.vpj\")]", {}},
        {" [Open(\"/indented.vpj\")]", {}},
        {"[Close(\"/x.vpj\")]\n[Open(\"/y.vpj\")]", {"/y.vpj"}},
        {"[Open()]\n[Open(\"\")]", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ParseOpenRequest(c.text), c.expected) << c.text;
}

TEST(OpenRequest, MadeLineParsesBack)
{
    const std::string path = "/home/u/Vellum projects/árvíz (1).vpj";
    EXPECT_EQ(MakeOpenRequest(path), "[Open(\"" + path + "\")]");
    EXPECT_EQ(ParseOpenRequest(MakeOpenRequest(path)), Lines{path});
}

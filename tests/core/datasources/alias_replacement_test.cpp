// Descriptor section replacement between projects and the entries of the pending pairs.
#include "core/datasources/alias_replacement.h"

#include <gtest/gtest.h>

namespace vellum::core {
namespace {

using Lines = TStringHolder::Lines;
// S and D keep the long expected line lists below readable.
constexpr DescriptorSide S = DescriptorSide::Source;
constexpr DescriptorSide D = DescriptorSide::Destination;

// Builds a holder by assigning the line vector directly rather than through WriteString, so blank
// lines, whitespace-only lines and text after an empty line reach the code under test exactly as
// listed.
TStringHolder Holder(Lines lines)
{
    TStringHolder h;
    h.Strings() = std::move(lines);
    return h;
}

// A listing project: a table source with a filter, a login and key fields.
const Lines kListing{"[ProjectType]",
                     "PT=2",
                     "[DbSource]",
                     "DBS_DBTYPE=1",
                     "DBS_BDETALIAS=/data",
                     "DBS_BDETNAME=people.dbf",
                     "DBS_BDETFILTER=DbSourceDBS_BDETFILTER",
                     "DBS_BDEQSQL=DbSourceDBS_BDEQSQL",
                     "",
                     "[SDBLOGIN]",
                     "USER_NAME=anna",
                     "[DbSourceDBS_BDETFILTER]",
                     "CITY='Oslo'",
                     "   ",
                     "[DbSourceDBS_BDEQSQL]",
                     "",
                     "ignored after the empty line",
                     "[LBoxSdbFields]",
                     "1"};

// An import/export project with both sides, a destination filter and its own key fields.
const Lines kImpExp{"[ProjectType]",
                    "PT=0",
                    "[DbSource]",
                    "DBS_DBTYPE=0",
                    "[DbDest]",
                    "DBS_DBTYPE=2",
                    "DBS_BDEQSQL=DbDestDBS_BDEQSQL",
                    "[DbDestDBS_BDEQSQL]",
                    "select * from t",
                    "[DbDestDBS_BDEQFILTER]",
                    "ID > 3",
                    "[LBoxDdbFields]",
                    "0",
                    "[Log]",
                    "kept"};

// One parameter set: the side read from kListing, the side replaced in kImpExp, and the complete
// line list the target must hold afterwards; name becomes the test-name suffix through the lambda
// at the end of the instantiation.
struct ReplaceCase {
    const char *name;
    DescriptorSide fromSide;
    DescriptorSide toSide;
    Lines expected;
};

class ReplaceDescriptor : public testing::TestWithParam<ReplaceCase> {};

// The expected lists show the pattern: the target's sections for the drop side are erased where
// they stood, unrelated sections such as [Log] keep their place, and the copied sections are
// appended after everything else.
TEST_P(ReplaceDescriptor, ReplacesTheSectionsOfTheDropSide)
{
    const ReplaceCase &c = GetParam();
    // The from project is const, so only the target can change.
    const TStringHolder from = Holder(kListing);
    TStringHolder to = Holder(kImpExp);
    // Counts the target's OnStringsWrite callbacks; the lambda captures writes by reference, so it
    // must not outlive this test body.
    int writes = 0;
    to.OnStringsWrite = [&](TStringHolder &) { ++writes; };
    ReplaceDescriptorSections(from, c.fromSide, to, c.toSide);
    EXPECT_EQ(to.Strings(), c.expected);
    // Only a lower bound is checked: MissingSideEmptiesTheTarget copies nothing and still expects
    // a write, so the erasing alone must fire the callback.
    EXPECT_GT(writes, 0); // the erasing marks the project modified
}

// In SourceOntoDestination, [DbDestDBS_BDEQFILTER] disappears from the target although no DbDest
// key names it, so old sections are found by name, not by following key values. The DBS_BDEQSQL
// key is copied and renamed even though its empty section is not. In MissingSideEmptiesTheTarget,
// every DbDest-related section of kImpExp goes, including the key-field section, leaving only
// [ProjectType], [DbSource] and [Log].
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceDescriptor,
    testing::Values(
        // Source onto destination: names and the section-name values turn into DbDest ones;
        // the empty SQL section is not copied, blank lines are dropped.
        ReplaceCase{"SourceOntoDestination",
                    S,
                    D,
                    {"[ProjectType]", "PT=0", "[DbSource]", "DBS_DBTYPE=0", "[Log]", "kept",
                     "[DbDest]", "DBS_DBTYPE=1", "DBS_BDETALIAS=/data", "DBS_BDETNAME=people.dbf",
                     "DBS_BDETFILTER=DbDestDBS_BDETFILTER", "DBS_BDEQSQL=DbDestDBS_BDEQSQL",
                     "[DDBLOGIN]", "USER_NAME=anna", "[DbDestDBS_BDETFILTER]", "CITY='Oslo'",
                     "[LBoxDdbFields]", "1"}},
        // Source onto source: copied unchanged; the target's former source sections go.
        ReplaceCase{"SourceOntoSource",
                    S,
                    S,
                    {"[ProjectType]",
                     "PT=0",
                     "[DbDest]",
                     "DBS_DBTYPE=2",
                     "DBS_BDEQSQL=DbDestDBS_BDEQSQL",
                     "[DbDestDBS_BDEQSQL]",
                     "select * from t",
                     "[DbDestDBS_BDEQFILTER]",
                     "ID > 3",
                     "[LBoxDdbFields]",
                     "0",
                     "[Log]",
                     "kept",
                     "[DbSource]",
                     "DBS_DBTYPE=1",
                     "DBS_BDETALIAS=/data",
                     "DBS_BDETNAME=people.dbf",
                     "DBS_BDETFILTER=DbSourceDBS_BDETFILTER",
                     "DBS_BDEQSQL=DbSourceDBS_BDEQSQL",
                     "[SDBLOGIN]",
                     "USER_NAME=anna",
                     "[DbSourceDBS_BDETFILTER]",
                     "CITY='Oslo'",
                     "[LBoxSdbFields]",
                     "1"}},
        // A destination that the from project does not have: the target side is emptied.
        ReplaceCase{"MissingSideEmptiesTheTarget",
                    D,
                    D,
                    {"[ProjectType]", "PT=0", "[DbSource]", "DBS_DBTYPE=0", "[Log]", "kept"}}),
    [](const testing::TestParamInfo<ReplaceCase> &i) { return std::string(i.param.name); });

// From and to are the same holder, so the destination sections must be read before the source side
// is erased. They stay intact while renamed copies follow [Log]. The copy puts the filter section
// before the SQL section, which is the reverse of kImpExp, so copied sections follow a fixed order
// rather than their order in the from project. [DbSourceDBS_BDEQFILTER] is copied although no key
// refers to it.
TEST(ReplaceDescriptor, OwnDestinationOntoOwnSource)
{
    TStringHolder project = Holder(kImpExp);
    ReplaceDescriptorSections(project, D, project, S);
    EXPECT_EQ(project.Strings(), (Lines{"[ProjectType]",
                                        "PT=0",
                                        "[DbDest]",
                                        "DBS_DBTYPE=2",
                                        "DBS_BDEQSQL=DbDestDBS_BDEQSQL",
                                        "[DbDestDBS_BDEQSQL]",
                                        "select * from t",
                                        "[DbDestDBS_BDEQFILTER]",
                                        "ID > 3",
                                        "[LBoxDdbFields]",
                                        "0",
                                        "[Log]",
                                        "kept",
                                        "[DbSource]",
                                        "DBS_DBTYPE=2",
                                        "DBS_BDEQSQL=DbSourceDBS_BDEQSQL",
                                        "[DbSourceDBS_BDEQFILTER]",
                                        "ID > 3",
                                        "[DbSourceDBS_BDEQSQL]",
                                        "select * from t",
                                        "[LBoxSdbFields]",
                                        "0"}));
}

// The first cell is the file name without its folder, or "(Untitled)" for an empty path. The
// destination cell is filled only when the last flag is set. With both leading flags false, all
// three cells stay empty even though the last flag is set.
TEST(AliasDropEntries, GridCellsAndEntryTexts)
{
    EXPECT_EQ(ProjectGridCells({true, true, "/p/orders.vpj", true}),
              (std::array<std::string, 3>{"orders.vpj", "Source", "Destination"}));
    EXPECT_EQ(ProjectGridCells({true, true, "", false}),
              (std::array<std::string, 3>{"(Untitled)", "Source", ""}));
    EXPECT_EQ(ProjectGridCells({false, false, "", true}), (std::array<std::string, 3>{"", "", ""}));
    // Entries take the form "(n.) name side"; ResolveResultEntry and ResolvePair parse this same
    // form back.
    EXPECT_EQ(ResultEntry(2, "orders.vpj", "Destination"), "(2.) orders.vpj Destination");
    // EntrySide searches the whole entry case-insensitively, so the file name in the third check
    // decides the side before the trailing word is looked at.
    EXPECT_EQ(EntrySide("(1.) a.vpj Source"), S);
    EXPECT_EQ(EntrySide("(1.) a.vpj Destination"), D);
    EXPECT_EQ(EntrySide("(1.) SOURCES.vpj Destination"), S); // as the rule says: any "source"
}

// Entries built from translated texts resolve only when ResolvePair gets the same AliasDropTexts;
// the untitled name and the side words both come from it.
TEST(AliasDropEntries, TheLanguageTextsAreReadBack)
{
    const AliasDropTexts hu{"Forrás", "Cél", "(Névtelen)"};
    const std::vector<AliasDropWindow> windows{{true, true, "", true},
                                               {true, true, "/a/b.vpj", true}};
    EXPECT_EQ(ProjectGridCells(windows[0], hu),
              (std::array<std::string, 3>{"(Névtelen)", "Forrás", "Cél"}));
    const std::string dragged = ResultEntry(1, "(Névtelen)", "Forrás");
    const std::string dropped = ResultEntry(2, "b.vpj", "Cél");
    // The dragged entry numbers the first window and the dropped one the second, whose path
    // /a/b.vpj gives the name b.vpj.
    const auto step = ResolvePair({dragged, dropped}, windows, hu);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->fromSide, S);
    // Entry numbers count from 1, while toWindow is a zero-based index into windows.
    EXPECT_EQ(step->toWindow, 1);
    EXPECT_EQ(step->toSide, D);
}

// Expected zero-based window index for an entry text, or nullopt when the entry matches no window.
struct ResolveCase {
    const char *entry;
    std::optional<int> index;
};

class ResolveEntry : public testing::TestWithParam<ResolveCase> {};

// The number picks the row, counted from 1. The name must then match that window's cell, compared
// without regard to case: Orders.vpj matches both orders.vpj and ORDERS.VPJ, and an empty path
// matches "(Untitled)".
TEST_P(ResolveEntry, NamesTheWindowAtItsRowWithTheSameFile)
{
    const std::vector<AliasDropWindow> windows{{true, true, "/a/Orders.vpj", true},
                                               {true, true, "", false},
                                               {false, false, "", true},
                                               {true, true, "", true}};
    EXPECT_EQ(ResolveResultEntry(GetParam().entry, windows), GetParam().index);
}

// The second case names an existing row 2, but that window is untitled, so the name mismatch
// rejects it. Row numbers of 0, a non-digit, a missing "(n.)" prefix, or whitespace-only text also
// give nullopt.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveEntry,
    testing::Values(
        ResolveCase{"(1.) orders.vpj Source", 0}, ResolveCase{"(1.) ORDERS.VPJ Destination", 0},
        ResolveCase{"(2.) (Untitled) Source", 1}, ResolveCase{"(4.) (Untitled) Destination", 3},
        ResolveCase{"(2.) orders.vpj Source", std::nullopt}, // moved
        ResolveCase{"(3.)  Source", std::nullopt},           // no project file
        ResolveCase{"(5.) (Untitled) Source", std::nullopt}, // closed
        ResolveCase{"(0.) orders.vpj Source", std::nullopt},
        ResolveCase{"(x.) orders.vpj Source", std::nullopt},
        ResolveCase{"orders.vpj Source", std::nullopt}, ResolveCase{"   ", std::nullopt}));

// The third window differs from the second only in its second flag, and a pair naming it yields
// nothing. The first window has its last flag false, yet it still serves as the Source side of a
// pair.
TEST(AliasDropEntries, PairsJoinOnlyProjectWindowsWithDataSources)
{
    const std::vector<AliasDropWindow> windows{{true, true, "/a/list.vpj", false},
                                               {true, true, "/a/copy.vpj", true},
                                               {true, false, "/a/report.vpj", true}};
    const auto step = ResolvePair({"(1.) list.vpj Source", "(2.) copy.vpj Destination"}, windows);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->fromWindow, 0);
    EXPECT_EQ(step->fromSide, S);
    EXPECT_EQ(step->toWindow, 1);
    EXPECT_EQ(step->toSide, D);
    EXPECT_FALSE(ResolvePair({"(1.) list.vpj Source", "(3.) report.vpj Source"}, windows));
    // An empty entry on either side makes the whole pair fail.
    EXPECT_FALSE(ResolvePair({"", "(2.) copy.vpj Source"}, windows));
}

} // namespace
} // namespace vellum::core

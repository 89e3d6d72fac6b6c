// The filter language: operators, partial compares, options, null tests and syntax errors.
#include "engine/error.h"
#include "engine/filter_expression.h"
#include "engine/memory_dataset.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vellum::engine;

namespace {

// Four rows that cover nulls. Baker has no CITY, BORN or PAY, and Carter has no AGE, ACTIVE or
// "First name". Dates are given as text. The "First name" column tests bracketed and quoted field
// names.
std::unique_ptr<MemoryDataset> Staff()
{
    auto table = std::make_unique<MemoryDataset>(
        std::vector<FieldDef>{{"NAME", FieldType::ftString, 20},
                              {"CITY", FieldType::ftString, 20},
                              {"AGE", FieldType::ftInteger},
                              {"BORN", FieldType::ftDate},
                              {"PAY", FieldType::ftCurrency},
                              {"ACTIVE", FieldType::ftBoolean},
                              {"First name", FieldType::ftString, 20}},
        "staff");
    MemoryDataset &t = *table;
    auto date = [](const char *text) { return Value::Str(text); };
    t.AddRow({Value::Str("Smith"), Value::Str("Paris"), Value::Int(40), date("1984-05-01"),
              Value::Float(1200.5), Value::Bool(true), Value::Str("John")});
    t.AddRow({Value::Str("smithers"), Value::Str("Rome"), Value::Int(30), date("1994-01-31"),
              Value::Float(800), Value::Bool(false), Value::Str("Wayland")});
    t.AddRow({Value::Str("Baker"), Value(), Value::Int(50), Value(), Value(), Value::Bool(true),
              Value::Str("O'Neil")});
    t.AddRow({Value::Str("Carter"), Value::Str("Oslo"), Value(), date("2001-12-24"),
              Value::Float(950), Value(), Value()});
    return table;
}

// Builds a fresh dataset on each call. The options are set before the filter, and the function
// returns the comma-joined names of the records that match.
std::string Matching(const std::string &filter, FilterOptions options = {})
{
    auto staff = Staff();
    MemoryDataset &t = *staff;
    t.Open();
    t.SetFilterOptions(options);
    t.SetFilter(filter);
    t.SetFiltered(true);
    std::string out;
    for (t.First(); !t.Eof(); t.Next())
        out += (out.empty() ? "" : ",") + t.FieldAt(0).AsString();
    return out;
}

} // namespace

TEST(FilterExpression, SelectsRecords)
{
    struct Case {
        const char *filter;
        const char *expected;
    };
    // Matching is case-sensitive by default, so 'Smi*' and 'B*'..'C*' miss "smithers". Division is
    // not integer (30 / 4 = 7.5), and % gives 30 % 7 = 2. A comparison with null is true only for
    // = and <> against null. An evaluation error, such as / 0, rejects the record even when the
    // other side of an or is true. Keywords and field names ignore case.
    const Case cases[] = {
        {"CITY = 'Paris'", "Smith"},
        {"(CITY = 'Paris')", "Smith"},
        {"NAME = 'Smith'", "Smith"},
        {"NAME = 'Smi*'", "Smith"},
        {"NAME <> 'Smi*'", "smithers,Baker,Carter"},
        {"NAME >= 'B*' and NAME <= 'C*'", "Baker,Carter"},
        {"AGE > 35", "Smith,Baker"},
        {"AGE >= '30' and AGE <= '40'", "Smith,smithers"},
        {"AGE + 10 = 50", "Smith"},
        {"AGE * 2 - 20 > 70", "Baker"},
        {"AGE / 4 = 7.5", "smithers"},
        {"AGE % 7 = 2", "smithers"},
        {"-AGE < -45", "Baker"},
        {"not (AGE > 35) and AGE is not null", "smithers"},
        {"! ACTIVE", "smithers,Carter"},
        {"ACTIVE", "Smith,Baker"},
        {"ACTIVE = true", "Smith,Baker"},
        {"ACTIVE = 'False'", "smithers"},
        {"AGE IS NULL", "Carter"},
        {"CITY is null or PAY is null", "Baker"},
        {"CITY = ''", "Baker"}, // text comparisons read null as empty
        {"AGE = null", "Carter"},
        {"AGE <> null", "Smith,smithers,Baker"},
        {"AGE > null", ""},
        {"BORN < '1990-01-01'", "Smith"},
        {"BORN >= '1994.01.31.' and BORN <= '2001-12-24'", "smithers,Carter"},
        {"PAY > 900 and PAY < 1000", "Carter"},
        {"PAY = 1200.5", "Smith"},
        {"[First name] = 'John'", "Smith"},
        {"\"First name\" = 'O''Neil'", "Baker"},
        {"CITY = 'Rome' or CITY = 'Oslo' xor AGE IS NULL", "smithers"},
        {"NAME + CITY = 'SmithParis'", "Smith"},
        {"AGE / 0 = 1 or NAME = 'Baker'", ""}, // an error while evaluating fails the record
        {"name = 'Baker' AND age = 50", "Baker"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Matching(c.filter), c.expected) << c.filter;
}

// The first option flag makes compares ignore case, so 'smith*' matches both Smith and smithers.
// The second makes '*' literal. With case ignored, "CITY > 'p'" keeps Paris and Rome, while Oslo
// falls below and Baker's null city is empty.
TEST(FilterExpression, Options)
{
    EXPECT_EQ(Matching("NAME = 'smith*'"), "smithers");
    EXPECT_EQ(Matching("NAME = 'smith*'", {true, false}), "Smith,smithers");
    EXPECT_EQ(Matching("NAME = 'SMITH'", {true, false}), "Smith");
    EXPECT_EQ(Matching("NAME = 'Smi*'", {false, true}), ""); // '*' is an ordinary character
    EXPECT_EQ(Matching("CITY > 'p'", {true, false}), "Smith,smithers");
}

// Positions count from 1, and the end of the text counts as a position: "AGE >" is 5 characters,
// so its error is at position 6.
TEST(FilterExpression, SyntaxErrorsGiveThePosition)
{
    struct Case {
        const char *filter;
        const char *message;
    };
    const Case cases[] = {
        {"AGE >", "position 6"},
        {"AGE > > 3", "position 7"},
        {"(AGE > 3", "position 9: ')' expected"},
        {"NOSUCH = 1", "position 1: field 'NOSUCH' not found"},
        {"NAME = 'abc", "position 8: unterminated string"},
        {"AGE = 3 3", "position 9: unexpected '3'"},
        {"AGE ? 3", "position 5: unexpected character '?'"},
        {"BORN = 'yesterday'", "position 8: 'yesterday' is not a valid date"},
        {"AGE is 3", "position 8: NULL expected"},
        {"[First name = 'x'", "position 1: missing ]"},
        {"and AGE = 1", "position 1"},
    };
    auto staff = Staff();
    MemoryDataset &t = *staff;
    t.Open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter);
        try {
            t.SetFilter(c.filter);
            t.SetFiltered(true);
            FAIL() << "no error";
        } catch (const Error &e) {
            EXPECT_EQ(e.code(), kErrFilterSyntax);
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // A bad filter leaves the previous one in force.
    t.SetFilter("AGE = 30");
    t.SetFiltered(true);
    EXPECT_THROW(t.SetFilter("AGE ="), Error);
    EXPECT_EQ(t.Filter(), "AGE = 30");
    EXPECT_EQ(t.RecordCount(), 1);
}

// Texts that would run the parser's or the evaluator's stack out are refused with a message.
TEST(FilterExpression, DeepNestingAndLongChainsAreRefused)
{
    auto staff = Staff();
    MemoryDataset &t = *staff;
    t.Open();
    // 8000 parentheses, 20000 nots and 20000 unary minuses must be refused as too deep, and a
    // 6000-term or-chain as too long. 100 parentheses and a 1000-term chain are still accepted.
    const std::string deep = std::string(8000, '(') + "AGE = 30" + std::string(8000, ')');
    std::string nots;
    for (int i = 0; i < 20000; ++i)
        nots += "not ";
    std::string chain = "AGE = 0";
    for (int i = 1; i < 6000; ++i)
        chain += " or AGE = " + std::to_string(i);
    const std::pair<std::string, const char *> cases[] = {
        {deep, "nested too deeply"}, {nots + "AGE = 30", "nested too deeply"},
        {"AGE = " + std::string(20000, '-') + "30", "nested too deeply"},
        {chain, "too long"}};
    for (const auto &[filter, message] : cases) {
        try {
            t.SetFilter(filter);
            t.SetFiltered(true);
            FAIL() << "no error for " << filter.substr(0, 40);
        } catch (const Error &e) {
            EXPECT_EQ(e.code(), kErrFilterSyntax);
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
    // Nesting and chains of a sane size still work.
    const std::string fine = std::string(100, '(') + "AGE = 30" + std::string(100, ')');
    t.SetFilter(fine);
    t.SetFiltered(true);
    EXPECT_EQ(t.RecordCount(), 1);
    std::string longOr = "AGE = 0";
    for (int i = 1; i < 1000; ++i)
        longOr += " or AGE = " + std::to_string(i);
    // Filtering is still enabled from the previous step, so SetFilter alone applies the new text.
    t.SetFilter(longOr);
    EXPECT_GE(t.RecordCount(), 1);
}

// Parses the filter once against a list of fields, then evaluates it against a record that serves
// one changing value. Of 0 to 9, only 3 and 4 pass.
TEST(FilterExpression, ParsedOnceEvaluatedPerRecord)
{
    const std::vector<FilterField> fields = {{"A", FieldType::ftInteger}};
    auto expr = FilterExpression::Parse("A > 2 and A < 5", fields);
    class One : public FilterRecord {
    public:
        Value v;
        const Value &FieldValue(int) override { return v; }
    } rec;
    int passed = 0;
    for (int i = 0; i < 10; ++i) {
        rec.v.SetInt(i);
        passed += expr->Matches(rec) ? 1 : 0;
    }
    EXPECT_EQ(passed, 2);
    // UsedFields lists one field index per reference, duplicates included, so A referenced twice
    // gives {0, 0}.
    EXPECT_EQ(expr->UsedFields(), std::vector<int>({0, 0}));
}

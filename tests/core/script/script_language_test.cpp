// Golden cases of the script language: each case in tests/data/script/*.test is a program
// and the output it must give (ShowMessage lines, then a compile or run-time error line).
#include "script_case_runner.h"

#include "engine/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vellum::core::script::test {
namespace {

// One case read from a .test file: file is the file's stem, name the text after "### ", and
// program and expected the two halves. PrintTo lets gtest show a failing parameter as "file: name"
// instead of its raw bytes.
struct GoldenCase {
    std::string file, name, program, expected;
    friend void PrintTo(const GoldenCase &c, std::ostream *os) { *os << c.file << ": " << c.name; }
};

// Case files: "### name" starts a case, "---" separates the program from its output.
std::vector<GoldenCase> LoadCases()
{
    std::vector<GoldenCase> cases;
    const std::filesystem::path dir = std::filesystem::path(VELLUM_TEST_DATA_DIR) / "script";
    std::vector<std::filesystem::path> files;
    // Only entries ending in ".test" are taken; anything else in the folder is skipped.
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".test")
            files.push_back(entry.path());
    // directory_iterator gives no fixed order, so the paths are sorted. This keeps the cases, and
    // so the test list, in the same order on every run.
    std::sort(files.begin(), files.end());
    for (const auto &path : files) {
        const std::string text = engine::ReadWholeFile(path.string());
        // Lines before the first "### " have no current case and are dropped, and so is a "---"
        // there.
        GoldenCase *current = nullptr;
        bool inOutput = false;
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t end = text.find('\n', pos);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(pos, end - pos);
            // pos moves past the newline. A last line without one leaves pos one beyond the size,
            // which ends the loop.
            pos = end + 1;
            if (line.rfind("### ", 0) == 0) {
                cases.push_back({path.stem().string(), line.substr(4), {}, {}});
                // The pointer is taken again after every push_back and is only used until the next
                // case starts, so a reallocation of cases never leaves it dangling.
                current = &cases.back();
                inOutput = false;
            } else if (current && line == "---") {
                // Everything after "---" up to the next "### " is expected output. A second "---"
                // in the same case is swallowed, and the output continues.
                inOutput = true;
            } else if (current) {
                (inOutput ? current->expected : current->program) += line + "\n";
            }
        }
    }
    // Blank lines before the next case would end the expected text with several newlines. They are
    // cut down to one, so "3\n\n\n" becomes "3\n"; an expected text of just "\n" stays.
    for (GoldenCase &c : cases)
        while (c.expected.size() >= 2 && c.expected.substr(c.expected.size() - 2) == "\n\n")
            c.expected.pop_back();
    return cases;
}

class ScriptGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(ScriptGolden, GivesExpectedOutput)
{
    const GoldenCase &c = GetParam();
    // RunScript gives the whole output as one string. The streamed file and name identify the
    // failing case.
    EXPECT_EQ(RunScript(c.program), c.expected) << c.file << ": " << c.name;
}

// LoadCases runs once, when the suite is instantiated, not once per test.
INSTANTIATE_TEST_SUITE_P(Cases, ScriptGolden, ::testing::ValuesIn(LoadCases()),
                         [](const ::testing::TestParamInfo<GoldenCase> &p) {
                             // Test names may hold only letters, digits and underscores, so file
                             // "loops" and case "for-downto 2" give "loops_for_downto_2".
                             std::string n = p.param.file + "_" + p.param.name;
                             for (char &ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

TEST(ScriptInclude, IncludedFileIsCompiledAndErrorsNameIt)
{
    // The fourth argument maps include names to their text. The included function is compiled as
    // if it were written in place.
    EXPECT_EQ(
        RunScript("{$I lib.inc}\nbegin ShowMessage(Twice('ab')); end.", nullptr, nullptr,
                  {{"lib.inc", "function Twice(s: string): string;\nbegin Result := s + s; end;"}}),
        "abab\n");
    // The error position is inside bad.inc. Its text starts with a newline and two spaces, so 'x'
    // is at row 2, column 3.
    EXPECT_EQ(RunScript("{$I bad.inc}\nbegin end.", nullptr, nullptr, {{"bad.inc", "\n  x := ;"}}),
              "compile error: [Error] bad.inc(2:3): 'BEGIN' expected but 'x' found\n");
    // The long {$INCLUDE} form is read too. A missing file is reported at the directive, row 1,
    // column 1 of the unnamed main source.
    EXPECT_EQ(
        RunScript("{$INCLUDE missing.inc}\nbegin end."),
        "compile error: [Error] Unnamed(1:1): Cannot include file: missing.inc (file not found)\n");
}

TEST(ScriptInclude, RecursiveIncludeStops)
{
    // self.inc includes itself, so the run must end with the nesting error instead of recursing
    // without end.
    EXPECT_NE(
        RunScript("{$I self.inc}\nbegin end.", nullptr, nullptr, {{"self.inc", "{$I self.inc}"}})
            .find("Includes nested too deeply"),
        std::string::npos);
}

TEST(ScriptDisassembly, ListsTypesVarsAndProcs)
{
    ScriptEngine engine;
    ASSERT_TRUE(engine.Compile("type TP = record X: Integer; end;\nvar P: TP; N: Integer;\n"
                               "function Add(A: Integer; var B: Integer): Integer;\n"
                               "begin Result := A + B; end;\nbegin N := Add(1, N); end."));
    const std::string listing = engine.Disassemble();
    // The listing's sections come in the order types, vars, procs, and a record type is printed in
    // source form.
    EXPECT_NE(listing.find("[TYPES]\nTP = record X: Integer; end\n[VARS]\n"), std::string::npos);
    // The two globals are listed under indexes 4 and 5, and procedure 0 is the main program.
    EXPECT_NE(listing.find("4: P: TP\n5: N: Integer\n[PROCS]\n0: program main\n"),
              std::string::npos);
    // Add is procedure 1. It shows "locals 0" because it declares no local variables.
    EXPECT_NE(listing.find("1: function Add(A: Integer; var B: Integer): Integer locals 0\n"),
              std::string::npos);
    // Node positions are [row:column]. Row 4 is "begin Result := A + B; end;", where "Result"
    // starts at column 7, after the six characters "begin ".
    EXPECT_NE(listing.find("[4:7] Assign"), std::string::npos);
}

TEST(ScriptErrors, RunTimeErrorCarriesRoutineAndCodePosition)
{
    ScriptEngine engine;
    ASSERT_TRUE(
        engine.Compile("procedure P(d: Integer);\nbegin\n  ShowMessage(IntToStr(10 div d));\nend;\n"
                       "begin\n  P(0);\nend."));
    ASSERT_EQ(engine.Execute(), RunResult::Error);
    const RuntimeErrorInfo &e = engine.LastError();
    EXPECT_EQ(e.text, "Division by zero");
    EXPECT_EQ(e.className, "EDivByZero");
    // Row 3 is "  ShowMessage(IntToStr(10 div d));". Its 2 spaces, the 12 characters of
    // "ShowMessage(", the 9 of "IntToStr(" and the 3 of "10 " put "div" at column 27.
    EXPECT_EQ(e.row, 3);
    EXPECT_EQ(e.col, 27);
    // procIndex 1 is P, where the division runs, not the main program that called it.
    EXPECT_EQ(e.procIndex, 1);
    // The position names the division node in the routine's listing.
    const std::string listing = engine.Disassemble();
    char code[32];
    // The listing prints each node's code position as four zero-padded digits, so this rebuilds
    // the exact listing line of the failing node.
    std::snprintf(code, sizeof code, "  %04d [3:27] IntOp div", e.codePos);
    EXPECT_NE(listing.find(code), std::string::npos) << listing;
}

TEST(ScriptErrors, DeepRecursionIsAnErrorNotACrash)
{
    const std::string out =
        RunScript("function F(n: Integer): Integer;\nbegin Result := F(n + 1) + 1; end;\n"
                  "begin F(0); end.");
    // rfind(..., 0) == 0 checks that the output starts with the message.
    EXPECT_EQ(out.rfind("Runtime Error: Stack overflow", 0), 0u) << out;
}

TEST(ScriptErrors, DeeplyNestedCodeInRecursionStopsBeforeTheStackRunsOut)
{
    // 150 nested ifs and a parenthesised sum make each script call go deeper into the native stack
    // than a flat body would. The overflow must still come out as the script error.
    std::string program = "function F(n: Integer): Integer;\nbegin\n";
    for (int i = 0; i < 150; ++i)
        program += "if n >= 0 then begin\n";
    program += "Result := F(n + 1) + ((((((((1))))))));\n";
    for (int i = 0; i < 150; ++i)
        program += "end;\n";
    program += "end;\nbegin F(0); end.";
    const std::string out = RunScript(program);
    EXPECT_EQ(out.rfind("Runtime Error: Stack overflow", 0), 0u) << out;
}

TEST(ScriptErrors, ClassCastsOnlyGoToBaseClasses)
{
    // SourceDB is a TDataSet, which is no base of TStringList, so the cast is refused at compile
    // time. The cast to the base TObject below does compile, and ClassName still reports the
    // object's own class.
    EXPECT_EQ(
        RunScript("var L: TStringList;\nbegin\n  L := TStringList(SourceDB);\nend."),
        "compile error: [Error] Unnamed(3:8): Invalid typecast from 'TDataSet' to 'TStringList'\n");
    EXPECT_EQ(RunScript("var L: TStringList;\nbegin\n  L := TStringList.Create;\n  "
                        "ShowMessage(TObject(L).ClassName);\nend."),
              "TStringList\n");
}

TEST(ScriptErrors, ParserRejectsDeepNestingWithAMessage)
{
    // The 5000 parentheses nest the expression 5000 levels deep.
    std::string deep = "begin ShowMessage(IntToStr(";
    for (int i = 0; i < 5000; ++i)
        deep += "(";
    deep += "1";
    for (int i = 0; i < 5000; ++i)
        deep += ")";
    deep += ")); end.";
    EXPECT_NE(RunScript(deep).find("Program nested too deeply"), std::string::npos);
    // A chain of 5000 additions is refused too, so a long flat operator chain counts as nesting.
    std::string longChain = "var a: Integer; begin a := 0";
    for (int i = 0; i < 5000; ++i)
        longChain += " + a";
    longChain += "; end.";
    EXPECT_NE(RunScript(longChain).find("Program nested too deeply"), std::string::npos);
}

} // namespace
} // namespace vellum::core::script::test

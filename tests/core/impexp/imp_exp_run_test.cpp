// The conversion run on dBASE tables: validation, values by kind and letters, macro rows,
// plug-in rows, character change, record intervals, stopping and the log.
#include "core/impexp/imp_exp_run.h"
#include "core/impexp/pascal_row_runner.h"
#include "core/program_dir.h"
#include "core/scripted_interaction.h"
#include "engine/dbf/dbf_dataset.h"
#include "engine/dbf/dbf_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

namespace fs = std::filesystem;
using namespace vellum;
using core::Answer;
using core::MessageKind;

namespace {

// Fixture for the conversion run. Each test gets its own temp folder, a ten-record source and an
// empty five-field destination. Both are dBASE III tables with code page 1250. The destination is
// never emptied between runs in one test, so later runs add records after earlier ones.
class ImpExpRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is named after the test so tests never share tables, and it is removed before
        // being created so leftovers from an earlier run cannot leak in.
        m_dir = fs::temp_directory_path() /
                ("vellum_impexp_run_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        const std::string src = (m_dir / "src.dbf").string();
        engine::DbfTable::Create(src, engine::DbfFlavor::DBase3,
                                 {{"NAME", 'C', 20}, {"QTY", 'N', 6}, {"OK", 'L', 1}}, 1250);
        m_src = Open(src);
        // Record i gets QTY = i. Odd i gives NAME "banana" and OK false, even i gives "apple" and
        // OK true. So record 1 is banana,1,false and record 10 is apple,10,true.
        for (int i = 1; i <= 10; ++i) {
            m_src->Append();
            m_src->FieldByName("NAME").SetAsString(i % 2 ? "banana" : "apple");
            m_src->FieldByName("QTY").SetAsInteger(i);
            m_src->FieldByName("OK").SetAsBoolean(i % 2 == 0);
            m_src->Post();
        }
        const std::string dst = (m_dir / "dst.dbf").string();
        // NUM has two decimals, so a macro result of 6 reads back as the float 6. INT has none.
        engine::DbfTable::Create(dst, engine::DbfFlavor::DBase3,
                                 {{"TEXT", 'C', 20},
                                  {"NUM", 'N', 8, 2},
                                  {"INT", 'N', 6},
                                  {"EXTRA", 'C', 10},
                                  {"FLAG", 'L', 1}},
                                 1250);
        m_dst = Open(dst);
    }
    void TearDown() override
    {
        // The datasets are released before the folder is removed, so their table files are closed
        // first.
        m_src.reset();
        m_dst.reset();
        fs::remove_all(m_dir);
    }

    static std::unique_ptr<engine::DbfDataset> Open(const std::string &path)
    {
        auto ds = std::make_unique<engine::DbfDataset>();
        ds->SetFileName(path);
        ds->Open();
        return ds;
    }

    // Runs the project; returns the destination column's texts.
    std::vector<std::string> Run(const std::string &field)
    {
        // The run asks for one confirmation before converting. With m_autoYes a Yes is queued for
        // it, so a test that wants other answers clears the flag and queues its own.
        if (m_autoYes) {
            m_interaction.PushAnswer(Answer::Yes);
        }
        core::ImpExpRun run(m_project, m_src.get(), m_dst.get(), m_interaction);
        run.CharTables = &m_charTables;
        run.ScriptRunner = m_scriptRunner;
        // A fixed clock keeps log lines such as "Batch moving started: NOW" exactly comparable.
        run.Now = [] { return std::string("NOW"); };
        // Each report is stored. When the number of reports reaches m_stopAt, Stop is called from
        // inside the callback; for example, with m_stopAt = 3 it fires on the third report. The
        // default of -1 never matches.
        run.OnProgress = [&](int percent) {
            m_percents.push_back(percent);
            if (m_stopAt >= 0 && static_cast<int>(m_percents.size()) == m_stopAt) {
                run.Stop();
            }
        };
        // Counts the busy reports a long macro or script makes; with m_stopWhenBusy the first one
        // stops the run.
        run.OnBusy = [&] {
            ++m_busyCalls;
            if (m_stopWhenBusy)
                run.Stop();
        };
        // The result, log and failure count are copied out here because the run object dies when
        // Run returns.
        m_ran = run.Start();
        m_log = run.Log();
        m_failed = run.FailedRecords();
        std::vector<std::string> out;
        // The read-back covers every destination record, including those written by earlier runs
        // of the same test.
        for (m_dst->First(); !m_dst->Eof(); m_dst->Next()) {
            out.push_back(m_dst->FieldByName(field).AsString());
        }
        return out;
    }

    // Picks out the texts of the questions shown with the given kind, in the order they were
    // asked.
    std::vector<std::string> Messages(MessageKind kind) const
    {
        std::vector<std::string> out;
        for (const auto &q : m_interaction.Questions()) {
            if (q.kind == kind) {
                out.push_back(q.text);
            }
        }
        return out;
    }

    fs::path m_dir;
    std::unique_ptr<engine::DbfDataset> m_src, m_dst;
    core::TStringHolder m_holder, m_charTables;
    // The project is built on m_holder; m_charTables separately supplies the text of the character
    // change tables.
    core::ImpExpProject m_project{m_holder};
    core::ScriptedInteraction m_interaction;
    std::vector<int> m_percents;
    int m_stopAt = -1;
    bool m_stopWhenBusy = false;
    int m_busyCalls = 0;
    // Stays null unless a test sets a script runner, so kind "4" rows fail validation by default.
    core::ScriptRowRunner *m_scriptRunner = nullptr;
    bool m_autoYes = true; // every run's confirmation is answered Yes
    bool m_ran = false;
    std::vector<core::LogLine> m_log;
    int m_failed = 0;
};

// The four cases cover a destination repeated with different case ("Text" and "TEXT", reported as
// row 2), a missing plug-in library, a missing function in a real library, and a script row with
// no runner. Each must refuse to run, show exactly that one text and write no record.
TEST_F(ImpExpRunTest, ValidationFailures)
{
    struct Case {
        std::vector<core::ConvRow> rows;
        std::string error;
    };
    const std::string plugin = VELLUM_SAMPLE_PLUGIN;
    const std::vector<Case> cases = {
        {{{"1", "x", "Text", "", "t", "t", ""}, {"1", "y", "TEXT", "", "t", "t", ""}},
         "Find a repeated field: TEXT, row: 2"},
        {{{"3", "/no/such.so\r\nf", "TEXT", "", "s", "s", ""}}, "Invalid dll file name!"},
        {{{"3", plugin + "\r\nno_such_function", "TEXT", "", "s", "s", ""}},
         "Invalid dll function name!"},
        {{{"4", "begin end.", "TEXT", "", "t", "t", ""}},
         "Row 1 is a Pascal script row, and this program has no Pascal script engine: the "
         "conversion cannot run."},
    };
    for (const Case &c : cases) {
        // Takes away the texts left by the previous case so each comparison sees only its own.
        m_interaction.TakeTexts();
        m_project.Rows = c.rows;
        Run("TEXT");
        EXPECT_FALSE(m_ran);
        EXPECT_EQ(m_interaction.TakeTexts(), (std::vector<std::string>{c.error}));
        EXPECT_EQ(m_dst->RecordCount(), 0);
    }
}

TEST_F(ImpExpRunTest, LetterWarningStillRunsAndNoAnswerRunsNothing)
{
    // Reading NAME into INT with a date letter triggers the type warning. The source field and
    // data type in its text are empty, as the expected string shows.
    m_project.Rows = {{"0", "NAME", "INT", "", "t", "d", ""}};
    m_autoYes = false;
    // Yes answers the first run's confirmation and No answers the second; automatic answers are
    // off so these are the only ones queued.
    m_interaction.PushAnswer(Answer::Yes);
    m_interaction.PushAnswer(Answer::No);
    Run("INT");
    EXPECT_TRUE(m_ran); // the first confirmation was Yes
    EXPECT_EQ(Messages(MessageKind::Warning),
              (std::vector<std::string>{"Fields data type may be any conversion problem!\r\n\r\n"
                                        "Source field: , Data type: \r\nDest. field: INT, Data "
                                        "type: Integer"}));
    // Every one of the ten records fails, since neither name converts.
    EXPECT_EQ(m_failed, 10); // "banana" is no date-time
    Run("INT");
    EXPECT_FALSE(m_ran); // answered No
}

TEST_F(ImpExpRunTest, ValuesByKindAndLetters)
{
    // BoolTypes holds the false/true text pairs. As the checks below expect, false from OK is
    // written as "no", and "yes" as a constant into INT gives "7". An unmatched constant such as
    // "maybe" is written as false ("no").
    m_project.BoolTypes = {{{"no", "yes"}, {"-1", "7"}, {"0", "1"}, {"0", "1"}}};
    // Declares a table named caps under the key section and gives it one mapping line. The later
    // check shows it turning "banana" into "bAnAnA".
    m_charTables.SetText("[_CBCharKeyCName]\r\ncaps\r\n[caps]\r\n97|65\r\n");
    // A kind "1" constant, a kind "0" field copy, and two kind "2" macros. The second macro also
    // sets the destination variable dEXTRA to "set" joined with the source NAME, which gives
    // "setbanana", while its result "x" is written to FLAG as false.
    m_project.Rows = {
        {"1", "12", "INT", "", "i", "t", ""},
        {"0", "OK", "TEXT", "", "b", "s", ""},
        {"2", "result:=2*3; END.", "NUM", "", "f", "f", ""},
        {"2", "dEXTRA:=\"set\"|sNAME; result:=\"x\"; END.", "FLAG", "", "b", "b", ""},
    };
    Run("INT");
    ASSERT_TRUE(m_ran);
    EXPECT_EQ(m_failed, 0);
    // Only the first record is checked: banana, QTY 1, OK false.
    m_dst->First();
    EXPECT_EQ(m_dst->FieldByName("INT").AsString(), "12");
    EXPECT_EQ(m_dst->FieldByName("TEXT").AsString(), "no");
    EXPECT_EQ(m_dst->FieldByName("NUM").AsFloat(), 6);
    EXPECT_EQ(m_dst->FieldByName("EXTRA").AsString(), "setbanana");
    EXPECT_FALSE(m_dst->FieldByName("FLAG").AsBoolean());

    // A Boolean value row against integers; a failing macro; a character change table.
    m_dst->First();
    // Deleting from the first record until Eof empties the destination, so the next run's first
    // record is its own.
    while (!m_dst->Eof()) {
        m_dst->Delete();
    }
    m_project.Rows = {
        {"1", "yes", "INT", "", "b", "i", ""},
        {"2", "result:=nosuch+1; END.", "NUM", "", "i", "i", ""},
        {"0", "NAME", "TEXT", "", "t", "t", "caps"},
        {"1", "maybe", "EXTRA", "", "b", "s", ""},
    };
    Run("INT");
    m_dst->First();
    EXPECT_EQ(m_dst->FieldByName("INT").AsString(), "7");
    // A macro that fails writes 0 and the run carries on; the failure becomes a red italic log
    // line.
    EXPECT_EQ(m_dst->FieldByName("NUM").AsFloat(), 0);
    EXPECT_EQ(m_dst->FieldByName("TEXT").AsString(), "bAnAnA");
    EXPECT_EQ(m_dst->FieldByName("EXTRA").AsString(), "no");
    ASSERT_GE(m_log.size(), 4u);
    EXPECT_EQ(m_log[3].text.rfind("Unknown variable: nosuch", 0), 0u);
    EXPECT_EQ(m_log[3].colour, core::kLogRed);
    EXPECT_TRUE(m_log[3].italic);
}

TEST_F(ImpExpRunTest, MacroVariablesOfTextsWithLineBreaks)
{
    // A line break in a value splits its variable line, as the variables' text form does; the
    // other variables and the read-back of destination variables are not shifted by it.
    m_src->First();
    m_src->Edit();
    // Only record 1 gets a line break. Doubling sQTY must still give 2 to 20, and dEXTRA must
    // still read back as "set" on every record.
    m_src->FieldByName("NAME").SetAsString("two\r\nlines");
    m_src->Post();
    m_project.Rows = {
        {"0", "NAME", "TEXT", "", "t", "t", ""},
        {"2", "dEXTRA:=\"set\"; result:=sQTY*2; END.", "INT", "", "i", "i", ""},
    };
    EXPECT_EQ(Run("INT"),
              (std::vector<std::string>{"2", "4", "6", "8", "10", "12", "14", "16", "18", "20"}));
    EXPECT_EQ(m_failed, 0);
    for (m_dst->First(); !m_dst->Eof(); m_dst->Next()) {
        EXPECT_EQ(m_dst->FieldByName("EXTRA").AsString(), "set");
    }
}

TEST_F(ImpExpRunTest, PluginRows)
{
    const std::string plugin = VELLUM_SAMPLE_PLUGIN;
    // The three exported names are sorted because the listing order is not fixed; a file that is
    // no library lists none.
    std::vector<std::string> names = core::ListDllFunctions(plugin);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"vellum_field_count", "vellum_keep_default",
                                               "vellum_upper"}));
    EXPECT_TRUE(core::ListDllFunctions((m_dir / "src.dbf").string()).empty());

    // A plug-in row's source is the library path, the function name and an optional source field,
    // joined by CRLF.
    m_project.Rows = {
        {"3", plugin + "\r\nvellum_upper\r\nNAME", "TEXT", "", "s", "s", ""},
        {"3", plugin + "\r\nvellum_keep_default\r\nQTY", "INT", "", "i", "i", ""},
        {"3", plugin + "\r\nvellum_keep_default", "EXTRA", "", "s", "s", ""},
        {"3", plugin + "\r\nvellum_field_count", "NUM", "", "i", "f", ""},
    };
    // The fourth row is retargeted and then dropped by pop_back, so the first run uses only the
    // first three rows.
    m_project.Rows[3].valueLetter = "s";
    m_project.Rows[3].assignLetter = "s";
    m_project.Rows[3].destination = "TEXT";
    m_project.Rows.pop_back();
    Run("TEXT");
    ASSERT_TRUE(m_ran);
    EXPECT_EQ(m_failed, 0);
    m_dst->First();
    EXPECT_EQ(m_dst->FieldByName("TEXT").AsString(), "BANANA");
    EXPECT_EQ(m_dst->FieldByName("INT").AsString(), "1"); // the default: the field's edit text
    // With no source field, keep_default leaves EXTRA empty.
    EXPECT_EQ(m_dst->FieldByName("EXTRA").AsString(), "");

    m_project.Rows = {{"3", plugin + "\r\nvellum_field_count", "TEXT", "", "s", "s", ""}};
    // Two runs append 20 records, and the last one's text must begin with "3@".
    Run("TEXT");
    EXPECT_EQ(Run("TEXT").back().substr(0, 2), "3@");
}

TEST_F(ImpExpRunTest, PluginLibraryIsConfirmedBeforeItLoads)
{
    const std::string plugin = VELLUM_SAMPLE_PLUGIN;
    m_project.Rows = {
        {"3", plugin + "\r\nvellum_upper\r\nNAME", "TEXT", "", "s", "s", ""},
        {"3", plugin + "\r\nvellum_keep_default", "EXTRA", "", "s", "s", ""},
    };
    // Refused first, then allowed. The destination keeps its records, so the refused pass leaves 0
    // and the allowed one leaves 10.
    for (bool allowed : {false, true}) {
        std::vector<std::string> asked;
        // The run is built here rather than through Run, so no Yes is queued automatically; one is
        // pushed only for the allowed pass.
        core::ImpExpRun run(m_project, m_src.get(), m_dst.get(), m_interaction);
        run.Now = [] { return std::string("NOW"); };
        run.ConfirmLibrary = [&](const std::string &path) {
            asked.push_back(path);
            return allowed;
        };
        if (allowed) {
            m_interaction.PushAnswer(Answer::Yes);
        }
        EXPECT_EQ(run.Start(), allowed);
        // Both rows name the same library, yet ConfirmLibrary is asked once and before anything is
        // written.
        EXPECT_EQ(asked, std::vector<std::string>{plugin}); // once for the two rows
        EXPECT_EQ(m_dst->RecordCount(), allowed ? 10 : 0);
    }
}

TEST_F(ImpExpRunTest, RecordIntervalAndProgress)
{
    m_project.Rows = {{"0", "QTY", "INT", "", "i", "i", ""}};
    m_project.Options.recordInterval = true;
    // Starting at record 3 and taking 2 records copies QTY 3 and 4. Progress runs 0, 50, 100: one
    // start report plus one per record, as a share of 2.
    m_project.Options.fromRec = 3;
    m_project.Options.selRecCount = 2;
    EXPECT_EQ(Run("INT"), (std::vector<std::string>{"3", "4"}));
    EXPECT_EQ(m_percents, (std::vector<int>{0, 50, 100}));

    m_project.Options.recordInterval = false;
    m_percents.clear();
    // Without the interval flag all ten records are added to the two already written, which gives
    // 12, although fromRec and selRecCount still hold 3 and 2.
    EXPECT_EQ(Run("INT").size(), 12u); // the whole source, whatever the spin edits hold
    EXPECT_EQ(m_percents.back(), 100);
}

TEST_F(ImpExpRunTest, StopEndsTheLongMacroOrScriptOfOneRecordAtOnce)
{
    // Without the stop, each would run for many seconds on the first record.
    core::PascalRowRunner pascal;
    std::vector<std::string> errors;
    pascal.OnError = [&](const std::string &line) { errors.push_back(line); };
    // A kind "2" macro with nested loops and a kind "4" script with an endless loop, each meant to
    // stop on its first busy report.
    const std::vector<core::ConvRow> cases[] = {
        {{"2",
          "i:=0; WHILE i<60000 DO { i:=i+1; j:=0; WHILE j<60000 DO { j:=j+1; } } result:=1; "
          "END.",
          "INT", "", "i", "i", ""}},
        {{"4", "begin while True do ; end.", "INT", "", "i", "i", ""}},
    };
    m_scriptRunner = &pascal;
    m_stopWhenBusy = true;
    // Counts records across both cases, since the destination keeps the first run's record.
    std::size_t written = 0;
    for (const auto &rows : cases) {
        m_project.Rows = rows;
        m_busyCalls = 0;
        EXPECT_EQ(Run("INT").size(), ++written) << rows[0].source; // one more record each run
        // A single busy report is enough: the stop takes effect inside the running code, not after
        // the record ends.
        EXPECT_EQ(m_busyCalls, 1) << rows[0].source;
        std::vector<std::string> texts;
        for (const auto &l : m_log)
            texts.push_back(l.text);
        EXPECT_EQ(texts, (std::vector<std::string>{"Batch moving started: NOW", "", "", "",
                                                   "User stop the conversion! NOW", "",
                                                   "Batch moving ended: NOW"}))
            << rows[0].source;
    }
    // A user stop is not passed to the script runner's error callback.
    EXPECT_TRUE(errors.empty());
}

TEST_F(ImpExpRunTest, StopAndTheLog)
{
    m_project.Rows = {{"0", "QTY", "INT", "", "i", "i", ""}};
    // The test expects three records written before the stop takes effect.
    m_stopAt = 3; // stop requested at the third progress report
    EXPECT_EQ(Run("INT").size(), 3u);
    std::vector<std::string> texts;
    for (const auto &l : m_log) {
        texts.push_back(l.text);
    }
    // The log holds seven lines: the start, three empty lines, the stop notice, an empty line and
    // the end. The stop line is bold italic and the start line is blue.
    EXPECT_EQ(texts, (std::vector<std::string>{"Batch moving started: NOW", "", "", "",
                                               "User stop the conversion! NOW", "",
                                               "Batch moving ended: NOW"}));
    EXPECT_TRUE(m_log[4].bold && m_log[4].italic);
    EXPECT_EQ(m_log[0].colour, core::kLogBlue);

    const std::string rtf = core::LogRichText(m_log);
    // The colour table has blue and red, and the stop line is written with colour 2 (red), bold
    // and italic.
    EXPECT_NE(rtf.find("{\\colortbl ;\\red0\\green0\\blue255;\\red255\\green0\\blue0;}"),
              std::string::npos);
    EXPECT_NE(rtf.find("\\cf2\\b\\i User stop the conversion! NOW\\par"), std::string::npos);
    EXPECT_NE(core::LogRichText({{"\u0151{", 0, false, false}}).find("\\u337?\\{\\par"),
              std::string::npos);

    // SaveLog writes into a Log subfolder of the program folder, so the folder is pointed at the
    // temp dir first.
    core::SetProgramDir(m_dir.string());
    const std::string a = core::SaveLog(m_log, "txt");
    const std::string b = core::SaveLog(m_log, "rtf");
    // The two saves get different paths, each named with eight capitals or digits plus the
    // extension.
    EXPECT_NE(a, b);
    const std::regex name("[A-Z0-9]{8}\\.(txt|rtf)");
    EXPECT_TRUE(std::regex_match(fs::path(a).filename().string(), name));
    EXPECT_TRUE(std::regex_match(fs::path(b).filename().string(), name));
    EXPECT_EQ(fs::path(a).parent_path().filename(), "Log");
    std::ifstream in(a, std::ios::binary);
    std::string first;
    std::getline(in, first);
    // The text log ends lines with CRLF; getline splits on LF only, so the \r stays on the first
    // line.
    EXPECT_EQ(first, "Batch moving started: NOW\r");
}

TEST_F(ImpExpRunTest, AppendUpdateByKeyFromRows)
{
    m_project.Rows = {{"0", "NAME", "TEXT", "", "t", "t", ""},
                      {"0", "QTY", "INT", "", "i", "i", ""}};
    // DestKeys holds row indexes, so 0 means the first row's destination TEXT is the key, and mode
    // 1 updates on a key match.
    m_project.DestKeys = {0}; // TEXT
    m_project.Options.mode = 1;
    // Ten records collapse to one per NAME, in the order each name first appeared.
    EXPECT_EQ(Run("TEXT"), (std::vector<std::string>{"banana", "apple"}));
    m_dst->First();
    // Each banana record overwrites the last, so the one left has QTY 9, from the final odd
    // record.
    EXPECT_EQ(m_dst->FieldByName("INT").AsString(), "9"); // the last banana wins
}

} // namespace

TEST_F(ImpExpRunTest, PascalRowsWriteTargetFieldsAndReportErrorsWithoutStopping)
{
    // The Pascal runner's error and message callbacks collect into vectors so the script's effects
    // can be checked.
    core::PascalRowRunner pascal;
    std::vector<std::string> errors, shown;
    pascal.OnError = [&](const std::string &line) { errors.push_back(line); };
    pascal.OnShowMessage = [&](const std::string &text) { shown.push_back(text); };
    m_scriptRunner = &pascal;
    // The script builds EXTRA from the first three letters of NAME in upper case plus QTY: record
    // 1 (banana,1) gives "BAN1" and record 10 (apple,10) gives "APP10". It shows "last" only on
    // record 10.
    m_project.Rows = {
        {"0", "NAME", "TEXT", "", "t", "t", ""},
        {"4",
         "begin\r\n  TargetDB.FieldByName('EXTRA').AsString :=\r\n"
         "    UpperCase(Copy(SourceDB.FieldByName('NAME').AsString, 1, 3)) +\r\n"
         "    IntToStr(SourceDB.FieldByName('QTY').AsInteger);\r\n"
         "  if SourceDB.FieldByName('QTY').AsInteger = 10 then ShowMessage('last');\r\nend.",
         "EXTRA", "", "t", "t", ""}};
    const std::vector<std::string> extra = Run("EXTRA");
    ASSERT_EQ(extra.size(), 10u);
    EXPECT_EQ(extra[0], "BAN1");
    EXPECT_EQ(extra[9], "APP10");
    EXPECT_EQ(shown, std::vector<std::string>{"last"});
    EXPECT_TRUE(errors.empty());

    // A run-time error is listed for each record and the walk copies every record anyway.
    m_dst->Close();
    engine::DbfTable::Create((m_dir / "dst.dbf").string(), engine::DbfFlavor::DBase3,
                             {{"TEXT", 'C', 20}, {"EXTRA", 'C', 10}}, 1250);
    m_dst = Open((m_dir / "dst.dbf").string());
    // Writing an unknown field fails at run time on every record. The test expects ten errors and
    // still ten records copied.
    m_project.Rows[1].source = "begin TargetDB.FieldByName('NOSUCH').AsString := 'x'; end.";
    EXPECT_EQ(Run("TEXT").size(), 10u);
    EXPECT_EQ(errors.size(), 10u);
}

// Scripts working on SourceDB and TargetDB: the dataset classes over engine datasets, and the
// runner of conversion-row scripts.
#include "core/script/engine_script_dataset.h"
#include "core/script/script_row_runner.h"
#include "engine/memory_dataset.h"
#include "engine/text/delimited_text_dataset.h"
#include "script_case_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vellum::core::script::test {
namespace {

using engine::FieldType;

// The tables are named "SOURCE" and "TARGET", and those names appear in the field errors below.
// sourceDB and targetDB wrap them as the datasets the scripts see.
struct Datasets {
    engine::MemoryDataset source{{{"ID", FieldType::ftInteger},
                                  {"NAME", FieldType::ftString, 20},
                                  {"PRICE", FieldType::ftFloat},
                                  {"BORN", FieldType::ftDateTime}},
                                 "SOURCE"};
    engine::MemoryDataset target{{{"CODE", FieldType::ftString, 20},
                                  {"TOTAL", FieldType::ftFloat},
                                  {"OK", FieldType::ftBoolean}},
                                 "TARGET"};
    // The wrappers are declared after the tables, so they are built after them and destroyed
    // before them.
    EngineScriptDataset sourceDB{source}, targetDB{target};
    Datasets()
    {
        // Record 2 has a null PRICE and record 3 a null BORN, which the scripts below treat as
        // separate cases. The dates are day numbers; 45000 is expected to print as 2023-03-15.
        source.AddRow({engine::Value::Int(1), engine::Value::Str("alpha"),
                       engine::Value::Float(1.5), engine::Value::Date(45000)});
        source.AddRow({engine::Value::Int(2), engine::Value::Str("Beta"), engine::Value(),
                       engine::Value::Date(45001.5)});
        source.AddRow({engine::Value::Int(3), engine::Value::Str("gamma"), engine::Value::Float(-2),
                       engine::Value()});
        // Both tables are opened here so a script can navigate them as soon as it starts.
        source.Open();
        target.Open();
    }
    // Each target row is written as CODE|TOTAL|OK, with "null" for a null TOTAL. Walking the rows
    // moves the target's current record.
    std::vector<std::string> TargetRows()
    {
        std::vector<std::string> rows;
        for (target.First(); !target.Eof(); target.Next())
            rows.push_back(target.FieldAt(0).AsString() + "|" +
                           (target.FieldAt(1).IsNull() ? "null" : target.FieldAt(1).AsString()) +
                           "|" + target.FieldAt(2).AsString());
        return rows;
    }
};

TEST(ScriptDataset, CopiesRecordsFromSourceToTarget)
{
    Datasets d;
    const std::string out = RunScript(R"(
begin
  SourceDB.First;
  while not SourceDB.Eof do
  begin
    TargetDB.Append;
    TargetDB.FieldByName('CODE').AsString := IntToStr(SourceDB.FieldByName('ID').AsInteger) + '-' +
      UpperCase(SourceDB.FieldByName('NAME').Text);
    if SourceDB.FieldByName('PRICE').IsNull then
      TargetDB.FieldByName('TOTAL').Value := Null
    else
      TargetDB.FieldByName('TOTAL').AsFloat := SourceDB.FieldByName('PRICE').AsFloat * 2;
    TargetDB.Fields[2].AsBoolean := SourceDB.RecNo <> 2;
    TargetDB.Post;
    SourceDB.Next;
  end;
  ShowMessage(IntToStr(TargetDB.RecordCount) + ' ' + IntToStr(TargetDB.FieldCount) + ' ' +
    SourceDB.Fields[1].FieldName);
  SourceDB.First;
  ShowMessage(FormatDateTime('yyyy-mm-dd hh:nn', SourceDB.FieldByName('BORN').AsDateTime));
end.)",
                                      &d.sourceDB, &d.targetDB);
    // "3 3 NAME" is the target's record count, its field count and the name of source field 1.
    // After First, BORN is record 1's date.
    EXPECT_EQ(out, "3 3 NAME\n2023-03-15 00:00\n");
    // TOTAL is PRICE doubled (1.5 → 3, -2 → -4), a null PRICE stays null, OK is false only for
    // RecNo 2, and the names are upper-cased.
    EXPECT_EQ(d.TargetRows(),
              (std::vector<std::string>{"1-ALPHA|3|True", "2-BETA|null|False", "3-GAMMA|-4|True"}));
}

TEST(ScriptDataset, LocateEditStateAndWith)
{
    Datasets d;
    const std::string out = RunScript(R"(
var F: TField;
begin
  if SourceDB.Locate('NAME', 'BETA', [loCaseInsensitive]) then
    ShowMessage('found ' + IntToStr(SourceDB.RecNo));
  if not SourceDB.Locate('NAME', 'gam', []) then ShowMessage('exact: none');
  if SourceDB.Locate('ID;NAME', VarArrayOf([3, 'gam']), [loPartialKey]) then ShowMessage('partial ok');
  with SourceDB do
  begin
    Edit;
    if State = dsEdit then ShowMessage('editing');
    FieldByName('NAME').AsString := 'changed';
    Post;
    F := FieldByName('NAME');
    First;
    ShowMessage(F.AsString + ' ' + Fields[0].AsString);
    Last;
    ShowMessage(F.AsString);
  end;
end.)",
                                      &d.sourceDB, &d.targetDB);
    // A case-insensitive Locate finds 'Beta' at RecNo 2. Without options 'gam' must match exactly
    // and fails. loPartialKey matches ID 3 with the prefix 'gam', leaving gamma as the current
    // record, which the with block edits. F then reads the current record: 'alpha' after First,
    // 'changed' after Last.
    EXPECT_EQ(out, "found 2\nexact: none\npartial ok\nediting\nalpha 1\nchanged\n");
}

TEST(ScriptDataset, MissingDatasetsAndFieldsAreRunTimeErrors)
{
    Datasets d;
    // Without datasets SourceDB is nil, so the first call on it is a run-time error that gives the
    // script position and the bytecode position.
    EXPECT_EQ(
        RunScript("begin\n  SourceDB.First;\nend."),
        "Runtime Error: Access violation: 'First' of a nil object at [2:12] bytecode pos:0:2\n");
    EXPECT_EQ(RunScript("begin\n  ShowMessage(SourceDB.FieldByName('NOPE').AsString);\nend.",
                        &d.sourceDB),
              "Runtime Error: SOURCE: Field 'NOPE' not found at [2:24] bytecode pos:0:3\n");
    // Assigning a field while the target is neither appending nor editing fails. Only the prefix
    // and the position of the message are checked.
    const std::string notEditing = RunScript(
        "begin\n  TargetDB.FieldByName('CODE').AsString := 'x';\nend.", &d.sourceDB, &d.targetDB);
    EXPECT_EQ(notEditing.rfind("Runtime Error: ", 0), 0u) << notEditing;
    EXPECT_NE(notEditing.find("at [2:3] bytecode pos:0:"), std::string::npos) << notEditing;
    // Errors of the data engine are exceptions the script can catch.
    EXPECT_EQ(
        RunScript("begin\n  try TargetDB.Post; TargetDB.Fields[0].AsString := 'x'; except on E: "
                  "EDatabaseError do ShowMessage('db error'); end;\nend.",
                  &d.sourceDB, &d.targetDB),
        "db error\n");
    // E.Message holds only the engine's text, without the "Runtime Error:" prefix or the position.
    EXPECT_EQ(RunScript("begin\n  try SourceDB.FieldByName('NOPE'); except on E: EDatabaseError do "
                        "ShowMessage('db: ' + E.Message); end;\nend.",
                        &d.sourceDB),
              "db: SOURCE: Field 'NOPE' not found\n");
}

TEST(ScriptDataset, FieldsHeldByTheScriptSurviveCloseAndOpen)
{
    Datasets d;
    const std::string out =
        RunScript("var F: TField;\nbegin\n  F := SourceDB.FieldByName('name');\n"
                  "  SourceDB.Close;\n  SourceDB.Active := True;\n  ShowMessage(F.AsString);\n"
                  "  SourceDB.Close;\n  ShowMessage(F.AsString);\nend.",
                  &d.sourceDB);
    // rfind at position 0 returning 0 checks that out starts with this text.
    EXPECT_EQ(out.rfind("alpha\nRuntime Error: SOURCE: Field 'NAME' not found at [8:17]", 0), 0u)
        << out;
}

TEST(ScriptRowRunner, RunsTheRowScriptPerRecordAndListsErrorsOnce)
{
    // A delimited text table as target: the script fills it from the source's current record.
    const std::string dir = ::testing::TempDir() + "script_row_runner";
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/out.csv";
    {
        // The inner scope closes the stream, so the header line is in the file before the
        // delimited dataset opens it.
        std::ofstream(file) << "CODE,NAME\n";
    }
    Datasets d;
    engine::TSdfDataSet target;
    target.SetFileName(file);
    // The first line supplies the schema, giving the target the fields CODE and NAME.
    target.SetFirstLineAsSchema(true);
    target.Open();
    // The runner takes the engine datasets themselves, not the script wrappers used above.
    ScriptRowRunner runner(&d.source, &target);
    const std::string script =
        "begin\n  TargetDB.Append;\n  TargetDB.FieldByName('CODE').AsInteger := "
        "SourceDB.FieldByName('ID').AsInteger * 10;\n"
        "  TargetDB.FieldByName('NAME').AsString := SourceDB.FieldByName('NAME').AsString;\n"
        "  TargetDB.Post;\n  if SourceDB.RecNo = 2 then raise Exception.Create('bad "
        "record');\nend.";
    int ok = 0;
    // Run is called once per source record, and the script sees the record the loop has moved to.
    for (d.source.First(); !d.source.Eof(); d.source.Next())
        ok += runner.Run(script) ? 1 : 0;
    // Record 2 raises only after its Post, so its row is still in the file, but Run returns false
    // for it.
    EXPECT_EQ(ok, 2);
    EXPECT_EQ(runner.Messages(),
              std::vector<std::string>{"Runtime Error: bad record at [6:30] bytecode pos:0:30"});
    target.Close();
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "CODE,NAME\n10,alpha\n20,Beta\n30,gamma\n");

    // 'begin x end.' fails to compile on each of the three runs, yet its error is listed only
    // once.
    runner.ClearMessages();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(runner.Run("begin x end."));
    EXPECT_EQ(runner.Messages().size(), 1u) << "a compile error is listed once per script text";
}

} // namespace
} // namespace vellum::core::script::test

// Scripts working on SourceDB and TargetDB through the dataset classes.
#include "core/script/memory_dataset.h"
#include "script_case_runner.h"

#include <gtest/gtest.h>

namespace vellum::core::script::test {
namespace {

using Kind = MemoryDataset::FieldKind;

struct Datasets {
    MemoryDataset source{"SOURCE"}, target{"TARGET"};
    Datasets()
    {
        source.AddField("ID", Kind::Integer);
        source.AddField("NAME", Kind::String);
        source.AddField("PRICE", Kind::Float);
        source.AddField("BORN", Kind::DateTime);
        source.AddRecord(
            {Value::Int(1), Value::Str("alpha"), Value::Float(1.5), Value::Float(45000)});
        source.AddRecord({Value::Int(2), Value::Str("Beta"), Value::Null(), Value::Float(45001.5)});
        source.AddRecord({Value::Int(3), Value::Str("gamma"), Value::Float(-2), Value::Null()});
        target.AddField("CODE", Kind::String);
        target.AddField("TOTAL", Kind::Float);
        target.AddField("OK", Kind::Boolean);
        source.Open();
        target.Open();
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
                                      &d.source, &d.target);
    EXPECT_EQ(out, "3 3 NAME\n2023-03-15 00:00\n");
    ASSERT_EQ(d.target.Size(), 3u);
    EXPECT_EQ(ToStr(d.target.Cell(0, 0)), "1-ALPHA");
    EXPECT_EQ(d.target.Cell(0, 1).d, 3.0);
    EXPECT_EQ(d.target.Cell(1, 1).kind, ValueKind::Null);
    EXPECT_EQ(d.target.Cell(1, 2).i, 0);
    EXPECT_EQ(d.target.Cell(2, 2).i, 1);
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
                                      &d.source, &d.target);
    EXPECT_EQ(out, "found 2\nexact: none\npartial ok\nediting\nalpha 1\nchanged\n");
}

TEST(ScriptDataset, MissingDatasetsAndFieldsAreRunTimeErrors)
{
    Datasets d;
    EXPECT_EQ(
        RunScript("begin\n  SourceDB.First;\nend."),
        "Runtime Error: Access violation: 'First' of a nil object at [2:12] bytecode pos:0:2\n");
    EXPECT_EQ(
        RunScript("begin\n  ShowMessage(SourceDB.FieldByName('NOPE').AsString);\nend.", &d.source),
        "Runtime Error: SOURCE: Field 'NOPE' not found at [2:24] bytecode pos:0:3\n");
    EXPECT_EQ(
        RunScript("begin\n  TargetDB.FieldByName('CODE').AsString := 'x';\nend.", &d.source,
                  &d.target),
        "Runtime Error: TARGET: Dataset not in edit or insert mode at [2:3] bytecode pos:0:4\n");
    // Script errors of the dataset are exceptions the script can catch.
    EXPECT_EQ(RunScript("begin\n  try SourceDB.FieldByName('NOPE'); except on E: EDatabaseError do "
                        "ShowMessage('db: ' + E.Message); end;\nend.",
                        &d.source),
              "db: SOURCE: Field 'NOPE' not found\n");
}

TEST(ScriptDataset, FieldsSurviveCloseAndOpen)
{
    Datasets d;
    EXPECT_EQ(
        RunScript("var F: TField;\nbegin\n  F := SourceDB.FieldByName('name');\n  SourceDB.Close;\n"
                  "  SourceDB.Active := True;\n  ShowMessage(F.AsString);\n  SourceDB.Close;\n"
                  "  ShowMessage(F.AsString);\nend.",
                  &d.source),
        "alpha\nRuntime Error: SOURCE: Cannot perform this operation on a closed dataset at [8:17] "
        "bytecode pos:0:21\n");
}

} // namespace
} // namespace vellum::core::script::test

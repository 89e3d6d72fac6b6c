#!/usr/bin/env bash
# vellum-cli pascal: messages as the editor lists them, exit codes, listing, text tables as
# SourceDB and TargetDB, includes from the script's folder.
set -u
cli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

printf "{\$I helper.inc}\nbegin\n  ShowMessage(Greet('world'));\nend.\n" > "$dir/ok.pas"
printf "function Greet(s: string): string;\nbegin Result := 'hello ' + s; end;\n" > "$dir/helper.inc"
out=$("$cli" pascal "$dir/ok.pas"); rc=$?
[ $rc = 0 ] || fail "ok exit $rc"
[ "$out" = "$(printf 'Succesfully compiled\nhello world\nSuccesfully Execute')" ] || fail "ok output: $out"

printf "begin\n  x := 1;\nend.\n" > "$dir/bad.pas"
out=$("$cli" pascal "$dir/bad.pas" 2>&1 >/dev/null); rc=$?
[ $rc = 1 ] || fail "compile error exit $rc"
[ "$out" = "[Error] bad.pas(2:3): Unknown identifier 'x'" ] || fail "compile error on stderr: $out"

printf "var a: Integer;\nbegin\n  ShowMessage('before');\n  a := 1 div a;\nend.\n" > "$dir/run.pas"
out=$("$cli" pascal "$dir/run.pas" 2>"$dir/run.err"); rc=$?
[ $rc = 1 ] || fail "run-time error exit $rc"
[ "$(cat "$dir/run.err")" = "Runtime Error: Division by zero at [4:10] bytecode pos:0:8" ] \
  || fail "run-time error on stderr: $(cat "$dir/run.err")"
[ "$out" = "$(printf 'Succesfully compiled\nbefore')" ] || fail "run-time error stdout: $out"

out=$("$cli" pascal --disasm "$dir/ok.pas") || fail "disasm"

# The listing of a script whose constants the compiler folded (nodes it replaced).
printf "var L: TStringList;\nbegin\n  L.Add('x');\nend.\n" > "$dir/folded.pas"
"$cli" pascal --disasm "$dir/folded.pas" > "$dir/folded.txt" || fail "disasm of folded nodes"
grep -q "Succesfully compiled" "$dir/folded.txt" || fail "disasm of folded nodes: $(cat "$dir/folded.txt")"
echo "$out" | grep -q '^\[PROCS\]$' || fail "disasm sections: $out"
echo "$out" | grep -q '^1: function Greet(s: string): string locals 0$' || fail "disasm proc: $out"

printf 'ID;NAME\n1;alpha\n2;beta\n' > "$dir/src.csv"
printf "begin\n  while not SourceDB.Eof do\n  begin\n    TargetDB.Append;\n    TargetDB.FieldByName('CODE').AsString := SourceDB.FieldByName('ID').AsString + UpperCase(SourceDB.FieldByName('NAME').AsString);\n    TargetDB.Post;\n    SourceDB.Next;\n  end;\nend.\n" > "$dir/copy.pas"
printf 'CODE\n' > "$dir/out.csv"
"$cli" pascal "$dir/copy.pas" --source "$dir/src.csv" --target "$dir/out.csv" --sep ';' >/dev/null \
  || fail "copy run"
[ "$(cat "$dir/out.csv")" = "$(printf 'CODE\n1ALPHA\n2BETA')" ] || fail "copy result: $(cat "$dir/out.csv")"

"$cli" pascal "$dir/none.pas" 2>/dev/null; rc=$?
[ $rc = 2 ] || fail "missing file exit $rc"
echo ok

// The limits of a run: endless loops, a doubling string and a growing list end with an error
// naming the limit, also inside try/except; a Reset from the host's tick stops a run.
#include "core/script/script_engine.h"

#include <gtest/gtest.h>

namespace vellum::core::script {
namespace {

TEST(ScriptLimits, RunawayScriptsEndWithTheLimitNamed)
{
    struct Case {
        const char *name;
        const char *program;
        RunLimits limits;
        const char *message; // a part of the error text
    };
    // Each case switches on the limit it shows (a sanitizer build keeps freed memory for a
    // while, so the memory limit would end the other runs first there).
    RunLimits small;
    small.maxStatements = 1'000'000;
    small.maxMemoryBytes = 0;
    small.maxStringBytes = 1u << 20;
    const Case cases[] = {
        {"endless loop", "begin while True do ; end.", small, "statement limit"},
        {"caught endless loop",
         "begin while True do try raise Exception.Create('x'); except end; end.", small,
         "statement limit"},
        {"doubling string", "var s: string; begin s := 'ab'; while True do s := s + s; end.", small,
         "longer than the limit of 1048576 bytes"},
        {"doubling variant", "var s: Variant; begin s := 'ab'; while True do s := s + s; end.",
         small, "longer than the limit"},
        {"growing list",
         "var l: TStringList; begin l := TStringList.Create; "
         "while True do l.Add(StringOfChar('x', 1000)); end.",
         RunLimits{0, 64u << 20, 0}, "memory limit"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptEngine engine;
        engine.SetLimits(c.limits);
        ASSERT_TRUE(engine.Compile(c.program));
        EXPECT_EQ(engine.Execute(), RunResult::Error);
        EXPECT_NE(engine.LastError().text.find(c.message), std::string::npos)
            << engine.LastError().text;
        EXPECT_EQ(engine.LastError().className, "EScriptLimit");
    }
}

TEST(ScriptLimits, RealWorkStaysWithinTheDefaults)
{
    ScriptEngine engine;
    ASSERT_TRUE(engine.Compile("var i: Integer; n: Int64; s: string; begin n := 0; "
                               "for i := 1 to 1000000 do begin n := n + i; "
                               "if i mod 100 = 0 then s := s + 'x'; end; "
                               "ShowMessage(IntToStr(n) + ' ' + IntToStr(Length(s))); end."));
    std::string shown;
    engine.SetShowMessage([&](const std::string &m) { shown = m; });
    EXPECT_EQ(engine.Execute(), RunResult::Success) << engine.LastError().text;
    EXPECT_EQ(shown, "500000500000 10000");
}

TEST(ScriptLimits, ResetFromTheTickStopsTheRun)
{
    ScriptEngine engine;
    engine.SetLimits(RunLimits{0, 0, 0});
    int ticks = 0;
    engine.SetTickCallback([&] {
        if (++ticks == 3)
            engine.Reset();
    });
    ASSERT_TRUE(engine.Compile("begin while True do ; end."));
    EXPECT_EQ(engine.Execute(), RunResult::Reset);
    EXPECT_EQ(ticks, 3);
}

} // namespace
} // namespace vellum::core::script

// The debugger interface: stepping into and over, breakpoints, pause, resume and reset, driven
// from the idle callback as the editor window drives them.
#include "core/script/script_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace vellum::core::script {
namespace {

const char *const kProgram = "procedure Inner;\n"            // 1
                             "begin\n"                       // 2
                             "  ShowMessage('inner');\n"     // 3
                             "end;\n"                        // 4
                             "var i: Integer;\n"             // 5
                             "begin\n"                       // 6
                             "  i := 1;\n"                   // 7
                             "  Inner;\n"                    // 8
                             "  i := i + 1;\n"               // 9
                             "  ShowMessage(IntToStr(i));\n" // 10
                             "end.\n";

// Records where the run pauses and what it says; at each pause, issues the next command.
struct Session {
    // Each Session records messages and pauses in order in events. At every pause the idle
    // callback checks that the engine is Paused and calls onPause, which each test sets before
    // Execute to issue the next command.
    ScriptEngine engine;
    std::vector<std::string> events;
    std::function<void(ScriptEngine &)> onPause;

    Session()
    {
        engine.SetShowMessage([this](const std::string &m) { events.push_back("msg " + m); });
        // Pauses are reported with the file name; the compiled program is named "Unnamed" in the
        // expectations.
        engine.SetLineCallback([this](const std::string &file, int row, int) {
            events.push_back("pause " + file + ":" + std::to_string(row));
        });
        engine.SetIdleCallback([this] {
            EXPECT_EQ(engine.State(), EngineState::Paused);
            onPause(engine);
        });
        EXPECT_TRUE(engine.Compile(kProgram));
    }
};

TEST(ScriptDebugger, StepIntoVisitsEveryLineIncludingCalledRoutines)
{
    Session s;
    s.onPause = [](ScriptEngine &e) { e.StepInto(); };
    EXPECT_EQ(s.engine.Execute(true), RunResult::Success);
    EXPECT_EQ(s.events, (std::vector<std::string>{"pause Unnamed:7", "pause Unnamed:8",
                                                  "pause Unnamed:3", "msg inner", "pause Unnamed:9",
                                                  "pause Unnamed:10", "msg 2"}));
}

TEST(ScriptDebugger, StepOverRunsCalledRoutinesWithoutStopping)
{
    Session s;
    s.onPause = [](ScriptEngine &e) { e.StepOver(); };
    EXPECT_EQ(s.engine.Execute(true), RunResult::Success);
    EXPECT_EQ(s.events, (std::vector<std::string>{"pause Unnamed:7", "pause Unnamed:8", "msg inner",
                                                  "pause Unnamed:9", "pause Unnamed:10", "msg 2"}));
}

TEST(ScriptDebugger, StepOverFromInsideARoutineReturnsToTheCaller)
{
    Session s;
    s.engine.SetBreakpoint("Unnamed", 3);
    s.onPause = [](ScriptEngine &e) { e.StepOver(); };
    EXPECT_EQ(s.engine.Execute(), RunResult::Success);
    EXPECT_EQ(s.events, (std::vector<std::string>{"pause Unnamed:3", "msg inner", "pause Unnamed:9",
                                                  "pause Unnamed:10", "msg 2"}));
}

TEST(ScriptDebugger, BreakpointStopsAndRunResumes)
{
    Session s;
    // ToggleBreakpoint returns true when it adds a breakpoint; the second toggle, further down,
    // removes it and returns false.
    EXPECT_TRUE(s.engine.ToggleBreakpoint("unnamed", 9)); // file names ignore case
    EXPECT_TRUE(s.engine.HasBreakpoint("Unnamed", 9));
    int pauses = 0;
    s.onPause = [&](ScriptEngine &e) {
        ++pauses;
        EXPECT_EQ(e.PausedRow(), 9);
        e.Resume();
    };
    EXPECT_EQ(s.engine.Execute(), RunResult::Success);
    EXPECT_EQ(pauses, 1);
    // The only pause is at the breakpoint; Resume runs on to the end without stepping.
    EXPECT_EQ(s.events, (std::vector<std::string>{"msg inner", "pause Unnamed:9", "msg 2"}));
    EXPECT_FALSE(s.engine.ToggleBreakpoint("Unnamed", 9));
    s.events.clear();
    EXPECT_EQ(s.engine.Execute(), RunResult::Success);
    // With the breakpoint removed, the second run pauses nowhere.
    EXPECT_EQ(s.events, (std::vector<std::string>{"msg inner", "msg 2"}));
}

TEST(ScriptDebugger, ResetWhilePausedEndsTheRun)
{
    Session s;
    s.engine.SetBreakpoint("Unnamed", 8);
    s.onPause = [](ScriptEngine &e) { e.Reset(); };
    // Reset from the pause ends the run with RunResult::Reset before any message, and the engine
    // returns to Idle.
    EXPECT_EQ(s.engine.Execute(), RunResult::Reset);
    EXPECT_EQ(s.events, (std::vector<std::string>{"pause Unnamed:8"}));
    EXPECT_EQ(s.engine.State(), EngineState::Idle);
    // The engine can run again afterwards.
    s.engine.ClearBreakpoints();
    s.events.clear();
    // Once the breakpoints are cleared, a full run gives exactly the two messages.
    EXPECT_EQ(s.engine.Execute(), RunResult::Success);
    EXPECT_EQ(s.events.size(), 2u);
}

TEST(ScriptDebugger, BreakpointInALoopStopsEveryIteration)
{
    ScriptEngine engine;
    int pauses = 0;
    engine.SetIdleCallback([&] {
        ++pauses;
        engine.Resume();
    });
    ASSERT_TRUE(
        engine.Compile("var i, s: Integer;\nbegin\n  for i := 1 to 4 do\n    s := s + i;\nend."));
    engine.SetBreakpoint("", 4);
    EXPECT_EQ(engine.Execute(), RunResult::Success);
    EXPECT_EQ(pauses, 4);
}

TEST(ScriptDebugger, PauseRequestedDuringARunStopsAtTheNextLine)
{
    ScriptEngine engine;
    std::vector<int> rows;
    int messages = 0;
    engine.SetShowMessage([&](const std::string &) {
        if (++messages == 2)
            engine.Pause();
    });
    engine.SetLineCallback([&](const std::string &, int row, int) { rows.push_back(row); });
    engine.SetIdleCallback([&] { engine.Reset(); });
    ASSERT_TRUE(
        engine.Compile("var i: Integer;\nbegin\n  while True do\n  begin\n    ShowMessage('x');\n"
                       "    Inc(i);\n  end;\nend."));
    EXPECT_EQ(engine.Execute(), RunResult::Reset);
    EXPECT_EQ(rows, std::vector<int>{6});
    EXPECT_EQ(messages, 2);
}

TEST(ScriptDebugger, EndlessLoopIsStoppedByResetFromAnotherThread)
{
    ScriptEngine engine;
    ASSERT_TRUE(engine.Compile("var i: Integer;\nbegin\n  while True do\n    i := i + 1;\nend."));
    // The stopper waits until Running is true, then lets the endless loop run briefly before
    // calling Reset from its own thread. Execute then returns Reset, and join waits for the
    // thread.
    std::thread stopper([&] {
        while (!engine.Running())
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        engine.Reset();
    });
    EXPECT_EQ(engine.Execute(), RunResult::Reset);
    stopper.join();
}

// With no idle callback set, reaching a breakpoint or stepping does not stop the run; it
// completes.
TEST(ScriptDebugger, WithoutAnIdleCallbackBreakpointsDoNotHang)
{
    ScriptEngine engine;
    ASSERT_TRUE(engine.Compile(kProgram));
    engine.SetBreakpoint("Unnamed", 9);
    EXPECT_EQ(engine.Execute(true), RunResult::Success);
}

// What the variables view lists at a pause: the paused routine's parameters and locals first,
// then the globals, values as text.
TEST(ScriptDebugger, VariablesAtAPauseShowLocalsThenGlobals)
{
    ScriptEngine engine;
    ASSERT_TRUE(engine.Compile("type TP = record X: Integer; S: string; end;\n" // 1
                               "var n: Integer; p: TP; f: Double;\n"            // 2
                               "procedure Show(const a: string; b: Integer);\n" // 3
                               "var c: Boolean;\n"                              // 4
                               "begin\n"                                        // 5
                               "  c := b > 1;\n"                                // 6
                               "  ShowMessage(a);\n"                            // 7
                               "end;\n"                                         // 8
                               "begin\n"                                        // 9
                               "  n := 42; p.X := 7; p.S := 'hi'; f := 1.5;\n"  // 10
                               "  Show('x', n);\n"                              // 11
                               "end."));
    engine.SetBreakpoint("Unnamed", 7);
    engine.SetBreakpoint("Unnamed", 11);
    std::vector<std::vector<VariableView>> seen;
    engine.SetIdleCallback([&] {
        seen.push_back(engine.Variables());
        engine.Resume();
    });
    // Variables lists nothing when no run is paused.
    EXPECT_TRUE(engine.Variables().empty()); // nothing while no run is paused
    ASSERT_EQ(engine.Execute(), RunResult::Success);
    ASSERT_EQ(seen.size(), 2u);
    // find gives "scope type value" for a name, or "missing" when the list lacks it.
    auto find = [](const std::vector<VariableView> &vars, const std::string &name) {
        for (const VariableView &v : vars)
            if (v.name == name)
                return v.scope + " " + v.type + " " + v.value;
        return std::string("missing");
    };
    const struct {
        std::size_t pause;
        const char *name;
        const char *expected;
    } cases[] = {
        {0, "n", "Global Integer 42"},          {0, "p", "Global TP (7, 'hi')"},
        {0, "f", "Global Double 1.5"},          {0, "a", "missing"},
        {1, "a", "Local string 'x'"},           {1, "b", "Local Integer 42"},
        {1, "c", "Local Boolean True"},         {1, "n", "Global Integer 42"},
        {1, "SourceDB", "Global TDataSet nil"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(find(seen[c.pause], c.name), c.expected) << c.name << " at pause " << c.pause;
    // The first entry at the pause inside Show is a local, so locals come before globals.
    EXPECT_EQ(seen[1].front().scope, "Local");
}

} // namespace
} // namespace vellum::core::script

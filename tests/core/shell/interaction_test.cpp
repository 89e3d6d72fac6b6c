/*
 * ReportException turns a caught exception into output on an Interaction: an Abort shows nothing,
 * while an Error beeps and shows its text as an error message. ScriptedInteraction plays back
 * queued answers and file choices and records every text it was shown. HoldingInteraction wraps
 * another Interaction: after Hold it keeps errors and warnings back until Release, but passes
 * questions on at once, because they need an answer.
 */
#include "core/interaction.h"

#include "core/abort.h"
#include "core/error.h"
#include "core/holding_interaction.h"
#include "core/scripted_interaction.h"

#include <gtest/gtest.h>

using namespace vellum::core;

TEST(Interaction, ErrorHandlerBeepsAndShowsTheMessageButAbortIsSilent)
{
    ScriptedInteraction ui;
    ReportException(ui, std::make_exception_ptr(Abort()));
    EXPECT_EQ(ui.Beeps(), 0);
    EXPECT_TRUE(ui.Questions().empty());

    ReportException(ui, std::make_exception_ptr(Error("File not found!")));
    EXPECT_EQ(ui.Beeps(), 1);
    ASSERT_EQ(ui.Questions().size(), 1u);
    EXPECT_EQ(ui.Questions()[0].kind, MessageKind::Error);
    EXPECT_EQ(ui.Questions()[0].text, "File not found!");
}

// Answers are used in the order they were pushed; once the queue is empty, Ask gives Cancel and
// Confirm gives false, and each of these counts as unanswered, which makes 2 here.
TEST(Interaction, ScriptedAnswersInOrderAndUnansweredCloseTheBox)
{
    ScriptedInteraction ui;
    ui.PushAnswer(Answer::Yes);
    ui.PushFile(std::string("/a.vpj"));
    ui.PushFile(std::nullopt);
    EXPECT_TRUE(ui.Confirm("Sure?"));
    EXPECT_EQ(ui.ChooseSaveFile({}), std::optional<std::string>("/a.vpj"));
    EXPECT_EQ(ui.ChooseOpenFile({}), std::nullopt);
    EXPECT_TRUE(ui.AllAnswersUsed());
    EXPECT_EQ(ui.Unanswered(), 0);

    EXPECT_EQ(ui.Ask(MessageKind::Confirmation, "Save?", Buttons::YesNoCancel), Answer::Cancel);
    EXPECT_FALSE(ui.Confirm("Again?"));
    EXPECT_EQ(ui.Unanswered(), 2);
    // TakeTexts returns every text shown since the last take and then clears them, so a second
    // call is empty.
    EXPECT_EQ(ui.TakeTexts(), (std::vector<std::string>{"Sure?", "Save?", "Again?"}));
    EXPECT_TRUE(ui.TakeTexts().empty());
}

TEST(Interaction, HeldMessagesWaitForTheReleaseButQuestionsGoThrough)
{
    ScriptedInteraction ui;
    HoldingInteraction holding(ui);
    holding.Hold();
    ui.PushAnswer(Answer::Yes);
    ReportException(holding, std::make_exception_ptr(Error("File not found!")));
    holding.ShowWarning("Settings were reset");
    EXPECT_TRUE(holding.Confirm("Go on?")) << "a question needs its answer at once";
    // The beep happens when the error is reported, even while messages are held; only the message
    // box waits.
    EXPECT_EQ(ui.Beeps(), 1);
    EXPECT_EQ(ui.TakeTexts(), std::vector<std::string>{"Go on?"});

    holding.Release();
    EXPECT_FALSE(holding.Holding());
    // Index 0 is the "Go on?" question; Release shows the held error and warning after it, in the
    // order they were reported.
    ASSERT_EQ(ui.Questions().size(), 3u);
    EXPECT_EQ(ui.Questions()[1].kind, MessageKind::Error);
    EXPECT_EQ(ui.Questions()[2].kind, MessageKind::Warning);
    EXPECT_EQ(ui.TakeTexts(), (std::vector<std::string>{"File not found!", "Settings were reset"}));

    // After Release, a message goes straight through.
    holding.ShowError("Later");
    EXPECT_EQ(ui.TakeTexts(), std::vector<std::string>{"Later"});
}

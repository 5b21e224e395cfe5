/*
 * Checks dialogs that a test scripts in advance: answers and file paths are queued first, each box
 * or file dialog opened later takes the next one, and a record of the call is kept for inspection.
 * Message boxes and file dialogs keep separate records. With nothing queued a dialog still
 * returns, with the least committing result, and its record is marked unanswered. With a virtual
 * clock attached, a delayed answer lets time pass while the box is open.
 */
#include "sim/ScriptedDialogs.hxx"
#include "sim/VirtualTime.hxx"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaril
{
namespace
{

TEST(ScriptedDialogs, BoxesTakeQueuedAnswersInOrderAndAreRecorded)
{
    ScriptedDialogs dialogs;
    dialogs.QueueAnswer(BoxAnswer::Yes);
    dialogs.QueueAnswer(BoxAnswer::Ok);
    EXPECT_EQ(dialogs.MessageBox("Delete the selected jobs?", "Tessaril", BoxIcon::Question,
                                 BoxButtons::YesNo),
              BoxAnswer::Yes);
    EXPECT_EQ(dialogs.MessageBox("Done.", "Tessaril", BoxIcon::Information, BoxButtons::Ok),
              BoxAnswer::Ok);
    // Both answers were used up; one left over would go to a later box and shift every answer
    // after it.
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);

    ASSERT_EQ(dialogs.Boxes().size(), 2u);
    const BoxRecord& first = dialogs.Boxes()[0];
    EXPECT_EQ(first.text, "Delete the selected jobs?");
    EXPECT_EQ(first.title, "Tessaril");
    EXPECT_EQ(first.icon, BoxIcon::Question);
    EXPECT_EQ(first.buttons, BoxButtons::YesNo);
    EXPECT_EQ(first.answer, BoxAnswer::Yes);
    EXPECT_FALSE(first.unanswered);
    EXPECT_EQ(dialogs.Boxes()[1].icon, BoxIcon::Information);
}

// With an empty queue the result depends on the buttons alone: Ok where it is the only button, No
// where Yes would agree to something.
TEST(ScriptedDialogs, UnansweredBoxesDoTheLeast)
{
    static constexpr struct {
        BoxButtons buttons;
        BoxAnswer answer;
    } cases[] = {
        {BoxButtons::Ok, BoxAnswer::Ok},
        {BoxButtons::YesNo, BoxAnswer::No},
    };
    for (const auto& c : cases) {
        ScriptedDialogs dialogs;
        EXPECT_EQ(dialogs.MessageBox("text", "title", BoxIcon::Exclamation, c.buttons), c.answer);
        ASSERT_EQ(dialogs.Boxes().size(), 1u);
        EXPECT_TRUE(dialogs.Boxes()[0].unanswered);
        EXPECT_EQ(dialogs.Boxes()[0].answer, c.answer);
    }
}

// An answer the box has no button for is turned into one it has: Yes on an Ok box gives Ok, and Ok
// on a YesNo box gives No, not Yes. The answer still leaves the queue, and the record holds the
// converted value and counts as answered.
TEST(ScriptedDialogs, AQueuedAnswerIsTakenAsOneOfTheBoxsOwnButtons)
{
    static constexpr struct {
        BoxAnswer queued;
        BoxButtons buttons;
        BoxAnswer answer;
    } cases[] = {
        {BoxAnswer::Yes, BoxButtons::Ok, BoxAnswer::Ok},
        {BoxAnswer::No, BoxButtons::Ok, BoxAnswer::Ok},
        {BoxAnswer::Ok, BoxButtons::YesNo, BoxAnswer::No},
        {BoxAnswer::No, BoxButtons::YesNo, BoxAnswer::No},
    };
    for (const auto& c : cases) {
        ScriptedDialogs dialogs;
        dialogs.QueueAnswer(c.queued);
        EXPECT_EQ(dialogs.MessageBox("text", "title", BoxIcon::Information, c.buttons), c.answer);
        EXPECT_EQ(dialogs.PendingAnswers(), 0u);
        ASSERT_EQ(dialogs.Boxes().size(), 1u);
        EXPECT_EQ(dialogs.Boxes()[0].answer, c.answer);
        EXPECT_FALSE(dialogs.Boxes()[0].unanswered);
    }
}

TEST(ScriptedDialogs, FileDialogsTakeQueuedPathsOrCancel)
{
    ScriptedDialogs dialogs;
    const FileFilter filter = {{"Tessaril Job Files (*.job)", "*.job"}, {"All Files (*.*)", "*.*"}};
    dialogs.QueueFile("/tmp/jobs.job");
    EXPECT_EQ(dialogs.ChooseFile("jobs", FileMode::Save, "Choose a name for your job file...", "",
                                 filter, "/home/radio/", "job"),
              "/tmp/jobs.job");
    // The single queued path went to the save dialog, so this one finds the queue empty, returns
    // "" and is recorded as unanswered.
    EXPECT_EQ(dialogs.ChooseFile("jobs", FileMode::Open, "Choose a jo file to load...", "", filter,
                                 "/tmp/", "job"),
              "");

    ASSERT_EQ(dialogs.FileDialogs().size(), 2u);
    const FileDialogRecord& save = dialogs.FileDialogs()[0];
    EXPECT_EQ(save.owner, "jobs");
    EXPECT_EQ(save.mode, FileMode::Save);
    EXPECT_EQ(save.title, "Choose a name for your job file...");
    EXPECT_EQ(save.filter, filter);
    EXPECT_EQ(save.initial_folder, "/home/radio/");
    EXPECT_EQ(save.default_extension, "job");
    EXPECT_EQ(save.result, "/tmp/jobs.job");
    EXPECT_FALSE(save.unanswered);
    EXPECT_TRUE(dialogs.FileDialogs()[1].unanswered);
    EXPECT_EQ(dialogs.FileDialogs()[1].result, "");

    // A queued "" is a deliberate cancel, not an unanswered dialog.
    dialogs.QueueFile("");
    EXPECT_EQ(dialogs.ChooseFile("", FileMode::Open, "t", "", filter, "", "mp3"), "");
    EXPECT_FALSE(dialogs.FileDialogs().back().unanswered);
}

TEST(ScriptedDialogs, ADialogOfSeveralFilesGetsAllThePathsQueuedForIt)
{
    ScriptedDialogs dialogs;
    const FileFilter filter = {{"MP3 Files (*.mp3)", "*.mp3"}};
    // Each call queues the paths for one dialog, not separate paths for several. The third dialog
    // below shows it: it gets the queued "" and not /m/d.mp3, which was dropped with its group
    // when the second dialog took only /m/c.mp3.
    dialogs.QueueFiles({"/m/a.mp3", "/m/b.mp3"});
    dialogs.QueueFiles({"/m/c.mp3", "/m/d.mp3"});
    dialogs.QueueFile("");
    EXPECT_EQ(dialogs.ChooseFiles("jingles", "Choose", filter, "/m/", "mp3"),
              (std::vector<std::string>{"/m/a.mp3", "/m/b.mp3"}));
    // A dialog of one file takes the first.
    EXPECT_EQ(dialogs.ChooseFile("jingles", FileMode::Open, "t", "", filter, "", "mp3"),
              "/m/c.mp3");
    // Cancelled, or unanswered: no paths at all.
    EXPECT_TRUE(dialogs.ChooseFiles("jingles", "Choose", filter, "/m/", "mp3").empty());
    // Same empty result as the call before, but here the queue has run out; only the unanswered
    // flag in the records tells the two apart.
    EXPECT_TRUE(dialogs.ChooseFiles("jingles", "Choose", filter, "/m/", "mp3").empty());

    ASSERT_EQ(dialogs.FileDialogs().size(), 4u);
    const FileDialogRecord& several = dialogs.FileDialogs()[0];
    EXPECT_TRUE(several.several);
    EXPECT_EQ(several.mode, FileMode::Open);
    EXPECT_EQ(several.result, "/m/a.mp3");
    // The results hold what the caller received, so /m/d.mp3 does not show up here.
    EXPECT_EQ(dialogs.FileDialogs()[1].results, std::vector<std::string>{"/m/c.mp3"});
    EXPECT_FALSE(dialogs.FileDialogs()[2].unanswered);
    EXPECT_TRUE(dialogs.FileDialogs()[3].unanswered);
}

TEST(ScriptedDialogs, ObserversSeeEachAnsweredBoxAndDialog)
{
    ScriptedDialogs dialogs;
    std::vector<std::string> transcript;
    // The observer gets the record with the answer already filled in, which is why the transcript
    // can print the outcome and not just the question.
    dialogs.SetBoxObserver([&](const BoxRecord& box) {
        transcript.push_back(box.title + ": " + box.text +
                             (box.answer == BoxAnswer::Yes ? " -> Yes" : " -> other"));
    });
    dialogs.SetFileObserver([&](const FileDialogRecord& file) {
        transcript.push_back(file.title + " -> " + file.result);
    });
    dialogs.QueueAnswer(BoxAnswer::Yes);
    dialogs.QueueFile("/a.mp3");
    dialogs.MessageBox("Quit?", "Tessaril", BoxIcon::Question, BoxButtons::YesNo);
    dialogs.ChooseFile("", FileMode::Open, "Choose a new file", "", {}, "", "mp3");
    EXPECT_EQ(transcript,
              (std::vector<std::string>{"Tessaril: Quit? -> Yes", "Choose a new file -> /a.mp3"}));

    dialogs.ClearRecords();
    EXPECT_TRUE(dialogs.Boxes().empty());
    EXPECT_TRUE(dialogs.FileDialogs().empty());
}

TEST(ScriptedDialogs, TimersKeepRunningWhileABoxIsOpen)
{
    VirtualTime vt;
    ScriptedDialogs dialogs(&vt);
    int ticks = 0;
    auto tick = vt.CreateTimer([&] { ++ticks; });
    tick->SetInterval(100);
    tick->Start();
    // The answer comes 1000 ms after the box opens. The 100 ms timer fires at 100, 200 and so on
    // up to 1000, so ten ticks are due, the last at the very moment the box closes.
    dialogs.QueueAnswer(BoxAnswer::No, 1000);
    EXPECT_EQ(dialogs.MessageBox("Replace?", "Tessaril", BoxIcon::Question, BoxButtons::YesNo),
              BoxAnswer::No);
    EXPECT_EQ(ticks, 10);
    // The clock stops at the delay itself: opening a box costs the virtual time of its answer and
    // no more.
    EXPECT_EQ(vt.NowMs(), 1000);
}

} // namespace
} // namespace tessaril

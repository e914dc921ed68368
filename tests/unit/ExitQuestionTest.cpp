#include "home/logic/shell/ExitQuestion.h"

#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <optional>

namespace {

using namespace std::chrono_literals;
using test_support::runTask;

// Answers the exit question with `answer` and records what it was asked.
class ScriptedExitQuestions final : public ExitQuestions
{
public:
    QCoro::Task<bool> confirmExitWhileWorking(QString text) override
    {
        asked.append(text);
        co_return answer;
    }

    bool answer = false;
    QStringList asked;
};

TEST(ExitQuestionTest, EachRunningWorkIsNamedWithHowFarItGot)
{
    const struct
    {
        RunningWorkProgress progress;
        QString text;
    } cases[] = {
        {{RunningWorkKind::Import, 485, 600}, QStringLiteral("Spreadsheet import: 485 of 600 row(s) sent")},
        {{RunningWorkKind::Import, 0, 0}, QStringLiteral("Spreadsheet import: preparing")},
        {{RunningWorkKind::Export, 0, 0}, QStringLiteral("Kepware project export")},
        {{RunningWorkKind::PortSync, 0, 0}, QStringLiteral("Kepware port sync")},
        {{RunningWorkKind::ToolDownload, 45, 100}, QStringLiteral("Tool download: 45%")},
        {{RunningWorkKind::ToolDownload, 0, 0}, QStringLiteral("Tool download")},
        {{RunningWorkKind::Update, 0, 0}, QStringLiteral("Update of the tool, the core service and TamsoDozi")},
        {{RunningWorkKind::Uninstall, 0, 0}, QStringLiteral("Uninstall of the stack")},
    };
    for (const auto &testCase : cases)
        EXPECT_EQ(runningWorkText(testCase.progress), testCase.text);
    EXPECT_FALSE(exitWhileWorkingText({}));
    EXPECT_EQ(exitWhileWorkingText({cases[0].progress, cases[4].progress}),
              QStringLiteral("Still running:\n• Spreadsheet import: 485 of 600 row(s) sent\n• Tool download: 45%\n\n"
                             "Exiting now stops it where it is. Exit anyway?"));
}

TEST(ExitQuestionTest, NothingRunningExitsWithoutAQuestion)
{
    RunningWork work;
    ScriptedExitQuestions questions;
    EXPECT_TRUE(runTask(confirmProgramExit(&work, &questions, 1000ms)));
    EXPECT_TRUE(questions.asked.isEmpty());
    // A work that has ended asks nothing either.
    RunningWork::begin(&work, RunningWorkKind::Export).end();
    EXPECT_TRUE(runTask(confirmProgramExit(&work, &questions, 1000ms)));
    EXPECT_TRUE(questions.asked.isEmpty());
}

TEST(ExitQuestionTest, NoKeepsTheWorkRunningAndYesStopsWhatCanStopBeforeTheEnd)
{
    RunningWork work;
    ScriptedExitQuestions questions;
    RunningWork::Entry download = RunningWork::begin(&work, RunningWorkKind::ToolDownload);
    download.setProgress(30, 100);
    std::optional<RunningWork::Entry> import = RunningWork::begin(&work, RunningWorkKind::Import);
    import->setProgress(3, 8);
    int stopsAsked = 0;
    // The import stops a moment later, as one waiting for its row would.
    import->setStopForExit([&] {
        ++stopsAsked;
    QTimer::singleShot(0, [&] { import.reset(); });
});

questions.answer = false;
EXPECT_FALSE(runTask(confirmProgramExit(&work, &questions, 10000ms)));
EXPECT_EQ(questions.asked,
          QStringList{QStringLiteral("Still running:\n• Tool download: 30%\n• Spreadsheet import: 3 of 8 row(s) "
                                     "sent\n\nExiting now stops it where it is. Exit anyway?")});
EXPECT_EQ(stopsAsked, 0);
EXPECT_EQ(work.running().size(), 2);

questions.answer = true;
EXPECT_TRUE(runTask(confirmProgramExit(&work, &questions, 10000ms)));
EXPECT_EQ(stopsAsked, 1);
// The import has ended; the download, which cannot stop, is cut off.
EXPECT_EQ(work.running(), (QList<RunningWorkProgress>{{RunningWorkKind::ToolDownload, 30, 100}}));
} // namespace

TEST(ExitQuestionTest, AWorkThatDoesNotStopHoldsTheEndBackNoLongerThanTheLimit)
{
    RunningWork work;
    ScriptedExitQuestions questions;
    questions.answer = true;
    RunningWork::Entry stuck = RunningWork::begin(&work, RunningWorkKind::Import);
    bool stopAsked = false;
    stuck.setStopForExit([&] { stopAsked = true; });

    EXPECT_TRUE(runTask(confirmProgramExit(&work, &questions, 50ms)));
    EXPECT_TRUE(stopAsked);
    EXPECT_EQ(work.running().size(), 1);
}

} // namespace

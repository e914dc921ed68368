/*
 * Drives the app's modal dialogs against a real, shown main window: error and message dialogs
 * drawn over the central widget, a hand-built OverlayDialog with a text field, and the file
 * chooser working through a real QFileDialog. Each test starts a coroutine that awaits the dialog
 * and then waits for the dialog to become visible, finding it by object name. It drives the dialog
 * with simulated clicks and keys, then uses runTask to run the coroutine to its end and checks
 * what the await returned. The fixture gives every test a fresh central widget and drains pending
 * events afterwards, so a dialog from one test cannot still be around in the next.
 */
#include "GuiTestSupport.h"
#include "home/presentation/ObjectNames.h"
#include "home/presentation/dialogs/AppDialog.h"
#include "home/presentation/dialogs/FileChooser.h"
#include "home/presentation/dialogs/MessageDialog.h"
#include "home/presentation/widgets/OverlayDialog.h"
#include "support/ScopedEnvironment.h"
#include "support/TaskTestHelpers.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace {

using namespace gui_test;

// What has the focus, for failure messages.
std::string focusedClassName()
{
    // focusWidget() is null when nothing holds the focus, so the fallback text keeps the failure
    // message printable in that case.
    const QWidget *focused = QApplication::focusWidget();
    return focused ? focused->metaObject()->className() : "nothing";
}

// Holds one main window that is shown and exposed before each test; dialogs are looked up as its
// descendants, and the central widget is their parent.
class DialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fixed size gives every test the same geometry, which the corner press at (5, 5) in the
        // dismissal test relies on.
        window.resize(1200, 700);
        window.setCentralWidget(new QWidget);
        window.show();
        // An ASSERT in SetUp stops the test here, before waitForVisible is called on a window that
        // never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override
    {
        // Deleting the central widget also deletes any dialog parented to it; drainEvents then
        // lets the queued deletions and events run before the next test builds its window.
        delete window.centralWidget();
        drainEvents();
    }
    QMainWindow window;
};

TEST_F(DialogsTest, TheErrorDialogShowsItsTitleMessageAndPath)
{
    // Both cases call showErrorDialog on this one instance, which keeps no state between them that
    // the test can see.
    const AppDialog appDialog;
    struct Case
    {
        std::optional<QString> title;
        std::optional<QString> path;
        QString shownTitle;
    };
    // With no title and no path, the dialog falls back to its default title and has no path label
    // at all; with both given, the title is shown as passed and the path label puts a fixed prefix
    // in front of the path.
    const Case cases[] = {
        {std::nullopt, std::nullopt, QStringLiteral("Lỗi")},
        {QStringLiteral("Xóa thất bại"), QStringLiteral("D:\\stack"), QStringLiteral("Xóa thất bại")},
    };
    for (const Case &testCase : cases) {
        bool closed = false;
        // closed is set only after the awaited dialog has returned, so it tells whether the await
        // has ended.
        auto waitForClose = [&]() -> QCoro::Task<> {
            QWidget *parent = window.centralWidget();
            const QString message = QStringLiteral("Không thể xóa");
            if (testCase.title)
                co_await appDialog.showErrorDialog(parent, message, *testCase.title, testCase.path);
            else
                co_await appDialog.showErrorDialog(parent, message);
            closed = true;
        };
        // Calling the lambda starts the coroutine, which runs until it awaits the shown dialog;
        // control then comes back here while the dialog stays open.
        auto task = waitForClose();
        QWidget *dialog = waitForVisible(&window, QLatin1String(ObjectNames::errorDialog));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(labelText(dialog, QLatin1String(ObjectNames::dialogTitle)), testCase.shownTitle);
        EXPECT_EQ(labelText(dialog, QLatin1String(ObjectNames::dialogMessage)), QStringLiteral("Không thể xóa"));
        auto *path = dialog->findChild<QLabel *>(QLatin1String(ObjectNames::dialogPath));
        if (testCase.path) {
            ASSERT_NE(path, nullptr);
            EXPECT_EQ(path->text(), QStringLiteral("Đường dẫn: D:\\stack"));
        } else {
            EXPECT_EQ(path, nullptr);
        }
        // While the dialog is up, the widget beneath is disabled; it is checked again once the
        // dialog has closed.
        EXPECT_FALSE(window.centralWidget()->isEnabled()); // nothing beneath takes input
        EXPECT_FALSE(closed);
        // The OK click ends the dialog, and runTask then drives the coroutine past its await so
        // that closed becomes true.
        clickAsOperator(buttonWithText(dialog, QStringLiteral("OK")));
        test_support::runTask(std::move(task));
        EXPECT_TRUE(closed);
        EXPECT_TRUE(window.centralWidget()->isEnabled());
    }
}

TEST_F(DialogsTest, APressOutsideTheCardClosesOnlyDismissibleDialogs)
{
    // The same one-button dialog is tried once as dismissible and once as not, to check that a
    // press on the shade only matters in the first case.
    for (const bool dismissible : {true, false}) {
        MessageDialogOptions options;
        options.objectName = QStringLiteral("questionDialog");
        options.title = QStringLiteral("Lỗi nghiêm trọng");
        // The button answers 7, and the trailing true makes it the default button, which the Enter
        // key presses in the non-dismissible case.
        options.buttons = {DialogButton{QStringLiteral("OK"), 7, QString(), true}};
        options.dismissible = dismissible;
        std::optional<int> answer;
        auto ask = [&]() -> QCoro::Task<> {
            QWidget *parent = window.centralWidget();
            answer = co_await showMessageDialog(parent, options);
        };
        auto task = ask();
        QWidget *dialog = waitForVisible(&window, QStringLiteral("questionDialog"));
        ASSERT_NE(dialog, nullptr);

        // A press in the window's corner lands on the shade.
        QWidget *shade = window.childAt(QPoint(5, 5));
        ASSERT_NE(shade, nullptr);
        QTest::mouseClick(shade, Qt::LeftButton, {}, shade->mapFrom(&window, QPoint(5, 5)));
        if (dismissible) {
            test_support::runTask(std::move(task));
            // A dismissal answers -1, a value that no button here uses, so a cancel can be told
            // apart from a press.
            EXPECT_EQ(answer, -1);
            continue;
        }
        // The press on the shade did nothing here: the dialog stays open until a button answers
        // it.
        EXPECT_TRUE(dialog->isVisible());
        // Enter presses the default button.
        QTest::keyClick(dialog, Qt::Key_Return);
        test_support::runTask(std::move(task));
        EXPECT_EQ(answer, 7);
    }
}

TEST_F(DialogsTest, ADialogStartsOnItsDefaultButtonAndEnterPressesTheFocusedOne)
{
    window.activateWindow(); // the focus is only followed in the active window
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The focus starts on the default button, Cancel; Enter answers with whichever button has the
    // focus, so after one Tab the answer is 1 even though Cancel is still the default.
    const struct
    {
        Qt::Key key;
        int answer;
    } cases[] = {
        {Qt::Key_Return, 0}, // the default button, where the focus starts
        {Qt::Key_Tab, 1},    // Tab to "Stop", then Enter presses "Stop"
    };
    for (const auto &testCase : cases) {
        MessageDialogOptions options;
        options.objectName = QStringLiteral("stopDialog");
        options.title = QStringLiteral("Confirm stop");
        options.text = QStringLiteral("This will stop the services. Continue?");
        options.buttons = {DialogButton{QStringLiteral("Cancel"), 0, QString(), true},
                           DialogButton{QStringLiteral("Stop"), 1, QStringLiteral("failure"), false}};
        std::optional<int> answer;
        auto ask = [&]() -> QCoro::Task<> {
            QWidget *parent = window.centralWidget();
            answer = co_await showMessageDialog(parent, options);
        };
        auto task = ask();
        QWidget *dialog = waitForVisible(&window, QStringLiteral("stopDialog"));
        ASSERT_NE(dialog, nullptr);
        // The dialog moves the focus to its default button without any click, so the focus widget
        // must already be Cancel.
        auto *focused = qobject_cast<QPushButton *>(QApplication::focusWidget());
        ASSERT_NE(focused, nullptr) << focusedClassName();
        EXPECT_EQ(focused->text(), QStringLiteral("Cancel"));

        // Tab follows the buttons' order in the dialog, moving from Cancel to Stop.
        if (testCase.key == Qt::Key_Tab) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            auto *stop = qobject_cast<QPushButton *>(QApplication::focusWidget());
            ASSERT_NE(stop, nullptr);
            EXPECT_EQ(stop->text(), QStringLiteral("Stop"));
        }
        // The key goes to whatever has the focus, not to the dialog, so the answer comes from the
        // focused button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        test_support::runTask(std::move(task));
        EXPECT_EQ(answer, testCase.answer);
    }
}

TEST_F(DialogsTest, ADialogWithAFieldTakesWhatIsTypedAtOnce)
{
    window.activateWindow(); // the focus is only followed in the active window
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The dialog is built by hand: each widget is added to content() in order, and OK is wired to
    // accept, so exec can end with Accepted.
    auto *dialog = new OverlayDialog(window.centralWidget());
    dialog->setObjectName(QStringLiteral("fieldDialog"));
    auto *heading = new QLabel(QStringLiteral("Add device"), dialog);
    // The heading can be selected with the mouse, yet the check below still expects the first
    // focus to go to the field, not to the label.
    heading->setTextInteractionFlags(Qt::TextSelectableByMouse);
    dialog->content()->addWidget(heading);
    auto *field = new QLineEdit(dialog);
    dialog->content()->addWidget(field);
    auto *ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setDefault(true);
    dialog->content()->addWidget(ok);
    QObject::connect(ok, &QPushButton::clicked, dialog, &OverlayDialog::accept);
    std::optional<int> result;
    // exec returns the dialog's result code, which is kept so it can be checked after the task has
    // ended.
    auto run = [&]() -> QCoro::Task<> { result = co_await OverlayDialog::exec(dialog); };
    auto task = run();

    // The field must already have the focus straight after exec starts, so typing needs no click
    // first.
    EXPECT_EQ(QApplication::focusWidget(), field) << focusedClassName();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("T000.07"));
    EXPECT_EQ(field->text(), QStringLiteral("T000.07"));
    // Enter in the field presses the default button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    test_support::runTask(std::move(task));
    EXPECT_EQ(result, OverlayDialog::Accepted);
}

// The real dialog, not a queued answer: the path typed and confirmed with
// Enter comes back; Escape comes back as nothing.
TEST_F(DialogsTest, TheFileChooserAnswersWithWhatIsChosenInTheRealDialog)
{
    // The temporary folder stands in for the home folder, so the starting folder that the chooser
    // picks can be checked exactly.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString typed = folder.filePath(QStringLiteral("plant_devices.xlsx"));
    // An operator's home with a Documents folder.
    test_support::ScopedEnvironment environment;
    environment.set("HOME", folder.path());
    environment.set("XDG_CONFIG_HOME", folder.filePath(QStringLiteral(".config")));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Documents")));
    FileChooser chooser;
    for (const bool confirmed : {true, false}) {
        // The answer starts as a marker value, so an answer that was never assigned cannot pass
        // for std::nullopt.
        std::optional<QString> answer = QStringLiteral("unanswered");
        auto ask = [&]() -> QCoro::Task<> {
            QWidget *parent = window.centralWidget();
            const QString title = QStringLiteral("Save Kepware template");
            const QString suggestedName = QStringLiteral("kepware_devices_template.xlsx");
            const QString filter = QStringLiteral("Excel workbook (*.xlsx)");
            answer = co_await chooser.chooseFileToSave(parent, title, suggestedName, filter);
        };
        auto task = ask();
        QFileDialog *dialog = nullptr;
        // The chooser is looked up as a child QFileDialog of the window, polled until it is both
        // found and visible.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            dialog = window.findChild<QFileDialog *>();
            return dialog && dialog->isVisible();
        }));
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Save Kepware template"));
        // The suggested name is proposed in Documents, not in the working folder.
        EXPECT_EQ(QDir(dialog->directory()).absolutePath(),
                  QDir(folder.filePath(QStringLiteral("Documents"))).absolutePath());
        // The file name field inside the QFileDialog is found by the object name fileNameEdit; the
        // whole path typed there decides the answer.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(typed);
        // Return accepts the typed path and Escape cancels; the task then ends with the path or
        // with std::nullopt.
        QTest::keyClick(name, confirmed ? Qt::Key_Return : Qt::Key_Escape);
        test_support::runTask(std::move(task));
        EXPECT_EQ(answer, confirmed ? std::optional<QString>(typed) : std::nullopt);
        // Deletion of the answered dialog may be deferred, so events are drained before checking
        // that no QFileDialog child is left.
        drainEvents();
        EXPECT_EQ(window.findChild<QFileDialog *>(), nullptr) << "the dialog is deleted once answered";
    }
}

// A chooser left open when its window, or the chooser itself, goes away ends
// its question as a cancel: the waiting step goes on (and nothing leaks).
TEST_F(DialogsTest, AChooserThatGoesAwayUnansweredAnswersNothing)
{
    // The same temporary home is used here, so the chooser's start folder does not depend on the
    // machine running the test.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    test_support::ScopedEnvironment environment;
    environment.set("HOME", folder.path());
    environment.set("XDG_CONFIG_HOME", folder.filePath(QStringLiteral(".config")));
    FileChooser chooser;
    for (const bool windowGoes : {true, false}) {
        SCOPED_TRACE(windowGoes ? "the window goes" : "the chooser goes");
        // A second window of its own is used, so destroying it cannot take the fixture's window
        // down with it.
        auto other = std::make_unique<QMainWindow>();
        other->setCentralWidget(new QWidget);
        other->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(other.get()));
        std::optional<QString> answer = QStringLiteral("unanswered");
        // answered shows that the coroutine got past its await, whatever the answer was.
        bool answered = false;
        auto ask = [&]() -> QCoro::Task<> {
            QWidget *parent = other->centralWidget();
            const QString title = QStringLiteral("Import devices from file");
            const QString start;
            const QString filter = QStringLiteral("Excel workbook (*.xlsx)");
            answer = co_await chooser.chooseFileToOpen(parent, title, start, filter);
            answered = true;
        };
        auto task = ask();
        QFileDialog *dialog = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            dialog = other->findChild<QFileDialog *>();
            return dialog && dialog->isVisible();
        }));
        // One pass destroys the window that parents the chooser, the other deletes only the
        // chooser; both must end the await.
        if (windowGoes)
            other.reset();
        else
            delete dialog;
        // Waiting on answered, not on runTask, checks that the await resumes by itself once its
        // dialog is gone.
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }));
        EXPECT_EQ(answer, std::nullopt);
    }
}

} // namespace

/*
 * Drives the sign-in screen of a shell through its widgets and checks what the operator sees:
 * messages under empty fields, the user-name length limit, the password eye, the error popup, and
 * the move away from the screen after a good sign-in. Each test first calls openLogin, which
 * builds the shell, routes it to /login and looks up both edits and the button by object name. The
 * helpers message and messageShown read labels by name from the same window. The cubit in the
 * shell's context shows whether a sign-in was tried and how it ended.
 */
#include "ShellTestFixture.h"

#include "GuiTestSupport.h"
#include "ReplacedScreenHold.h"
#include "home/logic/tamso/TamsoCubit.h"
#include "home/presentation/login/LoginObjectNames.h"
#include "home/presentation/shell/Router.h"

#include <QAction>
#include <QLineEdit>

namespace {

using namespace gui_test;

class LoginScreenTest : public ShellTestFixture
{
protected:
    // The route must be navigated before the lookups, since the edits and the button exist only
    // once the /login screen has been built into the window.
    void openLogin()
    {
        createShell();
        shell->router()->navigate(QStringLiteral("/login"));
        userName = window->findChild<QLineEdit *>(QLatin1String(LoginObjectNames::userNameEdit));
        password = window->findChild<QLineEdit *>(QLatin1String(LoginObjectNames::passwordEdit));
        signIn = window->findChild<QPushButton *>(QLatin1String(LoginObjectNames::signInButton));
        ASSERT_TRUE(userName && password && signIn);
    }
    // message returns a label's text even while hidden; messageShown is true only when a visible
    // widget has that name, so it tells whether the operator can see it.
    QString message(const char *name) { return labelText(window.get(), QLatin1String(name)); }
    bool messageShown(const char *name) { return findVisible(window.get(), QLatin1String(name)) != nullptr; }

    // Null until openLogin fills them; every test calls openLogin before using them.
    QLineEdit *userName = nullptr;
    QLineEdit *password = nullptr;
    QPushButton *signIn = nullptr;
};

// A message must not appear before the button is pressed. After one press with both fields empty,
// both messages show and no sign-in starts. Once a user name is typed, only the password message
// remains.
TEST_F(LoginScreenTest, EmptyFieldsAreRefusedOnlyWhenSigningIn)
{
    openLogin();
    EXPECT_FALSE(messageShown(LoginObjectNames::userNameMessage)); // not while nothing was pressed
    clickAsOperator(signIn);
    EXPECT_EQ(message(LoginObjectNames::userNameMessage), QStringLiteral("Tên đăng nhập không được để trống"));
    EXPECT_EQ(message(LoginObjectNames::passwordMessage), QStringLiteral("Mật khẩu không được để trống"));
    // The cubit staying in TamsoInitial proves the screen refused the empty fields itself, without
    // asking for a sign-in.
    EXPECT_TRUE(shell->context().tamsoCubit->is<TamsoInitial>()); // no sign-in was tried

    QTest::keyClicks(userName, QStringLiteral("corvalind"));
    clickAsOperator(signIn);
    EXPECT_FALSE(messageShown(LoginObjectNames::userNameMessage));
    EXPECT_TRUE(messageShown(LoginObjectNames::passwordMessage));
}

// Thirteen letters are typed, "a" to "m"; the edit keeps the first twelve and drops the "m".
TEST_F(LoginScreenTest, TheUserNameTakesTwelveCharactersAtMost)
{
    openLogin();
    QTest::keyClicks(userName, QStringLiteral("abcdefghijklm"));
    EXPECT_EQ(userName->text(), QStringLiteral("abcdefghijkl"));
}

// The eye is a QAction owned by the password edit. Each trigger flips the echo mode: Password,
// then Normal, then Password again.
TEST_F(LoginScreenTest, TheEyeShowsAndHidesThePassword)
{
    openLogin();
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    QAction *eye = password->findChild<QAction *>(QLatin1String(LoginObjectNames::showPasswordAction));
    ASSERT_NE(eye, nullptr);
    eye->trigger();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    eye->trigger();
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
}

TEST_F(LoginScreenTest, AWrongPasswordOpensThePopupAndKeepsTheTexts)
{
    openLogin();
    QTest::keyClicks(userName, QStringLiteral("corvalind"));
    QTest::keyClicks(password, QStringLiteral("wrong"));
    // Return in the password field submits the form just as the button does.
    QTest::keyClick(password, Qt::Key_Return);

    QWidget *popup = waitForVisible(window.get(), QLatin1String(LoginObjectNames::errorPopup));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(labelText(popup, QLatin1String(LoginObjectNames::errorPopupMessage)),
              QStringLiteral("Tên đăng nhập hoặc mật khẩu không hợp lệ"));
    // The popup sits at the bottom of the window.
    EXPECT_GT(popup->mapTo(window.get(), QPoint(0, 0)).y(), window->height() / 2);
    // After OK, the test waits for the popup to go, then drains queued events, so any screen
    // rebuild has finished before the fields are read.
    clickAsOperator(buttonWithText(popup, QStringLiteral("OK")));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !findVisible(window.get(), QLatin1String(LoginObjectNames::errorPopup)); }));
    // What the operator sees now, once everything queued has run.
    drainEvents();
    // The edits are looked up again among visible widgets instead of reusing the stored pointers,
    // so the check covers whatever screen is shown now.
    auto *shownUserName = findVisible<QLineEdit>(window.get(), QLatin1String(LoginObjectNames::userNameEdit));
    auto *shownPassword = findVisible<QLineEdit>(window.get(), QLatin1String(LoginObjectNames::passwordEdit));
    ASSERT_TRUE(shownUserName && shownPassword);
    EXPECT_EQ(shownUserName->text(), QStringLiteral("corvalind"));
    EXPECT_EQ(shownPassword->text(), QStringLiteral("wrong"));
}

// The old screen is held alive, hidden, after the router replaces it. When the failure arrives,
// that screen must not open its popup over the fresh screen.
TEST_F(LoginScreenTest, ASignInThatFailsAfterTheScreenWasReplacedShowsNothing)
{
    openLogin();
    TamsoCubit *cubit = shell->context().tamsoCubit;
    ReplacedScreenHold hold(shell->router()->currentScreen());
    // Replaced as soon as the sign-in starts; its failure comes afterwards.
    QObject::connect(cubit, &StateHolderBase::stateChanged, window.get(), [&] {
        if (cubit->is<ShowLoading>())
            shell->router()->navigate(QStringLiteral("/loading"));
    });
    QTest::keyClicks(userName, QStringLiteral("corvalind"));
    QTest::keyClicks(password, QStringLiteral("wrong"));
    clickAsOperator(signIn);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cubit->is<LoginFailed>(); }));
    drainEvents();
    // The shell brings a fresh sign-in screen, which did not see the failure.
    EXPECT_NE(shell->router()->currentScreen(), hold.screen());
    EXPECT_EQ(findVisible(window.get(), QLatin1String(LoginObjectNames::errorPopup)), nullptr);
}

// With the right account, the test waits until the route is no longer /login. The cubit then
// reports LoginSuccess, and the typed name is stored as the user id in appInfor.
TEST_F(LoginScreenTest, TheRightAccountSignsInAndTheShellMovesOn)
{
    openLogin();
    QTest::keyClicks(userName, QStringLiteral("corvalind"));
    QTest::keyClicks(password, QStringLiteral("corvalind"));
    clickAsOperator(signIn);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->router()->currentRoute() != QLatin1String("/login"); }));
    EXPECT_TRUE(shell->context().tamsoCubit->is<LoginSuccess>());
    EXPECT_EQ(appInfor.userInfor->userId, QStringLiteral("corvalind"));
}

} // namespace

/*
 * Builds the sign-in form inside a scroll area: labels marked as required, a user name edit capped
 * at kMaximumUserNameLength, a password edit whose eye action toggles the echo mode, and a sign-in
 * button that hosts a spinner. The button or Enter in either field runs signIn, which flags empty
 * fields and otherwise passes the credentials to the tamso cubit. The screen follows the cubit's
 * stateChanged: render swaps the button text for the spinner during ShowLoading, and a LoginFailed
 * state opens a popup with its message. Without a cubit there is no connection, no spinner and no
 * login call.
 */
#include "home/presentation/login/LoginScreen.h"

#include "home/logic/tamso/TamsoCubit.h"
#include "home/presentation/login/LoginObjectNames.h"
#include "home/presentation/widgets/InitialFocus.h"
#include "home/presentation/widgets/OverlayDialog.h"
#include "home/presentation/widgets/Spinner.h"
#include "home/presentation/widgets/StillShown.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// "Label *" with the star in red.
QLabel *requiredLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("loginFieldLabel"));
    label->setTextFormat(Qt::RichText);
    // Escapes the caller's text, so characters such as "<" show literally; only the star span is
    // HTML.
    label->setText(text.toHtmlEscaped() + QStringLiteral("<span style=\"color:#D32F2F\"> *</span>"));
    return label;
}

QLabel *fieldMessage(const char *objectName, QWidget *parent)
{
    auto *message = new QLabel(parent);
    message->setObjectName(QLatin1String(objectName));
    // The "tone" property lets the style sheet colour the message. It stays hidden until
    // showFieldMessage gives it text.
    message->setProperty("tone", QStringLiteral("failure"));
    message->hide();
    return message;
}

} // namespace

LoginScreen::LoginScreen(ScreenContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
{
    setObjectName(QLatin1String(LoginObjectNames::screen));

    // Created without a parent; it joins centring through the layout, and centring passes to the
    // scroll area by setWidget.
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("loginForm"));
    form->setMaximumWidth(460);
    auto *layout = new QVBoxLayout(form);
    layout->setSpacing(8);

    QLabel *userNameLabel = requiredLabel(QStringLiteral("Tên đăng nhập"), form);
    layout->addWidget(userNameLabel);
    m_userName = new QLineEdit(form);
    m_userName->setObjectName(QLatin1String(LoginObjectNames::userNameEdit));
    m_userName->setAccessibleName(QStringLiteral("Tên đăng nhập"));
    m_userName->setMaxLength(kMaximumUserNameLength);
    userNameLabel->setBuddy(m_userName);
    layout->addWidget(m_userName);
    m_userNameMessage = fieldMessage(LoginObjectNames::userNameMessage, form);
    layout->addWidget(m_userNameMessage);
    layout->addSpacing(12);

    QLabel *passwordLabel = requiredLabel(QStringLiteral("Mật khẩu"), form);
    layout->addWidget(passwordLabel);
    m_password = new QLineEdit(form);
    m_password->setObjectName(QLatin1String(LoginObjectNames::passwordEdit));
    m_password->setAccessibleName(QStringLiteral("Mật khẩu"));
    m_password->setEchoMode(QLineEdit::Password);
    passwordLabel->setBuddy(m_password);
    // The action sits inside the edit's trailing edge; its text also serves as its tooltip and
    // spoken label.
    m_showPassword = m_password->addAction(QIcon(QStringLiteral(":/ui/icons/eye.svg")), QLineEdit::TrailingPosition);
    m_showPassword->setObjectName(QLatin1String(LoginObjectNames::showPasswordAction));
    m_showPassword->setText(QStringLiteral("Show password"));
    connect(m_showPassword, &QAction::triggered, this, &LoginScreen::toggleObscured);
    layout->addWidget(m_password);
    m_passwordMessage = fieldMessage(LoginObjectNames::passwordMessage, form);
    layout->addWidget(m_passwordMessage);
    layout->addSpacing(24);

    // The button shows a spinner while a sign-in runs, and stays usable.
    m_signIn = new QPushButton(form);
    m_signIn->setObjectName(QLatin1String(LoginObjectNames::signInButton));
    m_signIn->setAccessibleName(QStringLiteral("Đăng nhập"));
    m_signIn->setMinimumHeight(48);
    // A layout on the button itself centres the spinner over it; render clears the text while
    // loading, so the two never overlap.
    auto *buttonLayout = new QHBoxLayout(m_signIn);
    m_spinner = new Spinner(20, Qt::white, 2.0, m_signIn);
    m_spinner->setObjectName(QLatin1String(LoginObjectNames::signInSpinner));
    buttonLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    connect(m_signIn, &QPushButton::clicked, this, &LoginScreen::signIn);
    connect(m_userName, &QLineEdit::returnPressed, this, &LoginScreen::signIn);
    connect(m_password, &QLineEdit::returnPressed, this, &LoginScreen::signIn);
    layout->addWidget(m_signIn);
    layout->addStretch();

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("loginScroll"));
    // Lets the centring widget resize with the viewport, so the form centres instead of keeping
    // its hint size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // No Tab stop of its own: it would show no focus, and Tab brings into view
    // whatever field it reaches.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *centring = new QWidget;
    auto *centringLayout = new QHBoxLayout(centring);
    centringLayout->setContentsMargins(24, 48, 24, 24);
    centringLayout->addWidget(form);
    scroll->setWidget(centring);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    // Renders before connecting, so a sign-in already under way shows its spinner from the first
    // frame.
    render();
    if (m_context.tamsoCubit)
        connect(m_context.tamsoCubit, &StateHolderBase::stateChanged, this, &LoginScreen::onStateChanged);
    setInitialFocus(this, m_userName);
}

void LoginScreen::showFieldMessage(QLineEdit *field, QLabel *message, const QString &text)
{
    message->setText(text);
    message->setVisible(!text.isEmpty());
    field->setProperty("invalid", !text.isEmpty());
    // Qt does not re-evaluate property selectors by itself, so unpolish and polish make the new
    // "invalid" value restyle the field.
    field->style()->unpolish(field);
    field->style()->polish(field);
}

void LoginScreen::signIn()
{
    // Checked on this press only, not while typing.
    const QString userName = m_userName->text();
    const QString password = m_password->text();
    // Both messages are set on every press, so a field filled since the last press loses its
    // message. For example, an empty user name and a filled password show only the user name
    // message.
    showFieldMessage(m_userName, m_userNameMessage,
                     userName.isEmpty() ? QStringLiteral("Tên đăng nhập không được để trống") : QString());
    showFieldMessage(m_password, m_passwordMessage,
                     password.isEmpty() ? QStringLiteral("Mật khẩu không được để trống") : QString());
    // With no cubit, a press only checks the fields.
    if (userName.isEmpty() || password.isEmpty() || !m_context.tamsoCubit)
        return;
    // Exactly as typed: no trimming.
    m_context.tamsoCubit->login(userName, password);
}

void LoginScreen::toggleObscured()
{
    // Reads the current mode instead of keeping a flag, so the icon and text always follow what
    // the edit actually shows.
    const bool hidden = m_password->echoMode() == QLineEdit::Password;
    m_password->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
    // An open eye while the password is hidden, a crossed-out one while shown.
    m_showPassword->setIcon(
        QIcon(hidden ? QStringLiteral(":/ui/icons/eye_off.svg") : QStringLiteral(":/ui/icons/eye.svg")));
    m_showPassword->setText(hidden ? QStringLiteral("Hide password") : QStringLiteral("Show password"));
}

void LoginScreen::render()
{
    // Loading holds only while the cubit is in ShowLoading; any other state brings the label back.
    const bool loading = m_context.tamsoCubit && m_context.tamsoCubit->is<ShowLoading>();
    m_signIn->setText(loading ? QString() : QStringLiteral("Đăng nhập"));
    m_spinner->setVisible(loading);
}

void LoginScreen::onStateChanged()
{
    // Leaves at once unless the screen is still shown, so a screen left behind ignores state
    // changes.
    if (!isStillShown(QPointer<LoginScreen>(this)))
        return;
    render();
    // Each state change that lands on LoginFailed opens a new popup; other states open none.
    if (const auto *failed = std::get_if<LoginFailed>(&m_context.tamsoCubit->state()))
        showLoginErrorDialog(failed->message);
}

void LoginScreen::showLoginErrorDialog(const QString &message)
{
    // Parented to the screen, so it goes with it; a press on the shade or on OK closes it.
    auto *popup = new OverlayDialog(this);
    popup->setObjectName(QLatin1String(LoginObjectNames::errorPopup));
    popup->setAccessibleName(message);
    popup->placeAtBottom();
    popup->setDismissOnShadePress(true);
    popup->setFixedWidth(420);
    popup->setMaximumHeight(180);
    auto *text = new QLabel(message, popup);
    text->setObjectName(QLatin1String(LoginObjectNames::errorPopupMessage));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    popup->content()->addWidget(text);
    auto *ok = new QPushButton(QStringLiteral("OK"), popup);
    ok->setObjectName(QStringLiteral("loginErrorPopupOkButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, popup, &OverlayDialog::accept);
    popup->content()->addWidget(ok, 0, Qt::AlignHCenter);
    popup->open();
}

#pragma once

#include "home/presentation/shell/ScreenContext.h"

#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class Spinner;

// "/login": the operator signs in to the control panel with the local
// account. Only empty fields are refused here; the application state holder
// judges the credentials, and a refusal opens a popup with its message.
class LoginScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LoginScreen(ScreenContext context, QWidget *parent = nullptr);

    static constexpr int kMaximumUserNameLength = 12;

private:
    void signIn();
    void toggleObscured();
    void render();
    void onStateChanged();
    void showFieldMessage(QLineEdit *field, QLabel *message, const QString &text);
    void showLoginErrorDialog(const QString &message);

    ScreenContext m_context;
    QLineEdit *m_userName;
    QLabel *m_userNameMessage;
    QLineEdit *m_password;
    QLabel *m_passwordMessage;
    QAction *m_showPassword;
    QPushButton *m_signIn;
    Spinner *m_spinner;
};

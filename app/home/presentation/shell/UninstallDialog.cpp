/*
 * Builds a new overlay dialog on each call, fills it with the warning, a password field and two
 * buttons, and then awaits its close. Cancel rejects the dialog. Confirm checks the password in
 * its click handler and, only on a match, accepts and runs the callback, so a wrong entry leaves
 * the dialog open for another try.
 */
#include "home/presentation/shell/UninstallDialog.h"

#include "home/presentation/ObjectNames.h"
#include "home/presentation/widgets/NoticeBar.h"
#include "home/presentation/widgets/OverlayDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

QCoro::Task<> showUninstallDialog(QWidget *context, QString expectedPassword, NoticeBar *noticeBar,
                                  std::function<void()> onConfirmed)
{
    auto *dialog = new OverlayDialog(context);
    dialog->setObjectName(QLatin1String(ObjectNames::uninstallDialog));
    dialog->setAccessibleName(QStringLiteral("Cảnh báo"));
    dialog->setFixedWidth(460);

    auto *title = new QLabel(QStringLiteral("⚠️ Cảnh báo"), dialog);
    title->setObjectName(QLatin1String(ObjectNames::dialogTitle));
    dialog->content()->addWidget(title);

    auto *warning = new QLabel(QStringLiteral("Bạn sắp gỡ cài đặt tất cả các dịch vụ Tamso Dozi. Hành động này sẽ:\n\n"
                                              "• Xóa tất cả dữ liệu\n• Dừng tất cả dịch vụ\n• Gỡ cài đặt hoàn toàn\n\n"
                                              "Hành động này KHÔNG THỂ HOÀN TÁC!"),
                               dialog);
    warning->setObjectName(QStringLiteral("uninstallWarning"));
    warning->setWordWrap(true);
    dialog->content()->addWidget(warning);

    auto *label = new QLabel(QStringLiteral("Nhập mật khẩu để xác nhận:"), dialog);
    dialog->content()->addWidget(label);
    auto *password = new QLineEdit(dialog);
    password->setObjectName(QLatin1String(ObjectNames::uninstallPasswordEdit));
    password->setEchoMode(QLineEdit::Password);
    password->setPlaceholderText(QStringLiteral("Nhập mật khẩu"));
    password->setAccessibleName(QStringLiteral("Nhập mật khẩu để xác nhận"));
    label->setBuddy(password);
    dialog->content()->addWidget(password);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Hủy"), dialog);
    cancel->setObjectName(QLatin1String(ObjectNames::uninstallCancelButton));
    auto *confirm = new QPushButton(QStringLiteral("Gỡ cài đặt"), dialog);
    confirm->setObjectName(QLatin1String(ObjectNames::uninstallConfirmButton));
    confirm->setProperty("tone", QStringLiteral("failure"));
    confirm->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    dialog->content()->addLayout(buttons);

    QObject::connect(cancel, &QPushButton::clicked, dialog, &OverlayDialog::reject);
    // The notice bar is held through a QPointer, so a bar destroyed while the dialog is open is
    // skipped rather than used.
    const QPointer<NoticeBar> notices(noticeBar);
    // Everything is captured by value: the field and dialog pointers, the expected password and a
    // copy of the callback. The connection's context is the dialog, so the handler is disconnected
    // when the dialog is destroyed.
    QObject::connect(confirm, &QPushButton::clicked, dialog, [=] {
        // Beyond trimming, the comparison is exact and case-sensitive, so "  secret " matches
        // "secret" but "Secret" does not. If expectedPassword itself has surrounding spaces, no
        // typed text can match it.
        if (password->text().trimmed() != expectedPassword) {
            if (notices)
                notices->showNotice(QStringLiteral("Mật khẩu không đúng!"), NoticeBar::Kind::Failure);
            return;
        }
        // The dialog is accepted before onConfirmed runs, so whatever the callback starts begins
        // with the dialog already closing.
        dialog->accept();
        if (onConfirmed)
            onConfirmed();
    });

    // Completes on either way out, cancel or a matching confirm. The dialog's result is not read.
    co_await OverlayDialog::exec(dialog);
}

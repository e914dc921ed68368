#include "home/presentation/widgets/LogWidget.h"

#include "common/AppLog.h"
#include "home/presentation/ObjectNames.h"
#include "home/presentation/widgets/OverlayDialog.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kMargin = 40;
constexpr int kMaximumLines = 500;

QCoro::Task<> showSnapshot(QWidget *context, QString snapshot)
{
    auto *panel = new OverlayDialog(context);
    panel->setObjectName(QLatin1String(ObjectNames::logPanel));
    panel->setAccessibleName(QStringLiteral("Applog"));
    panel->setDismissOnShadePress(true);
    const QSize window = context->window()->size();
    panel->setFixedSize(window.width() - 2 * kMargin, window.height() - 2 * kMargin);

    auto *heading = new QLabel(QStringLiteral("Applog"), panel);
    heading->setObjectName(QLatin1String(ObjectNames::dialogTitle));
    panel->content()->addWidget(heading);

    auto *text = new QPlainTextEdit(panel);
    text->setObjectName(QLatin1String(ObjectNames::logText));
    text->setAccessibleName(QStringLiteral("Applog"));
    text->setPlainText(snapshot);
    // Tab leaves the text for the button, as everywhere else.
    text->setTabChangesFocus(true);
    QFont small = text->font();
    small.setPixelSize(10);
    text->setFont(small);
    text->setMaximumHeight(QFontMetrics(small).lineSpacing() * kMaximumLines);
    panel->content()->addWidget(text, 1);

    auto *done = new QPushButton(QStringLiteral("Hoàn thành"), panel);
    done->setObjectName(QLatin1String(ObjectNames::logDoneButton));
    done->setProperty("tone", QStringLiteral("primary"));
    QObject::connect(done, &QPushButton::clicked, panel, &OverlayDialog::accept);
    panel->content()->addWidget(done);

    co_await OverlayDialog::exec(panel);
}

} // namespace

QCoro::Task<> LogWidget::show(QWidget *context, const AppLog &appLog)
{
    // A snapshot: lines appended while the panel is open show at the next opening.
    return showSnapshot(context, appLog.logs().join(QString()));
}

/*
 * Implements the log panel as a LogPanel overlay dialog sized to the window minus a margin on each
 * side. On construction it takes a snapshot of the log source and shows it with per-line times.
 * Each edit in the search field restarts a single-shot timer. When the timer fires, search runs
 * against the whole source and replaces the text with the matches, or restores the snapshot if the
 * field is empty. "Save log…" asks the file chooser for a path, writes the whole source there and
 * reports the outcome in the match-count label.
 */
#include "home/presentation/widgets/LogWidget.h"

#include "common/AppException.h"
#include "common/AppLog.h"
#include "home/logic/log/OperationLogView.h"
#include "home/presentation/ObjectNames.h"
#include "home/presentation/dialogs/FileChooser.h"
#include "home/presentation/widgets/OverlayDialog.h"
#include "home/presentation/widgets/TimedLogText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kMargin = 40;
// Caps the text box's height at this many lines of the small font; it does not limit how many
// lines the box holds.
constexpr int kMaximumLines = 500;
// Typing pauses this long before a search runs, so one search runs per word
// rather than per key.
constexpr int kSearchPauseMs = 200;

// The panel's box, field and buttons, and what it searches and saves.
class LogPanel : public OverlayDialog
{
public:
    // The snapshot is taken once, from the source's lines and arrival times, and does not follow
    // later log writes.
    LogPanel(QWidget *context, OperationLogSource source, FileChooser *fileChooser)
        : OverlayDialog(context)
        , m_source(std::move(source))
        , m_snapshot(OperationLogSnapshot::of(m_source.lines, m_source.arrivals))
        , m_fileChooser(fileChooser)
    {
        setObjectName(QLatin1String(ObjectNames::logPanel));
        setAccessibleName(QStringLiteral("Applog"));
        setDismissOnShadePress(true);
        // The size is taken once from the window at opening. For example, a 1280x800 window gives
        // a 1200x720 panel.
        const QSize window = context->window()->size();
        setFixedSize(window.width() - 2 * kMargin, window.height() - 2 * kMargin);

        auto *heading = new QLabel(QStringLiteral("Applog"), this);
        heading->setObjectName(QLatin1String(ObjectNames::dialogTitle));
        content()->addWidget(heading);
        content()->addLayout(buildTools());

        m_text = new TimedLogText(this);
        m_text->setObjectName(QLatin1String(ObjectNames::logText));
        m_text->setAccessibleName(QStringLiteral("Applog"));
        // Tab leaves the text for the button, as everywhere else.
        m_text->setTabChangesFocus(true);
        QFont small = m_text->font();
        small.setPixelSize(10);
        m_text->setFont(small);
        showSnapshot();
        // With a line spacing of 12 px, for example, the cap is 12 × 500 = 6000 px.
        m_text->setMaximumHeight(QFontMetrics(small).lineSpacing() * kMaximumLines);
        content()->addWidget(m_text, 1);

        auto *done = new QPushButton(QStringLiteral("Hoàn thành"), this);
        done->setObjectName(QLatin1String(ObjectNames::logDoneButton));
        done->setProperty("tone", QStringLiteral("primary"));
        connect(done, &QPushButton::clicked, this, &OverlayDialog::accept);
        content()->addWidget(done);

        // Single-shot and restarted on every edit, so only the last edit within the pause leads to
        // a search.
        m_searchPause.setSingleShot(true);
        m_searchPause.setInterval(kSearchPauseMs);
        connect(&m_searchPause, &QTimer::timeout, this, [this] { search(); });
    }

private:
    QHBoxLayout *buildTools()
    {
        auto *tools = new QHBoxLayout;
        m_search = new QLineEdit(this);
        m_search->setObjectName(QLatin1String(ObjectNames::logSearchField));
        m_search->setPlaceholderText(QStringLiteral("Search the log"));
        m_search->setAccessibleName(QStringLiteral("Search the log"));
        m_search->setClearButtonEnabled(true);
        // start() on a running timer restarts it, and that restart is what spaces out the searches
        // while typing.
        connect(m_search, &QLineEdit::textChanged, this, [this] { m_searchPause.start(); });
        tools->addWidget(m_search, 1);

        m_count = new QLabel(this);
        m_count->setObjectName(QLatin1String(ObjectNames::logMatchCount));
        tools->addWidget(m_count);

        auto *save = new QPushButton(QStringLiteral("Save log…"), this);
        save->setObjectName(QLatin1String(ObjectNames::logSaveButton));
        connect(save, &QPushButton::clicked, this, [this] { saveLog(); });
        tools->addWidget(save);

        auto *copy = new QPushButton(QStringLiteral("Copy"), this);
        copy->setObjectName(QLatin1String(ObjectNames::logCopyButton));
        // Copies what the box shows at that moment, either the snapshot or the matches, including
        // any edits made in the box.
        connect(copy, &QPushButton::clicked, this,
                [this] { QGuiApplication::clipboard()->setText(m_text->toPlainText()); });
        tools->addWidget(copy);
        return tools;
    }

    QCoro::Task<> search()
    {
        const QPointer<LogPanel> self(this);
        const QString needle = m_search->text();
        // An empty field clears the count and returns to the snapshot without running a search.
        if (needle.isEmpty()) {
            m_count->clear();
            showSnapshot();
            co_return;
        }
        QCoro::Task<OperationLogMatches> searching = searchOperationLog(m_source, needle);
        const OperationLogMatches matches = co_await std::move(searching);
        // A later search (or none) replaced this one while it ran.
        if (!self || self->m_search->text() != needle)
            co_return;
        // For example, a count of 1 gives "1 match", and 0 or 3 give "0 matches" or "3 matches".
        m_count->setText(matches.count == 1 ? QStringLiteral("1 match")
                                            : QStringLiteral("%1 matches").arg(matches.count));
        // Each match carries the time it was written in its own text.
        m_text->setPlainText(matches.text);
        // The per-line times are cleared because the match lines do not correspond to the
        // snapshot's times.
        m_text->setLineTimes({});
    }

    void showSnapshot()
    {
        m_text->setPlainText(m_snapshot.text);
        m_text->setLineTimes(m_snapshot.lineTimes);
    }

    QCoro::Task<> saveLog()
    {
        const QPointer<LogPanel> self(this);
        // The suggested path is in the user's documents folder; the chooser may return a different
        // path or none.
        const QString suggested = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                                  QStringLiteral("/tamso_dozi_operations.txt");
        QCoro::Task<std::optional<QString>> asking = m_fileChooser->chooseFileToSave(
            this, QStringLiteral("Save log"), suggested, QStringLiteral("Text files (*.txt *.log)"));
        const std::optional<QString> path = co_await std::move(asking);
        // A cancelled choice (no value) or an empty path saves nothing and leaves the label
        // unchanged.
        if (!self || !path || path->isEmpty())
            co_return;
        QString failure;
        // A std::exception from the write is turned into text for the label, so a failed save does
        // not end this coroutine with an exception.
        try {
            QCoro::Task<> saving = saveOperationLog(m_source, *path);
            co_await std::move(saving);
        } catch (const std::exception &error) {
            failure = exceptionText(error);
        }
        if (!self)
            co_return;
        // The count label doubles as the status line for the save, and the next search result
        // replaces it.
        m_count->setText(failure.isNull() ? QStringLiteral("Saved %1").arg(*path) : failure);
    }

    OperationLogSource m_source;
    OperationLogSnapshot m_snapshot;
    FileChooser *m_fileChooser;
    QLineEdit *m_search = nullptr;
    QLabel *m_count = nullptr;
    TimedLogText *m_text = nullptr;
    QTimer m_searchPause;
};

} // namespace

QCoro::Task<> LogWidget::show(QWidget *context, const AppLog &appLog, FileChooser *fileChooser)
{
    // A snapshot: lines appended while the panel is open show at the next opening.
    auto *panel = new LogPanel(context, OperationLogSource::of(appLog), fileChooser);
    // The panel is a child of its cover, and done() deletes that cover; show only waits for the
    // end and discards the result.
    QCoro::Task<int> shown = OverlayDialog::exec(panel);
    co_await std::move(shown);
}

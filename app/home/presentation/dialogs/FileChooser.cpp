#include "home/presentation/dialogs/FileChooser.h"

#include "home/presentation/widgets/DialogEnd.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>

namespace {

// A dialog given no folder opens in the operator's Documents folder (or home
// folder, when there is none) rather than the program's working folder, which
// for a program started at logon is a system folder; a suggested bare file
// name is proposed there.
QString startingPlace(const QString &start)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    if (start.isEmpty())
        return folder;
    return QDir::isRelativePath(start) ? QDir(folder).filePath(start) : start;
}

} // namespace

QCoro::Task<std::optional<QString>> FileChooser::chooseFolder(QWidget *context, QString title, QString startFolder)
{
    return answer(context, Kind::Folder, std::move(title), std::move(startFolder), QString());
}

QCoro::Task<std::optional<QString>> FileChooser::chooseFileToOpen(QWidget *context, QString title, QString startFolder,
                                                                  QString filter)
{
    return answer(context, Kind::Open, std::move(title), std::move(startFolder), std::move(filter));
}

QCoro::Task<std::optional<QString>> FileChooser::chooseFileToSave(QWidget *context, QString title,
                                                                  QString suggestedPath, QString filter)
{
    return answer(context, Kind::Save, std::move(title), std::move(suggestedPath), std::move(filter));
}

QCoro::Task<std::optional<QString>> FileChooser::answer(QWidget *context, Kind kind, QString title, QString start,
                                                        QString filter)
{
    static const char *const kindNames[] = {"folder", "open", "save"};
    m_questions << QStringLiteral("%1: %2").arg(QLatin1String(kindNames[static_cast<int>(kind)]), title);
    if (!m_answers.empty()) {
        std::optional<QString> queued = std::move(m_answers.front());
        m_answers.pop_front();
        co_return queued;
    }
    // The chooser is program-wide and outlives every question.
    const std::optional<QString> chosen = co_await ask(context, kind, title, start, filter);
    co_return chosen;
}

QCoro::Task<std::optional<QString>> FileChooser::ask(QWidget *context, Kind kind, QString title, QString start,
                                                     QString filter)
{
    // A window-modal dialog, awaited without a nested event loop. It is deleted
    // here, after its answer was read: deleting it on close could take it away
    // before this coroutine resumes, and a chosen file would read as a cancel.
    // It goes with its window if the window goes first.
    QPointer<QFileDialog> dialog =
        new QFileDialog(context ? context->window() : nullptr, title, startingPlace(start), filter);
    switch (kind) {
    case Kind::Folder:
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        break;
    case Kind::Open:
        dialog->setFileMode(QFileDialog::ExistingFile);
        break;
    case Kind::Save:
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        break;
    }
    // It may also go unanswered, with its window: the wait ends as a cancel.
    DialogEnd end;
    const std::function<void(int)> finish = end.finisher();
    QObject::connect(dialog, &QFileDialog::finished, finish);
    QObject::connect(dialog, &QObject::destroyed, [finish] { finish(QDialog::Rejected); });
    dialog->open();
    const int result = co_await end;
    if (!dialog)
        co_return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    dialog->deleteLater();
    if (result != QDialog::Accepted || chosen.isEmpty())
        co_return std::nullopt;
    co_return chosen.constFirst();
}

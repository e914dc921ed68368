#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>

class QWidget;

// The system's folder chooser and open and save dialogs. Screens ask through
// this seam so that tests can answer in advance: a queued answer is taken by
// the next question of any kind instead of showing a dialog.
class FileChooser
{
public:
    virtual ~FileChooser() = default;

    // Nothing when the operator cancels.
    QCoro::Task<std::optional<QString>> chooseFolder(QWidget *context, QString title, QString startFolder);
    QCoro::Task<std::optional<QString>> chooseFileToOpen(QWidget *context, QString title, QString startFolder,
                                                         QString filter);
    QCoro::Task<std::optional<QString>> chooseFileToSave(QWidget *context, QString title, QString suggestedPath,
                                                         QString filter);

    // Tests: the next questions are answered with these, in order (nothing = cancel).
    void queueAnswer(std::optional<QString> answer) { m_answers.push_back(std::move(answer)); }
    int pendingAnswers() const { return static_cast<int>(m_answers.size()); }
    // Each question asked, as "folder|open|save: {title}".
    const QStringList &questions() const { return m_questions; }

protected:
    enum class Kind { Folder, Open, Save };
    // The real dialogs; the default uses QFileDialog.
    virtual QCoro::Task<std::optional<QString>> ask(QWidget *context, Kind kind, QString title, QString start,
                                                    QString filter);

private:
    QCoro::Task<std::optional<QString>> answer(QWidget *context, Kind kind, QString title, QString start,
                                               QString filter);

    std::deque<std::optional<QString>> m_answers;
    QStringList m_questions;
};

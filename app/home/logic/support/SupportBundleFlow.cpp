/*
 * Drives one support bundle from start to saved file: run() refuses a second bundle while one is
 * in progress and appends the outcome line to the application log, while steps() gathers the
 * contents, asks the questions object to confirm them and to choose a file, then writes the zip on
 * a background thread. After every suspension the flow checks through a QPointer that this object
 * still exists, and before each question that the questions object is still asking, so a closed
 * window ends the flow with no outcome.
 */
#include "home/logic/support/SupportBundleFlow.h"

#include "common/AppLog.h"
#include "common/BackgroundWork.h"
#include "home/logic/support/SupportBundle.h"
#include "home/logic/support/SupportBundleQuestions.h"

#include <QDateTime>
#include <QDir>
#include <QPointer>

#include <stdexcept>

namespace {

const QString kTitle = QStringLiteral("Save support bundle");

QString suggestedName()
{
    // Local time to the second, so two bundles started within the same second get the same
    // suggested name.
    return QStringLiteral("tamso_dozi_support_%1.zip")
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")));
}

// Writes the zip; the failure text when it could not.
std::optional<QString> writeBundle(const QString &path, const QList<ZipFileEntry> &files)
{
    // writeZipFile reports failure by throwing; here the text becomes a value, so the background
    // task returns normally whether or not the write worked.
    try {
        writeZipFile(path, files);
        return std::nullopt;
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    }
}

} // namespace

SupportBundleFlow::SupportBundleFlow(AppBindings bindings, SupportBundleQuestions *questions, QObject *parent)
    : QObject(parent)
    , m_bindings(bindings)
    , m_questions(questions)
{}

QCoro::Task<std::optional<SupportBundleOutcome>> SupportBundleFlow::run()
{
    if (m_running)
        co_return std::nullopt;
    const QPointer<SupportBundleFlow> self(this);
    m_running = true;
    QCoro::Task<std::optional<SupportBundleOutcome>> running = steps();
    std::optional<SupportBundleOutcome> outcome = co_await std::move(running);
    // If this object was destroyed meanwhile, none of its members is touched again, not even
    // m_running.
    if (!self)
        co_return std::nullopt;
    m_running = false;
    if (outcome && m_bindings.appLog)
        m_bindings.appLog->append(outcome->text + QLatin1Char('\n'));
    co_return outcome;
}

QCoro::Task<std::optional<SupportBundleOutcome>> SupportBundleFlow::steps()
{
    const QPointer<SupportBundleFlow> self(this);
    SupportBundleQuestions *questions = m_questions;
    QCoro::Task<SupportBundleContents> gathering = gatherSupportBundle(m_bindings);
    const SupportBundleContents contents = co_await std::move(gathering);
    if (!self || !questions->isStillAsking())
        co_return std::nullopt;

    QCoro::Task<bool> confirming = questions->confirmContents(contents.descriptions, contents.tooShortToSearch);
    const bool confirmed = co_await std::move(confirming);
    if (!self || !confirmed || !questions->isStillAsking())
        co_return std::nullopt;

    QCoro::Task<std::optional<QString>> choosing =
        questions->chooseFileToSave(kTitle, suggestedName(), QStringLiteral("Zip archive (*.zip)"));
    const std::optional<QString> chosen = co_await std::move(choosing);
    if (!self || !chosen || chosen->isEmpty())
        co_return std::nullopt;

    // The file the operator chose is written even when they went on meanwhile.
    QString path = *chosen;
    // For example "bundle" becomes "bundle.zip", while "bundle.ZIP" is kept as it is.
    if (!path.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive))
        path += QStringLiteral(".zip");
    QCoro::Task<std::optional<QString>> writing =
        runInBackground([path, files = contents.files] { return writeBundle(path, files); });
    const std::optional<QString> failure = co_await std::move(writing);
    if (!self)
        co_return std::nullopt;
    if (failure)
        co_return SupportBundleOutcome{false, QStringLiteral("Cannot write the support bundle: ") + *failure};
    co_return SupportBundleOutcome{true, QStringLiteral("Support bundle saved: ") + QDir::toNativeSeparators(path)};
}

#pragma once

#include "bindings/AppBindings.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

#include <optional>

class SupportBundleQuestions;

// How writing a support bundle ended, for a notice.
struct SupportBundleOutcome
{
    bool saved = false;
    QString text;
    bool operator==(const SupportBundleOutcome &) const = default;
};

// The side menu's support bundle: gathers what support needs to see (secrets
// hidden), shows the operator the list, asks where to save it and writes the
// zip off the window's thread. The outcome line also goes to the operation
// log. One bundle at a time: a second request while one runs is ignored.
class SupportBundleFlow : public QObject
{
    Q_OBJECT
public:
    // `questions` must outlive this object.
    SupportBundleFlow(AppBindings bindings, SupportBundleQuestions *questions, QObject *parent = nullptr);

    // Nothing when the operator cancelled, went away, or a bundle was
    // already being made.
    QCoro::Task<std::optional<SupportBundleOutcome>> run();
    bool isRunning() const { return m_running; }

private:
    QCoro::Task<std::optional<SupportBundleOutcome>> steps();

    AppBindings m_bindings;
    SupportBundleQuestions *m_questions;
    bool m_running = false;
};

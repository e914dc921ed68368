#pragma once

#include <QLabel>
#include <QTimer>

#include <chrono>

// The bar at the bottom of the window that tells the outcome of an operation
// for a few seconds: green for success, red for a failure, orange for a warning
// or partial result. A new notice replaces the one shown. It covers nothing:
// what lies along the bottom of the window makes room for it (`spaceChanged`).
class NoticeBar : public QLabel
{
    Q_OBJECT
public:
    enum class Kind { Success, Failure, Warning };

    static constexpr std::chrono::milliseconds kDefaultDuration{4000};
    static constexpr std::chrono::milliseconds kErrorDuration{5000};
    // A notice too long to take in at a glance: it waits for the operator's
    // click, or for the next notice.
    static constexpr std::chrono::milliseconds kUntilDismissed{0};

    // A child of `window`, kept along its bottom edge above everything else.
    explicit NoticeBar(QWidget *window);

    void showNotice(const QString &text, Kind kind, std::chrono::milliseconds duration = kDefaultDuration);
    Kind kind() const { return m_kind; }
    // The height it takes at the bottom of the window now (0 while hidden).
    int space() const;

    // Tests shorten every fading duration instead of waiting.
    void setDurationOverride(std::optional<std::chrono::milliseconds> duration) { m_durationOverride = duration; }

signals:
    void spaceChanged(int height);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void place();
    void hideNotice();

    Kind m_kind = Kind::Success;
    QTimer m_timer;
    std::optional<std::chrono::milliseconds> m_durationOverride;
};

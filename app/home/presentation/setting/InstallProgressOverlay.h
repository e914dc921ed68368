#pragma once

#include <QObject>
#include <QString>

#include <optional>

class Cover;
class QLabel;
class QProgressBar;
class QWidget;

// The installation folder screen's progress while the tool is made ready: a
// dark shade over the whole screen that takes all input, and a centred card
// with the current message and a bar.
class InstallProgressOverlay : public QObject
{
    Q_OBJECT
public:
    explicit InstallProgressOverlay(QWidget *screen);

    // Shows the overlay, or updates it when shown; no percentage: a running bar.
    void showProgress(const QString &message, std::optional<int> percent);
    void hideProgress();
    bool isShown() const;

private:
    Cover *m_cover;
    QLabel *m_message;
    QProgressBar *m_bar;
};

#pragma once

#include <QObject>

class Cover;

// The shell's "working" cover over the content area while the application
// state holder runs an operation: black at 30 %, a thin running bar along its
// top, and a spinner above "Đang xử lý..." in its centre. It blocks input to
// the screen beneath.
class BusyOverlay : public QObject
{
    Q_OBJECT
public:
    explicit BusyOverlay(QWidget *content);

    void setBusy(bool busy);
    bool isBusy() const;
    Cover *cover() const { return m_cover; }

private:
    Cover *m_cover;
};

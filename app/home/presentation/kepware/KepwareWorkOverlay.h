#pragma once

#include <QObject>
#include <QString>

class Cover;
class QLabel;
class QProgressBar;

// A card over the whole screen while a long file operation runs (export,
// port sync, import): a spinner, what is being done and, for an import, how
// many rows are done out of how many. The screen beneath takes no input
// meanwhile; the side menu stays usable, so the operator can still leave.
class KepwareWorkOverlay : public QObject
{
    Q_OBJECT
public:
    explicit KepwareWorkOverlay(QWidget *screen);

    // Shows the card with `title` and no progress, drawn at once so that it
    // is on screen before work that holds the event loop.
    void showWork(const QString &title);
    // "{done} of {total} rows" under the title, with a bar.
    void setRowProgress(int done, int total);
    void hideWork();
    bool isShown() const;

    QString title() const;
    QString progressText() const;

private:
    Cover *m_cover;
    QLabel *m_title;
    QLabel *m_progressText;
    QProgressBar *m_bar;
};

#pragma once

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QPointer>

class Cover;
class QVBoxLayout;

// A modal dialog drawn inside the program's window: a shade over the whole
// window and a card in its centre. While it is open nothing beneath it takes
// input. It closes with a result (`done`), by Escape when dismissible, and by
// a press on the shade when `setDismissOnShadePress(true)`. It deletes itself
// once closed; callers keep a QPointer or await `finished`.
class OverlayDialog : public QFrame
{
    Q_OBJECT
public:
    enum Result { Rejected = 0, Accepted = 1 };

    // `context` is any widget of the window the dialog covers.
    explicit OverlayDialog(QWidget *context);
    ~OverlayDialog() override;

    // The card's content goes here.
    QVBoxLayout *content() const { return m_content; }

    void setDismissOnShadePress(bool dismiss) { m_dismissOnShadePress = dismiss; }
    // The card sits at the bottom of the window instead of its centre.
    void placeAtBottom();
    void setDismissOnEscape(bool dismiss) { m_dismissOnEscape = dismiss; }

    void open();
    void done(int result);
    void accept() { done(Accepted); }
    void reject() { done(Rejected); }
    bool isOpen() const { return m_open; }

    // Opens and waits until the dialog is closed; yields its result. The
    // dialog is gone afterwards.
    static QCoro::Task<int> exec(OverlayDialog *dialog);

signals:
    void finished(int result);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Where the focus starts: the first field, else the default button, else
    // the first button; nullptr when nothing in the card takes the focus.
    QWidget *firstControl() const;
    // Keeps the card above a notice of this height (0: none shown).
    void keepClearOf(int noticeHeight);

    Cover *m_cover;
    QVBoxLayout *m_placement;
    int m_bottomMargin = 0;
    int m_noticeSpace = 0;
    QVBoxLayout *m_content;
    bool m_dismissOnShadePress = false;
    bool m_dismissOnEscape = true;
    bool m_open = false;
};

#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

// A translucent layer over another widget (its parent), kept at the parent's
// size. While shown it takes all pointer input and disables the parent's other
// children, so neither a click nor the keyboard reaches what lies beneath.
// Content placed on the cover (a card, a spinner) stays usable. When it goes,
// the keyboard focus returns to the control beneath that had it.
class Cover : public QWidget
{
    Q_OBJECT
public:
    Cover(QWidget *covered, QColor shade);
    ~Cover() override;

    void setShade(QColor shade);

    // Shows the cover above the parent's other children.
    void showCover();
    void hideCover();

signals:
    // A press on the shade itself, outside any content.
    void shadePressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void setSiblingsEnabled(bool enabled);

    QColor m_shade;
    bool m_shown = false;
    // Siblings this cover holds disabled, so that hiding releases only those.
    QList<QPointer<QWidget>> m_disabledSiblings;
    QPointer<QWidget> m_focusBeneath;
};

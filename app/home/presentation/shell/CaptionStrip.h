#pragma once

#include <QWidget>

class QPushButton;

// The window's own caption, drawn because the window has no system one. The
// whole strip moves the window when dragged; a double-click maximises or
// restores it. Its round buttons minimise ("-") and hide ("x") the window.
class CaptionStrip : public QWidget
{
    Q_OBJECT
public:
    explicit CaptionStrip(QWidget *parent = nullptr);

signals:
    // The red button: the window goes to the notification area, nothing is asked.
    void hideRequested();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

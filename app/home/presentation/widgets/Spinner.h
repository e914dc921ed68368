#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

// A turning arc that says "busy". It animates only while it is visible, so a
// hidden spinner costs nothing.
class Spinner : public QWidget
{
    Q_OBJECT
public:
    explicit Spinner(int diameter, QColor colour, qreal strokeWidth = 3.0, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    QColor m_colour;
    qreal m_strokeWidth;
    int m_angle = 0;
    QTimer m_timer;
};

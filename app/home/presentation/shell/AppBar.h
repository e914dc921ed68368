#pragma once

#include <QWidget>

// The bar under the caption strip: the side-menu button at the left, the
// title "TAMSO" in the middle, and the internet indicator at the right.
class AppBar : public QWidget
{
    Q_OBJECT
public:
    // `indicator` is placed at the right end, followed by a 16-pixel gap.
    AppBar(QWidget *indicator, QWidget *parent = nullptr);

signals:
    void menuRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
};

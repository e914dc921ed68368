#pragma once

#include <QLabel>

// A one-line label that asks for no more width than its layout gives it and
// draws a text too long for that width with "…" in its middle. `text()` and
// the tooltip keep the whole text.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text, QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

#pragma once

#include <QList>
#include <QWidget>

// A row of controls (a screen's action buttons) that wraps onto further lines
// when the width does not hold them all, so that no label is cut off in a
// narrow window. Controls keep their preferred size and their order; hidden
// ones take no room.
class WrappingRow : public QWidget
{
    Q_OBJECT
public:
    explicit WrappingRow(QWidget *parent = nullptr);

    // Takes `control` into the row, after those added before.
    void addControl(QWidget *control);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Places the controls for `width` when `apply`; the height they take.
    int arrange(int width, bool apply) const;

    static constexpr int kSpacing = 10;
    QList<QWidget *> m_controls;
};

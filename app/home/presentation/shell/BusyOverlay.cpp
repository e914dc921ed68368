/*
 * Builds the busy cover over the content widget, holding a running bar at the very top and a
 * centred spinner above the text. setBusy shows or hides the cover, and isBusy reads the cover's
 * visibility, so being busy is nothing more than the cover showing.
 */
#include "home/presentation/shell/BusyOverlay.h"

#include "home/presentation/ObjectNames.h"
#include "home/presentation/widgets/Cover.h"
#include "home/presentation/widgets/Spinner.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

BusyOverlay::BusyOverlay(QWidget *content)
    : QObject(content)
    , m_cover(new Cover(content, QColor(0, 0, 0, 77)))
{
    m_cover->setObjectName(QLatin1String(ObjectNames::busyOverlay));
    // The accessible name repeats the visible text, so assistive tools announce the same words.
    m_cover->setAccessibleName(QStringLiteral("Đang xử lý..."));

    auto *layout = new QVBoxLayout(m_cover);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QProgressBar(m_cover);
    bar->setObjectName(QStringLiteral("busyOverlayBar"));
    bar->setRange(0, 0); // running, no percentage
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    layout->addWidget(bar);
    // The stretches above the spinner and below the text centre that group vertically, while the
    // bar stays pinned to the top edge.
    layout->addStretch();

    auto *spinner = new Spinner(36, Qt::white, 3.0, m_cover);
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    layout->addSpacing(12);

    auto *text = new QLabel(QStringLiteral("Đang xử lý..."), m_cover);
    text->setObjectName(QLatin1String(ObjectNames::busyOverlayText));
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    layout->addStretch();
}

void BusyOverlay::setBusy(bool busy)
{
    if (busy)
        m_cover->showCover();
    else
        m_cover->hideCover();
}

bool BusyOverlay::isBusy() const
{
    // isVisible is also false while the content or its window is hidden, so isBusy can read false
    // after setBusy(true).
    return m_cover->isVisible();
}

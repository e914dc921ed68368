/*
 * Builds a dimmed Cover over the screen with a fixed-width card centred in it, holding a spinner,
 * a title, a progress line and a thin bar. showWork resets the card to just the title and shows
 * the cover. setRowProgress reveals the progress line and the bar. hideWork hides the cover. The
 * overlay object is parented to the screen, so it lives as long as the screen does.
 */
#include "home/presentation/kepware/KepwareWorkOverlay.h"

#include "home/presentation/kepware/KepwareDevicesObjectNames.h"
#include "home/presentation/theme/Theme.h"
#include "home/presentation/widgets/Cover.h"
#include "home/presentation/widgets/Spinner.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace Names = KepwareDevicesObjectNames;

KepwareWorkOverlay::KepwareWorkOverlay(QWidget *screen)
    : QObject(screen)
    , m_cover(new Cover(screen, QColor(0, 0, 0, 77)))
{
    m_cover->setObjectName(QLatin1String(Names::workOverlay));

    auto *card = new QFrame(m_cover);
    card->setObjectName(QLatin1String(Names::workCard));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setFixedWidth(360);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(28, 24, 28, 24);
    cardLayout->setSpacing(12);
    cardLayout->addWidget(new Spinner(32, Theme::appBar, 3.0, card), 0, Qt::AlignHCenter);
    m_title = new QLabel(card);
    m_title->setObjectName(QLatin1String(Names::workTitle));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    cardLayout->addWidget(m_title);
    m_progressText = new QLabel(card);
    m_progressText->setObjectName(QLatin1String(Names::workProgressText));
    m_progressText->setAlignment(Qt::AlignCenter);
    cardLayout->addWidget(m_progressText);
    m_bar = new QProgressBar(card);
    m_bar->setObjectName(QLatin1String(Names::workProgressBar));
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    m_bar->setAccessibleName(QStringLiteral("Rows done"));
    cardLayout->addWidget(m_bar);

    // Stretches above and below centre the card vertically; AlignHCenter centres it across.
    auto *centring = new QVBoxLayout(m_cover);
    centring->addStretch();
    centring->addWidget(card, 0, Qt::AlignHCenter);
    centring->addStretch();
}

void KepwareWorkOverlay::showWork(const QString &title)
{
    m_title->setText(title);
    m_cover->setAccessibleName(title);
    // Clears and hides progress left from an earlier run, so a new title never shows stale row
    // counts.
    m_progressText->clear();
    m_progressText->hide();
    m_bar->hide();
    m_cover->showCover();
    m_cover->repaint();
}

void KepwareWorkOverlay::setRowProgress(int done, int total)
{
    m_progressText->setText(QStringLiteral("%1 of %2 rows").arg(done).arg(total));
    m_progressText->setAccessibleDescription(m_progressText->text());
    m_progressText->show();
    // A range of at least 1 keeps a zero total from giving QProgressBar a 0..0 range, which it
    // draws as busy. For example, done 0 and total 0 give range 0..1 with value 0, and done 12
    // with total 10 is clamped to 10.
    m_bar->setRange(0, std::max(total, 1));
    m_bar->setValue(std::min(done, std::max(total, 1)));
    m_bar->show();
}

void KepwareWorkOverlay::hideWork()
{
    m_cover->hideCover();
}

bool KepwareWorkOverlay::isShown() const
{
    return m_cover->isVisible();
}

QString KepwareWorkOverlay::title() const
{
    return m_title->text();
}

QString KepwareWorkOverlay::progressText() const
{
    return m_progressText->text();
}

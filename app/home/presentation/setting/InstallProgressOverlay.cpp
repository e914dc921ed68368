/*
 * Builds the installation progress overlay: a Cover in the shade colour over the screen holds a
 * centred card, with a wrapped message label above a fixed-size bar that shows no text.
 * showProgress sets the text, the accessible names and the bar, then shows the cover if it is
 * hidden. hideProgress and isShown only set and read the cover's visibility, so the overlay keeps
 * no state of its own beyond the cover.
 */
#include "home/presentation/setting/InstallProgressOverlay.h"

#include "home/presentation/setting/InstallProgress.h"
#include "home/presentation/setting/SettingObjectNames.h"
#include "home/presentation/widgets/Cover.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {
// Black at 54 %.
const QColor kShade = QColor(0, 0, 0, 138);
constexpr int kBarWidth = 280;
constexpr int kBarHeight = 8;
} // namespace

// The overlay is a QObject child of `screen`, so it is deleted with the screen, and the cover is
// made over `screen` at once, inside the constructor.
InstallProgressOverlay::InstallProgressOverlay(QWidget *screen)
    : QObject(screen)
    , m_cover(new Cover(screen, kShade))
{
    m_cover->setObjectName(QLatin1String(SettingObjectNames::progressOverlay));

    auto *card = new QFrame(m_cover);
    card->setObjectName(QLatin1String(SettingObjectNames::progressCard));
    card->setAttribute(Qt::WA_StyledBackground);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(32, 28, 32, 28);
    cardLayout->setSpacing(16);

    m_message = new QLabel(card);
    m_message->setObjectName(QLatin1String(SettingObjectNames::progressMessage));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    cardLayout->addWidget(m_message);

    m_bar = new QProgressBar(card);
    m_bar->setObjectName(QLatin1String(SettingObjectNames::progressBar));
    m_bar->setTextVisible(false);
    m_bar->setFixedSize(kBarWidth, kBarHeight);
    cardLayout->addWidget(m_bar, 0, Qt::AlignHCenter);

    // The two stretches around the card keep it vertically centred at any height of the cover.
    auto *centring = new QVBoxLayout(m_cover);
    centring->addStretch();
    centring->addWidget(card, 0, Qt::AlignHCenter);
    centring->addStretch();
}

void InstallProgressOverlay::showProgress(const QString &message, std::optional<int> percent)
{
    m_message->setText(message);
    // The cover and the bar both carry the current message, so assistive tools read the same text
    // on either.
    m_cover->setAccessibleName(message);
    m_bar->setAccessibleName(message);
    showInstallProgress(*m_bar, percent);
    // Showing only when hidden lets repeated progress reports update the card without showing the
    // cover again.
    if (m_cover->isHidden())
        m_cover->showCover();
}

void InstallProgressOverlay::hideProgress()
{
    // As in showProgress, the cover is hidden only when it shows, so repeated calls do nothing.
    if (!m_cover->isHidden())
        m_cover->hideCover();
}

bool InstallProgressOverlay::isShown() const
{
    return !m_cover->isHidden();
}

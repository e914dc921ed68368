/*
 * Builds the menu panel inside a Cover that shades the covered widget. The cover's layout puts the
 * panel at its left edge, and a press on the shade or Escape hides the cover and the menu with it.
 * Entries are QActions shown through tool buttons, and each action and button gets an object name.
 * Open and closed state lives only in the cover's visibility; the panel itself handles focus, key
 * presses, painting and the footer text.
 */
#include "home/presentation/shell/SideMenu.h"

#include "home/presentation/ObjectNames.h"
#include "home/presentation/widgets/Cover.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyleOption>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Panel width in pixels. The stretch after the panel in the cover's layout gives the rest of the
// width to the shade.
constexpr int kMenuWidth = 250;
} // namespace

SideMenu::SideMenu(QWidget *covered)
    // Born a child of its cover: a widget reparented later would stay hidden.
    : QWidget(new Cover(covered, QColor(0, 0, 0, 138)))
    , m_cover(static_cast<Cover *>(parentWidget()))
{
    setObjectName(QLatin1String(ObjectNames::sideMenu));
    setAccessibleName(QStringLiteral("Menu"));
    setFixedWidth(kMenuWidth);

    // No margins plus a trailing stretch keep the panel flush against the cover's left edge at its
    // full height.
    auto *coverLayout = new QHBoxLayout(m_cover);
    coverLayout->setContentsMargins(0, 0, 0, 0);
    coverLayout->addWidget(this);
    coverLayout->addStretch();
    connect(m_cover, &Cover::shadePressed, this, &SideMenu::closeMenu);

    // This layout must exist before any addEntry call, because addEntry reaches it through
    // layout().
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 16, 0, 16);
    layout->setSpacing(0);

    auto *heading = new QLabel(QStringLiteral("Menu"), this);
    heading->setObjectName(QStringLiteral("sideMenuHeading"));
    layout->addWidget(heading);

    // Entries appear top to bottom in the order of these calls.
    m_home = addEntry(QStringLiteral("Home"), ObjectNames::actionHome);
    m_kepware = addEntry(QStringLiteral("Kepware"), ObjectNames::actionKepware);
    m_fleet = addEntry(QStringLiteral("Fleet"), ObjectNames::actionFleet);
    m_uninstall = addEntry(QStringLiteral("Uninstall service"), ObjectNames::actionUninstall);
    m_seeLogs = addEntry(QStringLiteral("See logs"), ObjectNames::actionSeeLogs);
    m_supportBundle = addEntry(QStringLiteral("Support bundle…"), ObjectNames::actionSupportBundle);
    m_checkUpdate = addEntry(QStringLiteral("Check Update"), ObjectNames::actionCheckUpdate);
    m_logout = addEntry(QStringLiteral("Logout"), ObjectNames::actionLogout);

    layout->addStretch();
    m_footer = new QLabel(this);
    m_footer->setObjectName(QLatin1String(ObjectNames::sideMenuFooter));
    m_footer->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_footer);
    // An empty version gives the footer its unversioned text until setVersion is called with one.
    setVersion(QString());
}

QAction *SideMenu::addEntry(const QString &text, const char *objectName)
{
    auto *action = new QAction(text, this);
    action->setObjectName(QLatin1String(objectName));
    auto *button = new QToolButton(this);
    button->setDefaultAction(action);
    // The button is named after its action with "Button" appended, so tests can find either of
    // them.
    button->setObjectName(QLatin1String(objectName) + QStringLiteral("Button"));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setCursor(Qt::PointingHandCursor);
    // The cast holds because the constructor installs a QVBoxLayout before the first addEntry.
    static_cast<QVBoxLayout *>(layout())->addWidget(button);
    return action;
}

void SideMenu::openMenu()
{
    m_cover->showCover();
    // The first entry takes the focus, so the menu works from the keyboard.
    if (QWidget *first = findChild<QToolButton *>())
        first->setFocus(Qt::TabFocusReason);
}

void SideMenu::closeMenu()
{
    m_cover->hideCover();
}

bool SideMenu::isOpen() const
{
    // The panel is a child of the cover, so the cover's visibility is the menu's.
    return m_cover->isVisible();
}

void SideMenu::setVersion(const QString &version)
{
    // A version "1.4.0" appends " v1.4.0" to the fixed text.
    m_footer->setText(version.isEmpty() ? QStringLiteral("Tamso Technologies")
                                        : QStringLiteral("Tamso Technologies v") + version);
}

void SideMenu::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        closeMenu();
        return;
    }
    // Keys other than Escape go to QWidget's default handling.
    QWidget::keyPressEvent(event);
}

// A plain QWidget subclass does not draw its style-sheet background by itself. Drawing PE_Widget
// makes the sheet's rules for the panel take effect.
void SideMenu::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

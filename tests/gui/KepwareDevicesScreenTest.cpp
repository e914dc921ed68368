/*
 * Drives the Kepware devices screen as an operator would and checks what it shows, what it asks
 * the fake core service for, and what it writes to disk. Each test seeds devices with setDevices,
 * opens the screen, and then clicks widgets found by their object names. Results are read back
 * from the notice bar, the requests the core recorded, and files in a temporary directory. Helpers
 * find group and device cards and scroll them into view before a click. A reload is awaited by
 * counting GetKepwareDevices requests before the action that causes it, then waiting for the count
 * to grow.
 */
#include "KepwareScreenTestFixture.h"
#include "ReplacedScreenHold.h"

#include "home/data/kepware/KepwareProjectEncoding.h"
#include "home/data/kepware/KepwareProjectGeneration.h"
#include "home/data/kepware/KepwareProjectParsing.h"
#include "home/data/kepware/KepwareTemplateAsset.h"
#include "home/data/spreadsheet/DeviceSheet.h"
#include "home/data/spreadsheet/XlsxReadError.h"
#include "home/presentation/ObjectNames.h"
#include "home/presentation/dialogs/FileChooser.h"
#include "home/presentation/kepware/KepwareDeviceCard.h"
#include "home/presentation/kepware/KepwareGroupCard.h"
#include "home/presentation/kepware/KepwareWorkOverlay.h"
#include "home/presentation/shell/SideMenu.h"
#include "support/EventLoopMarkers.h"
#include "support/HeldBackFile.h"
#include "support/SpreadsheetFiles.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using namespace gui_test;
namespace Names = KepwareDevicesObjectNames;
using test_support::WrittenRow;

// A group as the operator sees it: its name, its badge and, once opened, the
// ids of its device cards from top to bottom.
struct ShownGroup
{
    // Group name as the group card's name label shows it.
    QString name;
    // Badge text, which the tests expect to be the group's device count as a string.
    QString badge;
    // Ids of the visible device cards only, so a closed group always has an empty list.
    QStringList deviceIds;
    // The defaulted equality compares name, badge and ids in order, so EXPECT_EQ on lists of
    // groups also checks the order of groups and of their devices.
    friend bool operator==(const ShownGroup &, const ShownGroup &) = default;
    // Lets googletest print a mismatched group as "name (badge): id, id" instead of raw bytes.
    friend void PrintTo(const ShownGroup &group, std::ostream *out)
    {
        *out << group.name.toStdString() << " (" << group.badge.toStdString() << "): "
             << group.deviceIds.join(QStringLiteral(", ")).toStdString();
    }
};

// Gives an empty array when the file cannot be opened, so a missing file shows up as a failed
// comparison or decode in the caller, not here.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncate makes a rewrite of the same path replace the old content, which the import tests rely
// on when they reuse one sheet path.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // ASSERT_TRUE in a void helper returns only from this helper; the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Shares the fixture's shell, window, fake core, file chooser and notice helpers, and adds lookups
// of cards by object name.
class KepwareDevicesScreenTest : public KepwareScreenTestFixture
{
protected:
    // Export, delete and import, each left running when the screen goes.
    // How many of its three pieces of work were still running once the screen
    // had gone: only those prove anything about what follows.
    int workEndsAfterTheScreenWent(bool deletedLater);

    // Cards come back in the order findChildren walks the screen's children, and shownGroups
    // compares that order against the expected top-to-bottom order.
    QList<KepwareGroupCard *> groupCards() const
    {
        return screen->findChildren<KepwareGroupCard *>(QLatin1String(Names::groupCard));
    }

    // First card whose groupName matches, or nullptr when no group by that name is shown.
    KepwareGroupCard *groupCard(const QString &name) const
    {
        for (KepwareGroupCard *card : groupCards()) {
            if (card->groupName() == name)
                return card;
        }
        return nullptr;
    }

    // Rebuilds what the operator sees from the name and badge labels of each group card and the
    // labels of its visible device cards.
    QList<ShownGroup> shownGroups() const
    {
        QList<ShownGroup> groups;
        for (KepwareGroupCard *card : groupCards()) {
            ShownGroup group{labelText(card, QLatin1String(Names::groupName)),
                             labelText(card, QLatin1String(Names::groupBadge)),
                             {}};
            for (KepwareDeviceCard *device : card->deviceCards()) {
                // isVisible is false while the group is closed, because an ancestor is hidden, so
                // closed groups contribute no ids.
                if (device->isVisible())
                    group.deviceIds << labelText(device, QLatin1String(Names::deviceId));
            }
            groups << group;
        }
        return groups;
    }

    // Presses the header of a group, scrolled into view first.
    void pressGroup(const QString &name)
    {
        // A missing group fails fatally, but only this helper returns; the test continues without
        // the click.
        KepwareGroupCard *card = groupCard(name);
        ASSERT_NE(card, nullptr) << name.toStdString();
        auto *header = card->findChild<QWidget *>(QLatin1String(Names::groupHeader));
        // The header is scrolled into view inside the list page first, so the click reaches a
        // widget the operator could actually see.
        screen->findChild<QScrollArea *>(QLatin1String(Names::listPage))->ensureWidgetVisible(header);
        clickAsOperator(header);
    }

    // Hidden cards are skipped, so a device in a closed group gives nullptr and the group must be
    // opened first.
    KepwareDeviceCard *deviceCard(const QString &deviceId) const
    {
        for (KepwareDeviceCard *card : screen->findChildren<KepwareDeviceCard *>()) {
            if (card->device().deviceId == deviceId && card->isVisible())
                return card;
        }
        return nullptr;
    }

    // Presses a button of a device card, the card scrolled into view first.
    void pressOnCard(const QString &deviceId, const char *buttonName)
    {
        // Fails this helper fatally when no visible card has the id.
        KepwareDeviceCard *card = deviceCard(deviceId);
        ASSERT_NE(card, nullptr) << deviceId.toStdString();
        // A null button name means the card itself is the target, which is how the tests select a
        // device.
        QWidget *target = buttonName ? card->findChild<QWidget *>(QLatin1String(buttonName)) : card;
        screen->findChild<QScrollArea *>(QLatin1String(Names::listPage))->ensureWidgetVisible(target);
        // Named buttons go through clickAsOperator; the card itself gets a plain left click at its
        // centre.
        if (buttonName)
            clickAsOperator(target);
        else
            QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, card->height() / 2));
    }

    // Looks for a visible line edit anywhere under the window, so fields of open dialogs are found
    // by name.
    QLineEdit *field(const char *name) const
    {
        return findVisible<QLineEdit>(window.get(), QLatin1String(name));
    }

    // Counts every request with that operation name that the fake core recorded since its start or
    // its last clearRequests.
    int requestsNamed(const QString &operation)
    {
        return static_cast<int>(core.operationNames().count(operation));
    }

    // Waits until the holder has loaded again after `loadsBefore` loads.
    void waitForReload(int loadsBefore)
    {
        // loadsBefore must be read before the action that triggers the reload; read afterwards,
        // the new load could already be counted and the wait would never end.
        ASSERT_TRUE(QTest::qWaitFor([&] { return requestsNamed(QStringLiteral("GetKepwareDevices")) > loadsBefore; }));
        // Seeing the request is not enough: this also waits until the load has finished.
        waitUntilLoaded();
    }

    // Exports, sheets and screenshots go here; the directory is removed with the fixture.
    QTemporaryDir files;
};

// Checks grouping by the part before the dot, ordering by position, the order and port labels, and
// that open/closed state survives a refresh.
TEST_F(KepwareDevicesScreenTest, GroupsDevicesByTheirIdPrefixInPositionOrder)
{
    // The service's order numbers run backwards: they play no part in the order.
    const QStringList ids{"B.02",  "A.10",  "A.01",    "Others.01", "XYZ",          "P.05",   "P.5x",  "P.00",
                          "P.25",  "P.20",  "P.01",    "T000.07",   "T000.21",      "T000.7", "A.B.01", "ABCDEFGHI.01"};
    // Each id gets port 40000 plus its index and order number 16 minus its index. For example
    // "A.01", at index 2, gets port 40002 and order 14, which the card labels show below.
    QList<std::pair<QString, int>> devices;
    QList<int> orderNumbers;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        devices.append({ids[i], 40000 + static_cast<int>(i)});
        orderNumbers.append(static_cast<int>(ids.size() - i));
    }
    setDevices(devices, orderNumbers);
    // Opens the screen through the side menu rather than openScreen, so the router's current
    // screen is checked to be the devices screen.
    createShell();
    shell->sideMenu()->kepwareAction()->trigger();
    screen = qobject_cast<KepwareDevicesScreen *>(shell->router()->currentScreen());
    ASSERT_NE(screen, nullptr);
    waitUntilLoaded();
    // The list page exists only after the loaded devices have been laid out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return named(Names::listPage) != nullptr; }));
    EXPECT_EQ(labelText(screen, QLatin1String(Names::title)), QStringLiteral("Danh sách thiết bị"));
    // A badge width equal to its size hint shows it is not stretched across the title row.
    QWidget *dnsStatus = named(ObjectNames::dnsConnectionStatus);
    ASSERT_NE(dnsStatus, nullptr);
    // A compact badge, not a bar across the title.
    EXPECT_EQ(dnsStatus->width(), dnsStatus->sizeHint().width());

    // Every group starts closed.
    const QList<ShownGroup> closed{{"A", "2", {}},
                                   {"B", "1", {}},
                                   {"P", "5", {}},
                                   {"T000", "2", {}},
                                   {"Others", "6", {}}};
    // Badges count every device in the group. P has 5 because "P.5x" goes to Others, and Others
    // has 6.
    EXPECT_EQ(shownGroups(), closed);

    // Pressing each header once opens every group.
    for (const char *group : {"A", "B", "P", "T000", "Others"})
        pressGroup(QLatin1String(group));
    const QList<ShownGroup> opened{
        {"A", "2", {"A.01", "A.10"}},
        {"B", "1", {"B.02"}},
        // P.00 and P.25 have no device position: after P.20, by id.
        {"P", "5", {"P.01", "P.05", "P.20", "P.00", "P.25"}},
        {"T000", "2", {"T000.07", "T000.21"}},
        // Others.01 fits the pattern (position 1); the rest do not.
        {"Others", "6", {"Others.01", "A.B.01", "ABCDEFGHI.01", "P.5x", "T000.7", "XYZ"}},
    };
    // Devices whose position lies outside 01 to 20, such as P.00 and P.25, follow the positioned
    // ones, sorted by id.
    EXPECT_EQ(shownGroups(), opened);
    KepwareDeviceCard *card = deviceCard(QStringLiteral("A.01"));
    ASSERT_NE(card, nullptr);
    // "A.01" is at index 2, so its order is 16 − 2 = 14 and its port is 40002.
    EXPECT_EQ(labelText(card, QLatin1String(Names::deviceOrder)), QStringLiteral("Order: 14"));
    EXPECT_EQ(labelText(card, QLatin1String(Names::devicePort)), QStringLiteral("Port: 40002"));

    // Closing a group and refreshing keeps what the operator opened and closed.
    pressGroup(QStringLiteral("P"));
    // Count taken before the refresh click so waitForReload waits for the new load.
    const int loads = requestsNamed(QStringLiteral("GetKepwareDevices"));
    click(Names::refreshButton);
    waitForReload(loads);
    ASSERT_TRUE(QTest::qWaitFor([&] { return named(Names::listPage) != nullptr; }));
    QList<ShownGroup> afterRefresh = opened;
    // Only P was closed by the operator, so only its ids are expected to disappear after the
    // reload.
    afterRefresh[2].deviceIds.clear();
    EXPECT_EQ(shownGroups(), afterRefresh);
}

TEST_F(KepwareDevicesScreenTest, AFailedLoadOffersRetryAndAnEmptyListSaysSo)
{
    // The fault fires once: the first load fails and the retry's load reaches the fake core, which
    // holds no devices.
    core.addFault({{"operation", "GetKepwareDevices"},
                   {"respond", "graphqlError"},
                   {"message", "Service unavailable"},
                   {"code", "INTERNAL"},
                   {"times", 1}});
    // openScreen's own load takes the fault.
    openScreen();
    ASSERT_NE(waitForVisible(window.get(), QLatin1String(Names::errorPage)), nullptr);
    EXPECT_EQ(labelText(screen, QLatin1String(Names::errorHeading)), QStringLiteral("Error loading devices"));
    // The action buttons stay usable.
    EXPECT_NE(named(Names::addButton), nullptr);
    // The session is fine: signing in again would not help.
    EXPECT_EQ(named(Names::signInAgainButton), nullptr);

    // The retry succeeds because the fault was limited to one response, and it shows the empty
    // page.
    click(Names::retryButton);
    ASSERT_NE(waitForVisible(window.get(), QLatin1String(Names::emptyPage)), nullptr);
    EXPECT_EQ(labelText(screen, QLatin1String(Names::emptyHeading)), QStringLiteral("No devices found"));
    EXPECT_EQ(labelText(screen, QLatin1String(Names::emptyText)),
              QStringLiteral("No Kepware devices are currently available"));
    // Finds each action by its visible text and checks the object names line up in this order, so
    // text and name stay paired.
    const QStringList actions{buttonWithText(screen, "Add device")->objectName(),
                              buttonWithText(screen, "Import from file")->objectName(),
                              buttonWithText(screen, "Download Template")->objectName(),
                              buttonWithText(screen, "Sync ports (JSON)")->objectName(),
                              buttonWithText(screen, "Export JSON config")->objectName()};
    EXPECT_EQ(actions, (QStringList{Names::addButton, Names::importButton, Names::templateButton, Names::syncButton,
                                    Names::exportButton}));
}

TEST_F(KepwareDevicesScreenTest, ARefusedSessionOffersSignInAgainWhichOpensTheLoginScreen)
{
    // The first load, with the original credentials, succeeds and shows the empty page.
    openScreen();
    ASSERT_NE(waitForVisible(window.get(), QLatin1String(Names::emptyPage)), nullptr);
    // The password changed on the core service: the token and its renewal are
    // refused and the credentials the program holds no longer sign in.
    core.setAccounts({LoginRequestModel{QStringLiteral("0912345678"), QStringLiteral("Changed#2025")}});
    // Expiring both the token and the refresh token means renewal is refused too, and with the
    // changed password a fresh sign-in fails as well.
    core.control({{"expireTokens", true}, {"expireRefreshTokens", true}});
    // Load count taken before the refresh click, for waitForReload.
    const int loads = requestsNamed(QStringLiteral("GetKepwareDevices"));
    click(Names::refreshButton);
    waitForReload(loads);

    // Only an unauthorized failure offers the sign-in-again button, unlike the service error in
    // the previous test.
    ASSERT_NE(waitForVisible(window.get(), QLatin1String(Names::signInAgainButton)), nullptr);
    EXPECT_TRUE(labelText(screen, QLatin1String(Names::errorDetail)).contains(QStringLiteral("Unauthorized")));
    click(Names::signInAgainButton);
    // The button leaves the screen for the login route.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->router()->currentRoute() == QStringLiteral("/login"); }));
}

TEST_F(KepwareDevicesScreenTest, LongTextsStayInsideAnEightHundredBySixHundredWindow)
{
    // 38 × "LINE-" is 190 characters, plus "PL.01" makes 195.
    const QString longId = QStringLiteral("LINE-").repeated(38) + QStringLiteral("PL.01"); // 195 characters
    // Guards the literal: the id must stay long enough to overflow a card in an 800-pixel window.
    ASSERT_GE(longId.size(), 192);
    setDevices({{"T000.07", 40000}, {longId, 40001}});
    openScreen();
    // The window keeps its own least height (a few pixels over 600).
    window->resize(800, 600);
    // Lets the resize and the relayout it causes run before sizes are read.
    drainEvents();
    ASSERT_EQ(window->width(), 800);
    // The window may be a little taller than asked for, but no more than 640.
    ASSERT_LE(window->height(), 640);
    // Whether `widget` lies wholly inside the window, as drawn.
    const auto insideTheWindow = [this](const QWidget *widget) {
        // Maps the widget's top-left corner into window coordinates and keeps its size, giving its
        // drawn rectangle.
        const QRect area(widget->mapTo(window.get(), QPoint(0, 0)), widget->size());
        return QRect(QPoint(0, 0), window->size()).contains(area);
    };

    // Every action keeps its whole label on screen: the row wraps.
    for (const char *name :
         {Names::addButton, Names::importButton, Names::templateButton, Names::syncButton, Names::exportButton}) {
        auto *button = qobject_cast<QPushButton *>(named(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(insideTheWindow(button)) << name;
        // A width at least the size hint means the label is not cut off.
        EXPECT_GE(button->width(), button->sizeHint().width()) << name;
    }
    // The grab must save, which shows the window can be rendered at this size.
    ASSERT_TRUE(window->grab().save(files.filePath(QStringLiteral("kepware-800x600.png"))));

    // The long id has no group prefix the screen accepts, so it sits in Others.
    pressGroup(QStringLiteral("Others"));
    KepwareDeviceCard *card = deviceCard(longId);
    ASSERT_NE(card, nullptr);
    drainEvents();
    // The card fits; its id is shortened on screen and whole for the operator
    // who points at it or listens to it.
    EXPECT_LE(card->width(), window->width());
    for (const char *name : {Names::editPortButton, Names::deleteButton})
        EXPECT_TRUE(insideTheWindow(card->findChild<QWidget *>(QLatin1String(name)))) << name;
    // Tooltip, accessible name and label text all hold the whole 195 characters, so any shortening
    // happens only when the label is drawn.
    EXPECT_EQ(card->toolTip(), longId);
    EXPECT_EQ(card->accessibleName(), longId);
    EXPECT_EQ(labelText(card, QLatin1String(Names::deviceId)), longId);
    ASSERT_TRUE(card->grab().save(files.filePath(QStringLiteral("long-id-card.png"))));
    // When this environment variable names a directory, the pictures are also kept there for a
    // person to look at.
    if (const QByteArray keep = qgetenv("TAMSO_TEST_PICTURES"); !keep.isEmpty()) {
        window->grab().save(QString::fromLocal8Bit(keep) + QStringLiteral("/kepware-long-id.png"));
        card->grab().save(QString::fromLocal8Bit(keep) + QStringLiteral("/long-id-card.png"));
    }
}

// Checks the add dialog's field validation, its trimming and port range, the request it sends, and
// a duplicate refused by the service.
TEST_F(KepwareDevicesScreenTest, TheAddDialogChecksItsFieldsAndCreatesTheDevice)
{
    openScreen();
    click(Names::addButton);
    ASSERT_NE(waitForVisible(window.get(), QLatin1String(Names::addDialog)), nullptr);

    const struct
    {
        const char *id;
        const char *port;
        const char *message;
    } refused[] = {
        {"", "40000", "Please fill in all fields"},
        {"T000.07", "   ", "Please fill in all fields"},
        {"T000.07", "abc", "Please enter a valid port number"},
        {"T000.07", "40000.5", "Please enter a valid port number"},
        // The range the edit dialog allows, with its words.
        {"T000.07", "99999", "Port must be an integer from 1 to 65535"},
        {"T000.07", "0", "Port must be an integer from 1 to 65535"},
        {"T000.07", "-1", "Port must be an integer from 1 to 65535"},
    };
    for (const auto &entry : refused) {
        field(Names::addIdEdit)->setText(QLatin1String(entry.id));
        field(Names::addPortEdit)->setText(QLatin1String(entry.port));
        click(Names::addConfirmButton);
        // The port is streamed because it is what differs between most rows.
        EXPECT_EQ(notice(), QLatin1String(entry.message)) << entry.port;
        EXPECT_EQ(noticeKind(), NoticeBar::Kind::Failure);
        EXPECT_NE(named(Names::addDialog), nullptr) << entry.port;
    }
    // No refused row may reach the service.
    EXPECT_EQ(requestsNamed(QStringLiteral("CreateKepwareDevice")), 0);

    // Spaces around the id are trimmed before sending, as the request check below shows.
    field(Names::addIdEdit)->setText(QStringLiteral(" T000.07 "));
    // 65535 is the top of the allowed range and is accepted.
    field(Names::addPortEdit)->setText(QStringLiteral("65535"));
    const int loads = requestsNamed(QStringLiteral("GetKepwareDevices"));
    // Return in the port field confirms, just like the button.
    QTest::keyClick(field(Names::addPortEdit), Qt::Key_Return);
    // On success the dialog closes and the notice names the trimmed id.
    ASSERT_TRUE(waitForNotice(QStringLiteral("Device T000.07 created successfully!")));
    EXPECT_EQ(noticeKind(), NoticeBar::Kind::Success);
    EXPECT_EQ(named(Names::addDialog), nullptr);
    const QList<test_support::CoreServiceRequest> requests = core.requests();
    // Finds the first create request the fake core recorded.
    const auto create = std::find_if(requests.begin(), requests.end(), [](const auto &request) {
        return request.operationName == QLatin1String("CreateKepwareDevice");
    });
    ASSERT_NE(create, requests.end());
    // The id arrives trimmed and the port as a number, not text.
    EXPECT_EQ(create->variables, (nlohmann::ordered_json{{"input", {{"deviceId", "T000.07"}, {"port", 65535}}}}));
    waitForReload(loads);
    ASSERT_NE(waitForVisible(window.get(), QLatin1String(Names::listPage)), nullptr);
    // The new device forms one closed group with badge 1.
    EXPECT_EQ(shownGroups(), (QList<ShownGroup>{{"T000", "1", {}}}));

    // The service refuses a second device with the same id.
    click(Names::addButton);
    ASSERT_NE(waitForVisible(window.get(), QLatin1String(Names::addDialog)), nullptr);
    field(Names::addIdEdit)->setText(QStringLiteral("T000.07"));
    field(Names::addPortEdit)->setText(QStringLiteral("40000"));
    // Load count taken before the failing confirm, so any extra load after it can be detected.
    const int loadsBeforeFailure = requestsNamed(QStringLiteral("GetKepwareDevices"));
    click(Names::addConfirmButton);
    // The holder's message already names the operation; the screen puts its own prefix in front.
    ASSERT_TRUE(waitForNotice(
        QStringLiteral("Failed to create device: Failed to create device: GraphQL error: Device T000.07 already exists")))
        << notice().toStdString();
    EXPECT_EQ(noticeKind(), NoticeBar::Kind::Failure);
    // A failure does not reload the list.
    drainEvents();
    EXPECT_EQ(requestsNamed(QStringLiteral("GetKepwareDevices")), loadsBeforeFailure);
}

// Checks the non-blocking warning about ids the export will skip, in both the add and the edit
// dialog.
TEST_F(KepwareDevicesScreenTest, TheDialogsWarnAboutIdsTheExportLeavesOut)
{
    setDevices({{"T000.07", 40000}, {"T000.7", 40001}});
    openScreen();
    // Empty text when the warning label is absent, so "no warning" compares equal to an empty
    // expectation.
    const auto warning = [this]() -> QString {
        QWidget *label = named(Names::exportWarning);
        return label ? qobject_cast<QLabel *>(label)->text() : QString();
    };

    click(Names::addButton);
    ASSERT_NE(waitForVisible(window.get(), QLatin1String(Names::addDialog)), nullptr);
    const struct
    {
        const char *typed;
        const char *warning;
    } typed[] = {
        {"T000.7", "This device will not be exported: id not in the form GROUP.NN"},
        {" T000.07 ", ""},
        {"T000.21", "This device will not be exported: position 21 is outside 01 to 20"},
        {"ABCDEFGHIJK.01", "This device will not be exported: id not in the form GROUP.NN"},
        {"NODOT", "This device will not be exported: id not in the form GROUP.NN"},
        {"", ""},
    };
    for (const auto &entry : typed) {
        field(Names::addIdEdit)->setText(QLatin1String(entry.typed));
        EXPECT_EQ(warning(), QLatin1String(entry.warning)) << entry.typed;
    }
    // A warning, not a refusal: the core service takes such a device.
    field(Names::addIdEdit)->setText(QStringLiteral("T000.7x"));
    field(Names::addPortEdit)->setText(QStringLiteral("40002"));
    click(Names::addConfirmButton);
    ASSERT_TRUE(waitForNotice(QStringLiteral("Device T000.7x created successfully!"))) << notice().toStdString();
    waitUntilLoaded();

    // "T000.7" does not fit GROUP.NN, so its card is in Others.
    pressGroup(QStringLiteral("Others"));
    pressOnCard(QStringLiteral("T000.7"), Names::editPortButton);
    ASSERT_NE(waitForVisible(window.get(), QLatin1String(Names::editDialog)), nullptr);
    EXPECT_EQ(warning(), QStringLiteral("This device will not be exported: id not in the form GROUP.NN"));
    click(Names::editCancelButton);
    // The edit dialog must be closed before the next card is pressed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return named(Names::editDialog) == nullptr; }));

    // "T000.07" fits the form, so its edit dialog shows no warning.
    pressGroup(QStringLiteral("T000"));
    pressOnCard(QStringLiteral("T000.07"), Names::editPortButton);
    ASSERT_NE(waitForVisible(window.get(), QLatin1String(Names::editDialog)), nullptr);
    EXPECT_EQ(warning(), QString());
    click(Names::editCancelButton);
}

// Checks selection by a card click, the edit dialog's port range, the trimmed save, and that the
// selection survives the reload after a save.
TEST_F(KepwareDevicesScreenTest, TheEditDialogChangesOnlyValidPortsAndKeepsTheSelection)
{
    setDevices({{"T000.07", 40000}, {"T000.08", 40001}});
    openScreen();
    pressGroup(QStringLiteral("T000"));
    // A click on the card itself, not a button, selects it.
    pressOnCard(QStringLiteral("T000.07"), nullptr);
    EXPECT_EQ(screen->selectedDeviceId(), QStringLiteral("T000.07"));
    EXPECT_TRUE(deviceCard(QStringLiteral("T000.07"))->isSelected());
    EXPECT_FALSE(deviceCard(QStringLiteral("T000.08"))->isSelected());

    pressOnCard(QStringLiteral("T000.07"), Names::editPortButton);
    ASSERT_NE(waitForVisible(window.get(), QLatin1String(Names::editDialog)), nullptr);
    EXPECT_EQ(labelText(named(Names::editDialog), QLatin1String(Names::editDeviceId)), QStringLiteral("T000.07"));
    EXPECT_EQ(field(Names::editPortEdit)->text(), QStringLiteral("40000"));
    // Out-of-range, non-numeric, empty and negative ports all give the same message and keep the
    // dialog open.
    for (const char *port : {"0", "65536", "abc", "", "-1"}) {
        field(Names::editPortEdit)->setText(QLatin1String(port));
        click(Names::editSaveButton);
        EXPECT_EQ(notice(), QStringLiteral("Port must be an integer from 1 to 65535")) << port;
        EXPECT_NE(named(Names::editDialog), nullptr) << port;
    }
    // None of the refused ports may reach the service.
    EXPECT_EQ(requestsNamed(QStringLiteral("UpdateKepwareDevicePort")), 0);

    // Spaces around the port are trimmed and 40100 is accepted.
    field(Names::editPortEdit)->setText(QStringLiteral(" 40100 "));
    const int loads = requestsNamed(QStringLiteral("GetKepwareDevices"));
    click(Names::editSaveButton);
    ASSERT_TRUE(waitForNotice(QStringLiteral("Device T000.07 port updated to 40100")));
    EXPECT_EQ(noticeKind(), NoticeBar::Kind::Success);
    waitForReload(loads);
    // The reload rebuilds the list, so this waits until a visible card for the id exists again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return deviceCard(QStringLiteral("T000.07")) != nullptr; }));
    EXPECT_EQ(labelText(deviceCard(QStringLiteral("T000.07")), QLatin1String(Names::devicePort)),
              QStringLiteral("Port: 40100"));
    // The selection is kept across the reload.
    EXPECT_TRUE(deviceCard(QStringLiteral("T000.07"))->isSelected());

    // Cancel sends nothing.
    pressOnCard(QStringLiteral("T000.08"), Names::editPortButton);
    ASSERT_NE(waitForVisible(window.get(), QLatin1String(Names::editDialog)), nullptr);
    click(Names::editCancelButton);
    drainEvents();
    EXPECT_EQ(named(Names::editDialog), nullptr);
    // The one update is the earlier save; Cancel added none.
    EXPECT_EQ(requestsNamed(QStringLiteral("UpdateKepwareDevicePort")), 1);
}

// Checks that a delete asks first, that Cancel and Escape send nothing, that a confirmed delete
// clears the selection, and that a long question wraps.
TEST_F(KepwareDevicesScreenTest, DeletingAsksFirstAndClearsTheSelection)
{
    setDevices({{"T000.07", 40000}});
    openScreen();
    pressGroup(QStringLiteral("T000"));
    // The device is selected first so that clearing the selection can be checked after the delete.
    pressOnCard(QStringLiteral("T000.07"), nullptr);

    pressOnCard(QStringLiteral("T000.07"), Names::deleteButton);
    QWidget *dialog = waitForVisible(window.get(), QLatin1String(Names::deleteDialog));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(labelText(dialog, QLatin1String(ObjectNames::dialogTitle)), QStringLiteral("Delete device"));
    EXPECT_EQ(labelText(dialog, QLatin1String(ObjectNames::dialogMessage)),
              QStringLiteral("Are you sure you want to delete T000.07?"));
    clickAsOperator(buttonWithText(dialog, QStringLiteral("Cancel")));
    drainEvents();
    // No remove request was sent after Cancel.
    EXPECT_EQ(requestsNamed(QStringLiteral("RemoveKepwareDevice")), 0);

    // Escape answers no as well.
    pressOnCard(QStringLiteral("T000.07"), Names::deleteButton);
    dialog = waitForVisible(window.get(), QLatin1String(Names::deleteDialog));
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog, Qt::Key_Escape);
    drainEvents();
    EXPECT_EQ(named(Names::deleteDialog), nullptr);
    EXPECT_EQ(requestsNamed(QStringLiteral("RemoveKepwareDevice")), 0);

    pressOnCard(QStringLiteral("T000.07"), Names::deleteButton);
    dialog = waitForVisible(window.get(), QLatin1String(Names::deleteDialog));
    ASSERT_NE(dialog, nullptr);
    clickAsOperator(buttonWithText(dialog, QStringLiteral("Delete")));
    ASSERT_TRUE(waitForNotice(QStringLiteral("Device T000.07 deleted successfully!")));
    // Deleting the selected device leaves no selection.
    EXPECT_EQ(screen->selectedDeviceId(), std::nullopt);
    // It was the only device, so the list becomes the empty page.
    ASSERT_NE(waitForVisible(window.get(), QLatin1String(Names::emptyPage)), nullptr);

    // An id too long for one line: the question wraps and all of it shows.
    const QString longId = QStringLiteral("Line 4 packing station, left conveyor PLC, spare unit");
    // The fake core now holds only this id; the refresh loads it and the id has no group prefix,
    // so it is in Others.
    setDevices({{longId, 40000}});
    click(Names::refreshButton);
    waitUntilLoaded();
    pressGroup(QStringLiteral("Others"));
    pressOnCard(longId, Names::deleteButton);
    dialog = waitForVisible(window.get(), QLatin1String(Names::deleteDialog));
    ASSERT_NE(dialog, nullptr);
    drainEvents();
    auto *question = dialog->findChild<QLabel *>(QLatin1String(ObjectNames::dialogMessage));
    ASSERT_NE(question, nullptr);
    // A height for the current width above one line's spacing means the text needs more than one
    // line.
    EXPECT_GT(question->heightForWidth(question->width()), question->fontMetrics().lineSpacing());
    // The label is at least that tall, so no wrapped line is cut off.
    EXPECT_GE(question->height(), question->heightForWidth(question->width()));
    clickAsOperator(buttonWithText(dialog, QStringLiteral("Cancel")));
}

TEST_F(KepwareDevicesScreenTest, ExportAppendsJsonAndSaysWhatItWrote)
{
    // The fake core holds no devices yet.
    openScreen();
    // No devices: a warning, and no save dialog.
    click(Names::exportButton);
    ASSERT_TRUE(waitForNotice(QStringLiteral("No devices to export")));
    EXPECT_EQ(noticeKind(), NoticeBar::Kind::Warning);
    // With nothing to export, the file chooser is never asked for a path.
    EXPECT_TRUE(fileChooser.questions().isEmpty());

    // Three devices in two groups: T000 and T001.
    setDevices({{"T000.07", 40000}, {"T000.08", 40001}, {"T001.01", 40002}});
    const struct
    {
        QString typed;
        QString written;
    } names[] = {
        {files.filePath(QStringLiteral("plant")), files.filePath(QStringLiteral("plant.json"))},
        {files.filePath(QStringLiteral("PLANT.JSON")), files.filePath(QStringLiteral("PLANT.JSON"))},
    };
    for (const auto &name : names) {
        fileChooser.queueAnswer(name.typed);
        click(Names::exportButton);
        const QString expected =
            QStringLiteral("Saved %1. 2 channel(s), 3 device(s), SETTIME included (port 30003).").arg(name.written);
        ASSERT_TRUE(waitForNotice(expected)) << notice().toStdString();
        EXPECT_EQ(noticeKind(), NoticeBar::Kind::Success);
        const QByteArray written = fileBytes(name.written);
        // The file starts with the UTF-8 byte order mark.
        EXPECT_TRUE(written.startsWith("\xEF\xBB\xBF"));
        const nlohmann::ordered_json project = decodeKepwareProjectBytes(written);
        EXPECT_EQ(project["project"]["channels"].size(), 3u); // SETTIME, T000, T001
    }
    // The upper-case name did not get a second extension.
    EXPECT_FALSE(QFile::exists(files.filePath(QStringLiteral("PLANT.JSON.json"))));
    EXPECT_EQ(fileChooser.questions().last(), QStringLiteral("save: Save Kepware configuration"));
    // The work overlay is gone once the export has finished.
    EXPECT_FALSE(screen->workOverlay()->isShown());

    // Cancelling the save dialog writes nothing and says nothing.
    shell->noticeBar()->hide();
    // An empty answer stands for cancelling the save dialog.
    fileChooser.queueAnswer(std::nullopt);
    click(Names::exportButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileChooser.pendingAnswers() == 0; }));
    drainEvents();
    EXPECT_EQ(notice(), QString());
    // Only the two exports above exist in the directory.
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(KepwareDevicesScreenTest, ExportNamesTheDevicesItLeavesOutUntilDismissedAndLogsThemAll)
{
    // T000.7 and an eleven-character group are not ids the import accepts;
    // the whole group T002 lies outside the positions 01 to 20.
    QList<std::pair<QString, int>> listed{{"T000.07", 40000}, {"T000.08", 40001}, {"T001.01", 40002},
                                          {"T001.02", 40003}, {"T000.7", 40004},  {"ABCDEFGHIJK.01", 40005}};
    // Thirty more devices, T002.21 to T002.50, with ports 41021 to 41050, all outside positions 01
    // to 20.
    for (int position = 21; position <= 50; ++position)
        listed.append({QStringLiteral("T002.%1").arg(position), 41000 + position});
    setDevices(listed);
    openScreen();
    // Shortens fading notices to 500 ms so the check below can show that this notice does not
    // fade.
    shell->noticeBar()->setDurationOverride(std::chrono::milliseconds(500));
    const QString path = files.filePath(QStringLiteral("plant.json"));
    fileChooser.queueAnswer(path);
    click(Names::exportButton);
    // 4 devices are written. 2 + 30 = 32 are left out; the notice names the first three, in the
    // order listed, and counts the other 29.
    const QString expected = QStringLiteral("Saved %1. 2 channel(s), 4 device(s), SETTIME included (port 30003). "
                                            "32 devices not exported: T000.7 — id not in the form GROUP.NN; "
                                            "ABCDEFGHIJK.01 — id not in the form GROUP.NN; "
                                            "T002.21 — position 21 is outside 01 to 20; "
                                            "and 29 more (all of them in the operation log)")
                                 .arg(path);
    ASSERT_TRUE(waitForNotice(expected)) << notice().toStdString();
    // Leaving devices out makes the notice a warning, not a success.
    EXPECT_EQ(noticeKind(), NoticeBar::Kind::Warning);

    // Every device left out is in the operation log, after the notice's text.
    const QStringList lines = appLog.logs();
    // Log lines end in a newline, so the summary is matched with one appended.
    const qsizetype summary = lines.indexOf(expected + u'\n');
    ASSERT_GE(summary, 0);
    // The lines right after the summary name the left-out devices in the order listed.
    EXPECT_EQ(lines.mid(summary + 1, 2), (QStringList{"Not exported: T000.7 — id not in the form GROUP.NN\n",
                                                      "Not exported: ABCDEFGHIJK.01 — id not in the form GROUP.NN\n"}));
    // The last T002 device is logged too, though the notice does not name it.
    EXPECT_TRUE(lines.contains(QStringLiteral("Not exported: T002.50 — position 50 is outside 01 to 20\n")));

    // The notice outlasts every fading duration and goes when clicked.
    ASSERT_TRUE(test_support::passTimersDueWithin(std::chrono::milliseconds(1000)));
    EXPECT_EQ(notice(), expected);
    QTest::mouseClick(shell->noticeBar(), Qt::LeftButton);
    EXPECT_EQ(notice(), QString());

    // No channel for a group none of whose devices was written.
    const nlohmann::ordered_json project = decodeKepwareProjectBytes(fileBytes(path));
    QStringList channels;
    // Lists each channel as "name: device count", in the order of the written project.
    for (const nlohmann::ordered_json &channel : project["project"]["channels"])
        channels.append(QStringLiteral("%1: %2")
                            .arg(QString::fromStdString(channel["common.ALLTYPES_NAME"].get<std::string>()))
                            .arg(channel["devices"].size()));
    // T002 had no device written, so it gets no channel.
    EXPECT_EQ(channels, (QStringList{"SETTIME: 1", "T000: 2", "T001: 2"}));
}

TEST_F(KepwareDevicesScreenTest, SyncWritesTheSyncedFileBesideTheOriginal)
{
    // The service holds T000.07 on 40000 and T000.08 on 40001.
    setDevices({{"T000.07", 40000}, {"T000.08", 40001}});
    // A project made for other ports, with a device the service does not know.
    const QList<KepwareDevice> before{{QStringLiteral("T000.07"), 1, 40000},
                                      {QStringLiteral("T000.08"), 2, 30000},
                                      {QStringLiteral("T000.09"), 3, 30001}};
    // The project is built with the program's own template and generator and written to disk as
    // the file to sync.
    const QByteArray original = kepwareJsonToBytes(generateKepwareProject(readKepwareTemplateText(), before).json);
    const QString plant = files.filePath(QStringLiteral("plant.json"));
    writeFile(plant, original);
    openScreen();

    fileChooser.queueAnswer(plant);
    click(Names::syncButton);
    // The synced copy is named after the original with "_ports_synced" before ".json".
    const QString synced = files.filePath(QStringLiteral("plant_ports_synced.json"));
    ASSERT_TRUE(waitForNotice(QStringLiteral("Saved %1. Updated 1, unchanged 1, unmatched 1.").arg(synced)))
        << notice().toStdString();
    EXPECT_EQ(noticeKind(), NoticeBar::Kind::Success);
    // The original file is left byte for byte as it was.
    EXPECT_EQ(fileBytes(plant), original);
    const nlohmann::ordered_json project = decodeKepwareProjectBytes(fileBytes(synced));
    // In the project's channel list, index 1 is T000 and its second device is T000.08, now on the
    // service's port.
    EXPECT_EQ(project["project"]["channels"][1]["devices"][1]["servermain.DEVICE_ETHERNET_COMMUNICATIONS_PORT"], 40001);

    // Not a project: nothing is written.
    const QString notes = files.filePath(QStringLiteral("notes.json"));
    // Valid JSON without a project object is refused.
    writeFile(notes, QByteArray("{\"channels\": []}"));
    fileChooser.queueAnswer(notes);
    click(Names::syncButton);
    ASSERT_TRUE(waitForNotice(QStringLiteral("Invalid Kepware JSON file: Not a Kepware project JSON file")));
    EXPECT_EQ(noticeKind(), NoticeBar::Kind::Failure);
    // A refused file produces no synced copy.
    EXPECT_FALSE(QFile::exists(files.filePath(QStringLiteral("notes_ports_synced.json"))));
}

TEST_F(KepwareDevicesScreenTest, TheTemplateIsSavedAsXlsx)
{
    openScreen();
    const struct
    {
        QString typed;
        QString written;
    } names[] = {
        {files.filePath(QStringLiteral("devices")), files.filePath(QStringLiteral("devices.xlsx"))},
        {files.filePath(QStringLiteral("TEMPLATE.XLSX")), files.filePath(QStringLiteral("TEMPLATE.XLSX"))},
    };
    for (const auto &name : names) {
        fileChooser.queueAnswer(name.typed);
        click(Names::templateButton);
        ASSERT_TRUE(waitForNotice(QStringLiteral("Template saved: ") + name.written)) << notice().toStdString();
        EXPECT_EQ(noticeKind(), NoticeBar::Kind::Success);
        // Reads the saved template back with the import's own reader.
        const DeviceSheet sheet = readDeviceSheet(fileBytes(name.written));
        // The header row sits at column positions 0 and 1, and no device rows follow it.
        EXPECT_EQ(sheet.columns, (DeviceSheetColumns{0, 1}));
        EXPECT_TRUE(sheet.deviceRows.isEmpty());
    }
    EXPECT_EQ(fileChooser.questions().last(), QStringLiteral("save: Save Kepware template"));
}

TEST_F(KepwareDevicesScreenTest, ImportShowsRowProgressAndASummaryInItsColour)
{
    // Existing devices on the service, which the sheet's rows are compared against.
    setDevices({{"T000.01", 40001}, {"T000.02", 40002}});
    openScreen();
    // Each create waits a little, so the progress can be seen.
    core.addFault({{"operation", "CreateKepwareDevice"}, {"delayMs", 300}});
    const QList<WrittenRow> rows{
        {QStringLiteral("Port"), {}, QStringLiteral(" DEVICE NAME ")},
        {40007.0, {}, QStringLiteral("T000.07")},          // created
        {QStringLiteral("40000.5"), {}, QStringLiteral("T000.08")}, // not a whole number
        {40021.0, {}, QStringLiteral("T000.21")},          // no device position
        {40001.0, {}, QStringLiteral("T000.01")},          // same port
        {40102.0, {}, QStringLiteral("T000.02")},          // new port
        {40017.0, {}, QStringLiteral("T000.07")},          // created above: its port changes
    };
    const QString sheet = files.filePath(QStringLiteral("devices.xlsx"));
    writeFile(sheet, test_support::xlsxWrittenByLibxlsxwriter(rows));
    // Clears the record so the request sequence below starts at the import.
    core.clearRequests();

    fileChooser.queueAnswer(sheet);
    click(Names::importButton);
    // The overlay shows row progress out of the 6 data rows; the heading row is not counted.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return screen->workOverlay()->isShown() && screen->workOverlay()->progressText().endsWith(" of 6 rows");
    }));
    EXPECT_NE(named(Names::workProgressBar), nullptr);
    // 1 created (T000.07); 2 updated (T000.02 and the second T000.07 row); 3 ignored (the
    // fractional port, position 21, and the unchanged port).
    ASSERT_TRUE(waitForNotice(QStringLiteral("Created 1. Updated 2 port(s). Ignored 3. Failed 0.")))
        << notice().toStdString();
    EXPECT_EQ(noticeKind(), NoticeBar::Kind::Success);
    EXPECT_FALSE(screen->workOverlay()->isShown());
    EXPECT_FALSE(screen->isImporting());
    // One load before the rows, the rows one by one, one reload after.
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestsNamed(QStringLiteral("GetKepwareDevices")) == 2; }));
    // The second T000.07 row becomes a port update, not a second create, because the import knows
    // the first row created it.
    EXPECT_EQ(core.operationNames(),
              (QStringList{"GetKepwareDevices", "CreateKepwareDevice", "UpdateKepwareDevicePort",
                           "UpdateKepwareDevicePort", "GetKepwareDevices"}));
    waitUntilLoaded();

    // A row the service refuses turns the summary orange.
    core.control({{"clearFaults", true}});
    core.addFault({{"operation", "CreateKepwareDevice"}, {"respond", "graphqlError"}, {"message", "No"}});
    writeFile(sheet, test_support::xlsxWrittenByLibxlsxwriter(
                         {{QStringLiteral("Device Name"), QStringLiteral("Port")}, {QStringLiteral("T009.01"), 1.0}}));
    fileChooser.queueAnswer(sheet);
    click(Names::importButton);
    // One failed row turns the summary into a warning.
    ASSERT_TRUE(waitForNotice(QStringLiteral("Created 0. Updated 0 port(s). Ignored 0. Failed 1.")));
    EXPECT_EQ(noticeKind(), NoticeBar::Kind::Warning);
    waitUntilLoaded();

    // Only the heading row: all four counts 0, in green.
    writeFile(sheet, test_support::xlsxWrittenByLibxlsxwriter({{QStringLiteral("Device Name"), QStringLiteral("Port")}}));
    fileChooser.queueAnswer(sheet);
    click(Names::importButton);
    ASSERT_TRUE(waitForNotice(QStringLiteral("Created 0. Updated 0 port(s). Ignored 0. Failed 0.")));
    EXPECT_EQ(noticeKind(), NoticeBar::Kind::Success);
}

// Checks that an import which fails before any row is sent shows the reason as a failure notice
// and starts no work.
TEST_F(KepwareDevicesScreenTest, AnImportThatCannotStartSaysWhyInRed)
{
    openScreen();
    const QString wrongColumns = files.filePath(QStringLiteral("wrong.xlsx"));
    writeFile(wrongColumns, test_support::xlsxWrittenByLibxlsxwriter(
                                {{QStringLiteral("Device"), QStringLiteral("Port")}, {QStringLiteral("T000.01"), 1.0}}));
    const QString oldFormat = files.filePath(QStringLiteral("old.xls"));
    // Bytes that are not an .xlsx workbook.
    writeFile(oldFormat, QByteArray("\xD0\xCF\x11\xE0 an old workbook"));
    const QString emptyFile = files.filePath(QStringLiteral("empty.xlsx"));
    writeFile(emptyFile, QByteArray());

    const struct
    {
        QString path;
        QString message;
    } cases[] = {
        {wrongColumns, QStringLiteral("Missing required columns: Device Name, Port")},
        {emptyFile, QStringLiteral("Cannot read selected file")},
        {files.filePath(QStringLiteral("missing.xlsx")), QStringLiteral("Cannot read selected file")},
    };
    for (const auto &entry : cases) {
        fileChooser.queueAnswer(entry.path);
        click(Names::importButton);
        ASSERT_TRUE(waitForNotice(entry.message)) << entry.path.toStdString() << ": " << notice().toStdString();
        EXPECT_EQ(noticeKind(), NoticeBar::Kind::Failure);
        // Hides each notice so the next case's wait sees its own notice.
        shell->noticeBar()->hide();
    }

    // Not an .xlsx workbook: the reader's reason, in red.
    fileChooser.queueAnswer(oldFormat);
    click(Names::importButton);
    // The expected text is not written here. The reader's own error text for these bytes is
    // produced below and compared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notice().isEmpty(); }));
    EXPECT_EQ(noticeKind(), NoticeBar::Kind::Failure);
    std::optional<QString> readerText;
    try {
        // Calls the same reader directly to learn the text it throws for this file.
        readDeviceSheet(fileBytes(oldFormat));
    } catch (const XlsxReadError &error) {
        readerText = error.text();
    }
    ASSERT_TRUE(readerText.has_value());
    EXPECT_EQ(notice(), *readerText);
    // None of the failed starts sent a create or left the overlay up.
    EXPECT_EQ(requestsNamed(QStringLiteral("CreateKepwareDevice")), 0);
    EXPECT_FALSE(screen->workOverlay()->isShown());
}

// Counts the paint events of every widget of the program.
class PaintCounter : public QObject
{
public:
    // Counts paint events from every widget while the filter is installed on the application.
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Passes each event on unchanged, so counting never blocks painting.
        return QObject::eventFilter(watched, event);
    }
};

// Checks that the window keeps painting while a sync or an import waits for its file to arrive.
TEST_F(KepwareDevicesScreenTest, TheWindowKeepsPaintingWhileAProjectOrASheetIsRead)
{
    setDevices({{"T000.07", 40000}});
    // A project whose only device matches the service, so the sync updates nothing.
    const QByteArray project =
        kepwareJsonToBytes(generateKepwareProject(readKepwareTemplateText(), {{QStringLiteral("T000.07"), 1, 40000}}).json);
    // A sheet whose only row has the same port as the service, so the import ignores it.
    const QByteArray sheet = test_support::xlsxWrittenByLibxlsxwriter(
        {{QStringLiteral("Device Name"), QStringLiteral("Port")}, {QStringLiteral("T000.07"), 40000.0}});
    openScreen();
    const struct
    {
        const char *name;
        const char *button;
        QByteArray content;
        QString notice;
    } cases[] = {
        {"project.json", Names::syncButton, project,
         QStringLiteral("Saved %1. Updated 0, unchanged 1, unmatched 0.")
             .arg(QDir::toNativeSeparators(files.filePath(QStringLiteral("project_ports_synced.json"))))},
        {"sheet.xlsx", Names::importButton, sheet, QStringLiteral("Created 0. Updated 0 port(s). Ignored 1. Failed 0.")},
    };
    for (const auto &entry : cases) {
        // The file arrives only when the test lets it: until then the program
        // is reading it.
        test_support::HeldBackFile held(files.filePath(QLatin1String(entry.name)), entry.content);
        ASSERT_TRUE(held.isMade());
        PaintCounter counter;
        // Installed on the application so that paints of every widget are counted.
        qApp->installEventFilter(&counter);
        QTimer repaint;
        // Asks the window to repaint every 5 ms, so a responsive event loop produces paints
        // quickly.
        QObject::connect(&repaint, &QTimer::timeout, window.get(), [this] { window->update(); });
        repaint.start(5);

        fileChooser.queueAnswer(files.filePath(QLatin1String(entry.name)));
        click(entry.button);
        // Waits up to 30 seconds for five paints while the file is still held.
        const bool paintedWhileReading = QTest::qWaitFor([&] { return counter.paints >= 5; }, 30000);
        // Read before the release, so it shows the overlay was up while the file was being waited
        // for.
        const bool workShown = screen->workOverlay()->isShown();
        held.release();
        // Removed before the checks so later events are not counted.
        qApp->removeEventFilter(&counter);

        // Both conditions must hold: the paints and the test's own release of the file.
        EXPECT_TRUE(paintedWhileReading && held.releasedByTest()) << entry.name;
        EXPECT_TRUE(workShown) << entry.name;
        ASSERT_TRUE(waitForNotice(entry.notice)) << entry.name << ": " << notice().toStdString();
        // Lets the reload that follows the work finish before the next case.
        waitUntilLoaded();
    }
}

TEST_F(KepwareDevicesScreenTest, WorkThatEndsAfterTheScreenWentDoesNothingMore)
{
    // The screen that went is deleted at once, or hidden and deleted only later.
    for (const bool deletedLater : {false, true}) {
        // Labels any failure with the variant that caused it.
        SCOPED_TRACE(deletedLater ? "deleted later" : "deleted at once");
        const int endedAfterTheScreenWent = workEndsAfterTheScreenWent(deletedLater);
        // A fatal failure inside the helper ends the test rather than running the second variant
        // on a broken state.
        if (HasFatalFailure())
            return;
        // All three pieces of work were still running when the screen left.
        EXPECT_EQ(endedAfterTheScreenWent, 3);
    }
}

// Starts an export, a delete and an import, leaves the screen while each is running, and checks
// that nothing appears once each ends. It returns how many were still running at the moment the
// screen left.
int KepwareDevicesScreenTest::workEndsAfterTheScreenWent(bool deletedLater)
{
    int endedAfterTheScreenWent = 0;
    setDevices({{"T000.07", 40000}});
    const qsizetype questionsBefore = fileChooser.questions().size();
    // When deletedLater is set, this keeps the screen that went until expectNothingMore resets it.
    std::optional<ReplacedScreenHold> hold;
    const auto leaveScreen = [&] {
        // Hides any earlier notice so a notice from the ended work would be seen.
        shell->noticeBar()->hide();
        // Takes hold of the screen before the route changes away from it.
        if (deletedLater)
            hold.emplace(screen);
        shell->router()->navigate(QStringLiteral("/home"));
        drainEvents();
    };
    const auto expectNothingMore = [&] {
        // Lets the ended work deliver whatever it still would.
        drainEvents();
        EXPECT_EQ(shell->router()->currentRoute(), QStringLiteral("/home"));
        EXPECT_EQ(notice(), QString());
        // A visible dialog title would mean a dialog was opened after the screen went.
        EXPECT_EQ(findVisible(window.get(), QLatin1String(ObjectNames::dialogTitle)), nullptr);
        // A new file-chooser question would mean the export went on to ask for a path.
        EXPECT_EQ(fileChooser.questions().size(), questionsBefore);
        // Releases the held screen, if any, once the checks are done.
        hold.reset();
    };

    // An export whose device load is still running.
    openScreen();
    // Only this next load is delayed, by 2.5 seconds, so the export's own load is still running
    // when the screen is left.
    core.addFault({{"operation", "GetKepwareDevices"}, {"delayMs", 2500}, {"times", 1}});
    click(Names::exportButton);
    // Checked right after the click: the export must already have started its load.
    if (!coreCubit()->is<ShowLoading>()) {
        ADD_FAILURE() << "the export's device load did not start";
        return endedAfterTheScreenWent;
    }
    leaveScreen();
    // Counts this case only if the load was still running after the screen left.
    endedAfterTheScreenWent += coreCubit()->is<ShowLoading>() ? 1 : 0;
    // Waits for the delayed load to end before checking that nothing follows it.
    waitUntilLoaded();
    expectNothingMore();

    // A delete whose call is still running.
    openScreen();
    pressGroup(QStringLiteral("T000"));
    pressOnCard(QStringLiteral("T000.07"), Names::deleteButton);
    QWidget *dialog = waitForVisible(window.get(), QLatin1String(Names::deleteDialog));
    if (dialog == nullptr) {
        ADD_FAILURE() << "no delete dialog";
        return endedAfterTheScreenWent;
    }
    // Delays only the remove the Delete button sends.
    core.addFault({{"operation", "RemoveKepwareDevice"}, {"delayMs", 2500}, {"times", 1}});
    clickAsOperator(buttonWithText(dialog, QStringLiteral("Delete")));
    if (!QTest::qWaitFor([&] { return coreCubit()->is<ShowLoading>(); })) {
        ADD_FAILURE() << "the delete did not start";
        return endedAfterTheScreenWent;
    }
    leaveScreen();
    // Counts this case if the remove was still running after the screen left.
    endedAfterTheScreenWent += coreCubit()->is<ShowLoading>() ? 1 : 0;
    // The deletion itself still completes in the shared state; only the screen's follow-up is
    // absent.
    EXPECT_TRUE(QTest::qWaitFor([&] { return coreCubit()->is<KepwareDeviceDeleted>(); }));
    expectNothingMore();

    // An import whose rows are still running: they go on, but no summary and
    // no reload follow.
    openScreen();
    // Each create waits a second, so the two rows are still running when the screen is left.
    core.addFault({{"operation", "CreateKepwareDevice"}, {"delayMs", 1000}});
    const QString sheet = files.filePath(QStringLiteral("devices.xlsx"));
    writeFile(sheet, test_support::xlsxWrittenByLibxlsxwriter({{QStringLiteral("Device Name"), QStringLiteral("Port")},
                                                               {QStringLiteral("T001.01"), 41001.0},
                                                               {QStringLiteral("T001.02"), 41002.0}}));
    fileChooser.queueAnswer(sheet);
    // Counts network replies the program has handled from here on.
    const test_support::HandledReplies handled(network);
    // Requests before the import, so only those the import sent are compared with the handled
    // replies.
    const qsizetype requestsBefore = core.requests().size();
    click(Names::importButton);
    if (!QTest::qWaitFor([&] { return screen->isImporting(); })) {
        ADD_FAILURE() << "the import did not start";
        return endedAfterTheScreenWent;
    }
    leaveScreen();
    // Fewer than 2 devices on the service means the rows were still running when the screen left.
    endedAfterTheScreenWent += core.state()["devices"].size() < 2u ? 1 : 0;
    // Load count after leaving, so that a reload caused by the import would show up as a change.
    const int loadsBefore = requestsNamed(QStringLiteral("GetKepwareDevices"));
    // The import has ended once both rows are in and the program has handled
    // every answer the service gave since it began.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Both rows are in, and every request sent since the import began has had its reply
            // handled.
            return core.state()["devices"].size() == 2u &&
                   handled.count() == static_cast<int>(core.requests().size() - requestsBefore);
        },
        20000));
    // No load was started after the rows ended.
    EXPECT_FALSE(coreCubit()->is<ShowLoading>()) << "the devices are loaded again";
    // No reload request reached the service.
    EXPECT_EQ(requestsNamed(QStringLiteral("GetKepwareDevices")), loadsBefore);
    drainEvents();
    EXPECT_EQ(shell->router()->currentRoute(), QStringLiteral("/home"));
    EXPECT_EQ(notice(), QString());
    // Between 0 and 3; the test expects 3.
    return endedAfterTheScreenWent;
}

} // namespace

// The fleet's wire format and the fleet view's model: what another panel
// sends is outside input, so anything that is not a state changes nothing.
#include "home/data/fleet/FleetBrokerAddress.h"
#include "home/data/fleet/FleetPanelReport.h"
#include "home/data/fleet/FleetTopic.h"
#include "home/logic/fleet/FleetTableModel.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QSortFilterProxyModel>

namespace {

const QDateTime kNow = QDateTime(QDate(2026, 12, 16), QTime(21, 45, 0), Qt::UTC);

FleetPanelReport panelReport(const QString &host, const QString &coreVersion = QStringLiteral("1.1.1"))
{
    FleetPanelReport report;
    report.host = host;
    report.site = QStringLiteral("plant-a");
    report.programVersion = QStringLiteral("1.0.0");
    report.toolVersion = QStringLiteral("0.5.5");
    report.coreVersion = coreVersion;
    report.services = {FleetServiceReport{QStringLiteral("running"), 5550},
                       FleetServiceReport{QStringLiteral("stopped"), 2220},
                       FleetServiceReport{QStringLiteral("running"), 12345}};
    report.changedAt = kNow.addSecs(-600);
    report.reportedAt = kNow.addSecs(-120);
    return report;
}

FleetPanelUpdate update(const QString &host, const QByteArray &payload, bool retained = false)
{
    return FleetPanelUpdate{FleetTopic::PanelKey{QStringLiteral("plant-a"), host}, payload, retained};
}

class FleetTableModelTest : public ::testing::Test
{
protected:
    QString cell(const QString &host, int column)
    {
        const int row = model.rowOf(FleetTopic::PanelKey{QStringLiteral("plant-a"), host});
        return row < 0 ? QStringLiteral("<no row>") : model.index(row, column).data().toString();
    }

    FleetTableModel model{[] { return kNow; }};
};

TEST(FleetPanelReportTest, ReadsBackWhatItWrites)
{
    const FleetPanelReport sent = panelReport(QStringLiteral("PLANT-PC-07"));
    const QByteArray payload = encodeFleetPanelReport(sent);
    EXPECT_TRUE(payload.startsWith(R"({"host":"PLANT-PC-07","site":"plant-a","state":"online",)")) << payload.toStdString();
    EXPECT_EQ(parseFleetPanelReport(payload), sent);

    FleetPanelReport will;
    will.host = QStringLiteral("PLANT-PC-07");
    will.online = false;
    EXPECT_EQ(parseFleetPanelReport(encodeFleetPanelReport(will)), will);
}

TEST_F(FleetTableModelTest, AnythingButAStateChangesNothing)
{
    model.apply({update(QStringLiteral("good"), encodeFleetPanelReport(panelReport(QStringLiteral("good"))))});
    ASSERT_EQ(model.rowCount(), 1);
    const QByteArray nested = QByteArray(5000, '[') + QByteArray(5000, ']');
    const QByteArray huge = R"({"state":"online","host":")" + QByteArray(20000, 'x') + R"("})";
    const QList<QByteArray> notStates{"{\"state\":", "[1,2]", "\"online\"", R"({"host":"good"})",
                                      R"({"state":"maybe"})", R"({"state":5})", nested, huge, "\xff\xfe{}"};
    for (const QByteArray &payload : notStates) {
        model.apply({update(QStringLiteral("good"), payload), update(QStringLiteral("other"), payload)});
        EXPECT_EQ(model.rowCount(), 1) << payload.left(40).toStdString();
        EXPECT_EQ(cell(QStringLiteral("good"), FleetTableModel::StateColumn), QStringLiteral("online"));
    }

    // A state with fields of the wrong type, too long or with control
    // characters: shown, with those fields not reported.
    model.apply({update(QStringLiteral("odd"),
                        R"({"state":"online","toolVersion":5,"coreVersion":"1.1.1\u0007","programVersion":")" +
                            QByteArray(40, '9') +
                            R"(","services":{"postgres":{"status":"running","port":70000},"mosquitto":[]}})")});
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(cell(QStringLiteral("odd"), FleetTableModel::ToolVersionColumn), QStringLiteral("—"));
    EXPECT_EQ(cell(QStringLiteral("odd"), FleetTableModel::CoreVersionColumn), QStringLiteral("—"));
    EXPECT_EQ(cell(QStringLiteral("odd"), FleetTableModel::ProgramVersionColumn), QStringLiteral("—"));
    EXPECT_EQ(cell(QStringLiteral("odd"), FleetTableModel::DatabaseColumn), QStringLiteral("running"));
    EXPECT_EQ(cell(QStringLiteral("odd"), FleetTableModel::DataServiceColumn), QStringLiteral("—"));
    EXPECT_EQ(cell(QStringLiteral("odd"), FleetTableModel::HostColumn), QStringLiteral("odd"));
}

TEST_F(FleetTableModelTest, ShowsStatesWithHowLongAgo)
{
    FleetPanelReport offline;
    offline.host = QStringLiteral("retained-will");
    offline.online = false;
    model.apply({update(QStringLiteral("reporting"), encodeFleetPanelReport(panelReport(QStringLiteral("reporting")))),
                 // A will kept from before: when it happened is not known.
                 update(QStringLiteral("retained-will"), encodeFleetPanelReport(offline), true),
                 // A will as it happens: now.
                 update(QStringLiteral("live-will"), encodeFleetPanelReport(offline))});
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(cell(QStringLiteral("reporting"), FleetTableModel::StateColumn), QStringLiteral("online"));
    EXPECT_EQ(cell(QStringLiteral("reporting"), FleetTableModel::UpdatedColumn), QStringLiteral("2 min ago"));
    EXPECT_EQ(cell(QStringLiteral("reporting"), FleetTableModel::DatabaseColumn), QStringLiteral("running · 5550"));
    EXPECT_EQ(cell(QStringLiteral("reporting"), FleetTableModel::DataServiceColumn), QStringLiteral("stopped · 2220"));
    EXPECT_EQ(cell(QStringLiteral("retained-will"), FleetTableModel::StateColumn), QStringLiteral("offline"));
    EXPECT_EQ(cell(QStringLiteral("retained-will"), FleetTableModel::UpdatedColumn), QStringLiteral("—"));
    EXPECT_EQ(cell(QStringLiteral("live-will"), FleetTableModel::UpdatedColumn), QStringLiteral("just now"));
    EXPECT_EQ(cell(QStringLiteral("live-will"), FleetTableModel::HostColumn), QStringLiteral("retained-will"));
    EXPECT_EQ(model.onlineCount(), 1);

    // A removed retained state removes the panel.
    model.apply({update(QStringLiteral("live-will"), QByteArray())});
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.rowOf(FleetTopic::PanelKey{QStringLiteral("plant-a"), QStringLiteral("live-will")}), -1);
    EXPECT_EQ(cell(QStringLiteral("retained-will"), FleetTableModel::StateColumn), QStringLiteral("offline"));
}

TEST_F(FleetTableModelTest, MarksVersionsThatDifferFromTheMajority)
{
    model.apply({update(QStringLiteral("a"), encodeFleetPanelReport(panelReport(QStringLiteral("a"), QStringLiteral("1.1.1")))),
                 update(QStringLiteral("b"), encodeFleetPanelReport(panelReport(QStringLiteral("b"), QStringLiteral("1.0.9"))))});
    // Two panels, two versions: no majority, no mark.
    EXPECT_EQ(cell(QStringLiteral("a"), FleetTableModel::CoreVersionColumn), QStringLiteral("1.1.1"));
    EXPECT_EQ(cell(QStringLiteral("b"), FleetTableModel::CoreVersionColumn), QStringLiteral("1.0.9"));

    model.apply({update(QStringLiteral("c"), encodeFleetPanelReport(panelReport(QStringLiteral("c"), QStringLiteral("1.1.1"))))});
    EXPECT_EQ(cell(QStringLiteral("a"), FleetTableModel::CoreVersionColumn), QStringLiteral("1.1.1"));
    EXPECT_EQ(cell(QStringLiteral("b"), FleetTableModel::CoreVersionColumn), FleetTableModel::differsMark + QStringLiteral("1.0.9"));
    const QModelIndex differing = model.index(model.rowOf({QStringLiteral("plant-a"), QStringLiteral("b")}),
                                              FleetTableModel::CoreVersionColumn);
    EXPECT_TRUE(differing.data(FleetTableModel::DiffersFromMajorityRole).toBool());
    EXPECT_EQ(differing.data(Qt::ToolTipRole).toString(), QStringLiteral("Most panels have 1.1.1"));
    EXPECT_EQ(cell(QStringLiteral("b"), FleetTableModel::ToolVersionColumn), QStringLiteral("0.5.5"));

    // Versions sort number by number, filters see every column.
    model.apply({update(QStringLiteral("d"), encodeFleetPanelReport(panelReport(QStringLiteral("d"), QStringLiteral("1.10.0"))))});
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setSortRole(FleetTableModel::SortRole);
    proxy.setFilterKeyColumn(-1);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy.sort(FleetTableModel::CoreVersionColumn, Qt::DescendingOrder);
    EXPECT_EQ(proxy.index(0, FleetTableModel::HostColumn).data().toString(), QStringLiteral("d"));
    EXPECT_EQ(proxy.index(3, FleetTableModel::HostColumn).data().toString(), QStringLiteral("b"));
    proxy.setFilterFixedString(QStringLiteral("1.0.9"));
    EXPECT_EQ(proxy.rowCount(), 1);
}

TEST(FleetBrokerAddressTest, AcceptsMqttAndMqttsAddressesOnly)
{
    struct Case
    {
        QString text;
        std::optional<FleetBrokerAddress> expected;
    };
    const QList<Case> cases{
        {QStringLiteral("mqtt://broker.plant.local:1883"), FleetBrokerAddress{QStringLiteral("broker.plant.local"), 1883, false}},
        {QStringLiteral(" mqtts://10.0.0.5 "), FleetBrokerAddress{QStringLiteral("10.0.0.5"), 8883, true}},
        {QStringLiteral("mqtt://[::1]:2883/"), FleetBrokerAddress{QStringLiteral("::1"), 2883, false}},
        {QStringLiteral("MQTTS://Broker:8884"), FleetBrokerAddress{QStringLiteral("broker"), 8884, true}},
        {QStringLiteral("http://broker:1883"), std::nullopt},
        {QStringLiteral("broker:1883"), std::nullopt},
        {QStringLiteral("mqtt://broker:99999"), std::nullopt},
        {QStringLiteral("mqtt://broker:1883/topic"), std::nullopt},
        {QStringLiteral("mqtt://:1883"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case &c : cases) {
        const FleetBrokerAddressParse parsed = parseFleetBrokerAddress(c.text);
        EXPECT_EQ(parsed.address, c.expected) << c.text.toStdString();
        EXPECT_EQ(parsed.error.isEmpty(), c.expected.has_value()) << c.text.toStdString();
    }
    EXPECT_EQ(FleetBrokerAddress({QStringLiteral("::1"), 2883, false}).text(), QStringLiteral("mqtt://[::1]:2883"));

    // A password typed into the address is refused without being repeated.
    const FleetBrokerAddressParse withSecret = parseFleetBrokerAddress(QStringLiteral("mqtt://panel:Hunter2-secret@broker"));
    EXPECT_FALSE(withSecret.address);
    EXPECT_FALSE(withSecret.error.contains(QLatin1String("Hunter2"))) << withSecret.error.toStdString();
}

TEST(FleetTopicTest, KeepsEveryPanelInOneLevelOfItsOwn)
{
    EXPECT_EQ(FleetTopic::stateTopic(QStringLiteral("tamso/fleet"), QStringLiteral("plant a"), QStringLiteral("PC/07#+")),
              QStringLiteral("tamso/fleet/plant a/PC_07__/state"));
    EXPECT_EQ(FleetTopic::siteFilter(QStringLiteral("tamso/fleet"), QStringLiteral("plant-a")),
              QStringLiteral("tamso/fleet/plant-a/+/state"));
    const auto key = FleetTopic::parseStateTopic(QStringLiteral("tamso/fleet"), QStringLiteral("tamso/fleet/plant-a/PC-07/state"));
    ASSERT_TRUE(key);
    EXPECT_EQ(*key, (FleetTopic::PanelKey{QStringLiteral("plant-a"), QStringLiteral("PC-07")}));
    for (const QString &other : {QStringLiteral("tamso/fleet/plant-a/state"), QStringLiteral("tamso/fleet/plant-a/PC/x/state"),
                                 QStringLiteral("tamso/fleetx/plant-a/PC/state"), QStringLiteral("tamso/fleet//PC/state"),
                                 QStringLiteral("tamso/fleet/plant-a/PC/status")})
        EXPECT_FALSE(FleetTopic::parseStateTopic(QStringLiteral("tamso/fleet"), other)) << other.toStdString();
    EXPECT_FALSE(FleetTopic::prefixError(QStringLiteral("tamso/fleet")).size());
    for (const QString &bad : {QString(), QStringLiteral("/tamso"), QStringLiteral("tamso/"), QStringLiteral("a/+/b"), QStringLiteral("a#")})
        EXPECT_FALSE(FleetTopic::prefixError(bad).isEmpty()) << bad.toStdString();
    EXPECT_FALSE(FleetTopic::siteNameError(QStringLiteral("plant/a")).isEmpty());
}

} // namespace

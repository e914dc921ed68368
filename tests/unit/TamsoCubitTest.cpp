/*
 * Tests for TamsoCubit, the application state holder, over a simulated service stack. They cover
 * first start and local sign-in, loading stored records, logout, the update check, uninstalling
 * and closing. The update check takes a program update path, a zip upgrade for an old tool and a
 * path where a current tool's probes decide. The fixture builds one set of bindings with fake
 * known folders, a fake process info and a recording program exit. makeCubit shortens both pauses
 * to 1 ms, and helpers fill appInfor and the secure storage, serve packages from a local release
 * server and script the tool's "--version" answers.
 */
#include "home/logic/tamso/TamsoCubit.h"

#include "common/FileSystemFailure.h"
#include "common/models/DefaultAppInfo.h"
#include "home/data/tamso_core/CoreSessionTokens.h"
#include "home/logic/bus_cli/BusCliCubit.h"
#include "platform/PlatformServices.h"
#include "support/FilePermissionsEnforced.h"
#include "support/LocalReleaseServer.h"
#include "support/PlatformFakes.h"
#include "support/RecordingLauncher.h"
#include "support/RecordingObserver.h"
#include "support/StackTestFixture.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

using namespace std::chrono_literals;
using test_support::runTask;
using test_support::toolCall;

// The application state holder over a simulated stack, with a fake platform
// (process id 4242, product version 1.2.3) and an exit that only records.
class TamsoCubitTest : public test_support::StackTestFixture
{
protected:
    TamsoCubitTest()
    {
        // The cache folder lives in a temporary directory, so the default CLI record stored on
        // first start points at it.
        folders.cache = cacheDir.path().toStdString();
        platformServices.knownFolders = std::make_unique<test_support::FakeKnownFolders>(folders);
        platformServices.processInfo = std::make_unique<test_support::FakeProcessInfo>();
        // Tests change cubitBindings (secure storage, core tokens) before calling makeCubit; only
        // cubits made after the change see it.
        cubitBindings = bindings();
        cubitBindings.platform = &platformServices;
        cubitBindings.programExit = &programExit;
    }

    std::unique_ptr<TamsoCubit> makeCubit(TamsoCubit::Options options = {})
    {
        // The pauses are overwritten even in options the caller passes, such as those from
        // recordingDialogs.
        options.uninstallPause = 1ms;
        options.handOverPause = 1ms;
        return std::make_unique<TamsoCubit>(cubitBindings, options);
    }

    // The CLI and core records as a finished installation leaves them.
    void installRecords(const QString &toolVersion, const QString &coreVersion)
    {
        // The records are written to appInfor in memory only; prepareZipUpgrade saves them to the
        // store. The simulated tool is set to report the same version.
        appInfor.cliInfor->version = toolVersion;
        appInfor.cliInfor->installationDir = stack.installationDir();
        appInfor.cliInfor->basedCmd = basedCmd();
        // A fresh core model replaces any earlier one, so no fields from a previous record remain.
        appInfor.coreInfor = TamsoCoreModel{};
        appInfor.coreInfor->version = coreVersion;
        appInfor.coreInfor->basedCmd = basedCmd();
        stack.setToolVersion(toolVersion);
    }

    QStringList states() const { return observer.nextStates(QStringLiteral("TamsoCubit")); }

    // Options whose error dialog only records "{title}|{message}|{path}".
    static TamsoCubit::Options recordingDialogs(QStringList &dialogs)
    {
        TamsoCubit::Options options;
        // The callback holds the caller's list by reference, so that list must outlive every cubit
        // made with these options.
        options.showErrorDialog = [&dialogs](QString message, QString title, QString path) -> QCoro::Task<> {
            dialogs << title + QLatin1Char('|') + message + QLatin1Char('|') + path;
            co_return;
        };
        return options;
    }
    // The dialog that asks the operator to delete `folder` by hand, as recorded.
    static QString deleteByHandDialog(const QString &folder)
    {
        // Built in the same "{title}|{message}|{path}" form recordingDialogs records, so the texts
        // must match the cubit's dialog exactly.
        return QStringLiteral("Xóa thất bại|Không thể xóa thư mục cài đặt nay. Vui lòng xóa thư mục này thủ công.|") +
               folder;
    }

    // A tool older than the zip upgrade version, a release repository serving
    // packages the way `mode` says, and a stopped stack with free ports.
    void prepareZipUpgrade(const QString &coreVersion, const QString &mode = QString())
    {
        // The server is started once and reused, so a test can call this several times with
        // different modes.
        if (!releases)
            releases = std::make_unique<test_support::LocalReleaseServer>();
        ASSERT_TRUE(releases->isRunning());
        setSetting(QStringLiteral("releaseRepositoryBaseUrl"), releases->baseUrl(mode));
        // Version 1.0.0 is older than the version the zip brings; the upgrade tests expect 1.0.1
        // afterwards.
        installRecords(QStringLiteral("1.0.0"), coreVersion);
        ASSERT_TRUE(runTask(secureStorage.saveTamsoCli(*appInfor.cliInfor)).isSuccess());
        ASSERT_TRUE(runTask(secureStorage.saveTamsoCore(*appInfor.coreInfor)).isSuccess());
        // All three services are stopped and free ports are stored, so the update run starts from
        // a stopped stack.
        for (const char *service : {"postgres", "mosquitto", "tamso-core"})
            stack.setServiceStatus(QLatin1String(service), QStringLiteral("stopped"));
        storeFreePorts();
    }
    // "--version" reports `before` once, then `after`: the upgrade brought `after`.
    void toolReportsAfterTheUpgrade(const QString &before, const QString &after)
    {
        // The first fault answers "--version" once with `before`; the second has no count and
        // answers every later call with `after`.
        SimulatedFault first;
        first.argsPrefix = QStringList{QStringLiteral("--version")};
        first.reportedVersion = before;
        first.times = 1;
        stack.addFault(first);
        SimulatedFault later;
        later.argsPrefix = QStringList{QStringLiteral("--version")};
        later.reportedVersion = after;
        stack.addFault(later);
    }
    bool loggedVersionPolling() const
    {
        // This log line is written only while waiting for a detached tool update, so tests use it
        // to tell whether that wait took place.
        return logText().contains(QStringLiteral("Tamso bus-cli update: polling tamso_cli --version"));
    }

    std::unique_ptr<test_support::LocalReleaseServer> releases; // started by prepareZipUpgrade

    QTemporaryDir cacheDir;
    test_support::FakeKnownFolders folders;
    platform::PlatformServices platformServices;
    test_support::RecordingProgramExit programExit;
    test_support::RecordingObserver observer;
    AppBindings cubitBindings;
};

TEST_F(TamsoCubitTest, FirstStartStoresTheDefaultsThenSignsInWithTheLocalAccount)
{
    auto cubit = makeCubit();
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    // init stores the default records, then signs in with the local account, which gives the user
    // "corvalind" with role admin.
    runTask(cubit->init());

    EXPECT_EQ(states(), (QStringList{QStringLiteral("ShowLoading()"), QStringLiteral("LoginSuccess()")}));
    const auto user = runTask(secureStorage.loadCurrentUser());
    ASSERT_TRUE(user.data());
    EXPECT_EQ(user.data()->userId, QStringLiteral("corvalind"));
    EXPECT_EQ(user.data()->role, QStringLiteral("admin"));
    // The birthday is stored as milliseconds since the epoch, so it must not be earlier than the
    // time read just before init.
    const auto birthday = static_cast<qint64>(user.data()->birthday.toJson().get<std::int64_t>());
    EXPECT_GE(birthday, before);
    EXPECT_TRUE(user.data()->accessToken.startsWith(QStringLiteral("teoptp_awdta_")));
    // The default CLI and core records were stored too, with the cache folder.
    const auto cli = runTask(secureStorage.loadTamsoCli());
    ASSERT_TRUE(cli.data());
    EXPECT_EQ(cli.data()->installationDir, cacheDir.path());
    EXPECT_TRUE(runTask(secureStorage.loadTamsoCore()).data().has_value());
    EXPECT_EQ(appInfor.userInfor->userId, QStringLiteral("corvalind"));
}

TEST_F(TamsoCubitTest, TheLocalSignInComparesExactly)
{
    auto cubit = makeCubit();
    // A different case, a leading space and an empty name are each refused with the same message,
    // so the name is compared exactly.
    for (const QString &userName : {QStringLiteral("Corvalind"), QStringLiteral(" corvalind"), QString()}) {
        runTask(cubit->login(userName, QStringLiteral("corvalind")));
        const auto *failed = std::get_if<LoginFailed>(&cubit->state());
        ASSERT_NE(failed, nullptr) << userName.toStdString();
        EXPECT_EQ(failed->message, QStringLiteral("Tên đăng nhập hoặc mật khẩu không hợp lệ"));
    }
    // The settings name the account.
    setSetting(QStringLiteral("localSignInUserName"), QStringLiteral("operator"));
    setSetting(QStringLiteral("localSignInPassword"), QStringLiteral("p@ss word"));
    runTask(cubit->login(QStringLiteral("operator"), QStringLiteral("p@ss word")));
    EXPECT_TRUE(cubit->is<LoginSuccess>());
}

TEST_F(TamsoCubitTest, StoredRecordsAreKeptAndAnUnreadableStoreFallsBackToDefaultsInMemory)
{
    UserModel user;
    user.userId = QStringLiteral("someone");
    ASSERT_TRUE(runTask(secureStorage.saveCurrentUser(user)).isSuccess());
    TamsoCliModel cli;
    cli.installationDir = QStringLiteral("/stack");
    ASSERT_TRUE(runTask(secureStorage.saveTamsoCli(cli)).isSuccess());
    auto cubit = makeCubit();
    // initApp loads the stored user and CLI records; no core record was saved, so coreInfor stays
    // empty.
    runTask(cubit->initApp());
    EXPECT_EQ(appInfor.userInfor->userId, QStringLiteral("someone"));
    EXPECT_EQ(appInfor.cliInfor->installationDir, QStringLiteral("/stack"));
    EXPECT_FALSE(appInfor.coreInfor.has_value());

    // Every read now fails, and initApp falls back to the default user "tamsotech" in memory
    // without saving it, as the load below shows.
    secretStore.readError = "the store is locked";
    runTask(cubit->initApp());
    EXPECT_EQ(appInfor.userInfor->userId, QStringLiteral("tamsotech"));
    secretStore.readError.reset();
    // Nothing was written over the stored records.
    EXPECT_EQ(runTask(secureStorage.loadCurrentUser()).data()->userId, QStringLiteral("someone"));
}

TEST_F(TamsoCubitTest, LogoutStopsTheStackAndResetsTheRecords)
{
    auto cubit = makeCubit();
    runTask(cubit->init());
    installRecords(QStringLiteral("1.0.1"), QStringLiteral("1.1.1"));
    // Logout is expected to remove this stored entry.
    secretStore.values["phoneNumber"] = "0900000000";
    stack.setServiceStatus(QStringLiteral("tamso-core"), QStringLiteral("running"));

    // Logout stops the core service and resets the user record to "tamsotech" both in appInfor and
    // in the store.
    runTask(cubit->logout());

    EXPECT_TRUE(cubit->is<LogoutSuccess>());
    EXPECT_EQ(stack.serviceStatus(QStringLiteral("tamso-core")), QStringLiteral("stopped"));
    EXPECT_EQ(secretStore.values.count("phoneNumber"), 0u);
    EXPECT_EQ(appInfor.userInfor->userId, QStringLiteral("tamsotech"));
    EXPECT_EQ(runTask(secureStorage.loadCurrentUser()).data()->userId, QStringLiteral("tamsotech"));
}

TEST_F(TamsoCubitTest, UpdateCheckWithNothingToDoSaysAllIsLatest)
{
    // Versions 1.0.1 and 1.1.1 count as current here, and nothing is offered, so nothing is
    // started and the program does not exit.
    installRecords(QStringLiteral("1.0.1"), QStringLiteral("1.1.1"));
    auto cubit = makeCubit();
    runTask(cubit->checkUpdate());
    EXPECT_EQ(states(), (QStringList{QStringLiteral("ShowLoading()"), QStringLiteral("CheckUpdateAllLatest()")}));
    EXPECT_TRUE(launcher.starts.isEmpty());
    EXPECT_TRUE(programExit.codes.isEmpty());
}

TEST_F(TamsoCubitTest, AProgramUpdateHandsOverToTheDispatcherAndEnds)
{
    installRecords(QStringLiteral("1.0.1"), QStringLiteral("1.1.1"));
    // An offered dispatcher version makes the check start the dispatcher detached and then exit
    // with code 0.
    stack.setAvailablePackageVersion(QStringLiteral("dispatcher"), QStringLiteral("9.0.0"));
    auto cubit = makeCubit();
    runTask(cubit->checkUpdate());

    ASSERT_EQ(states().size(), 2);
    EXPECT_TRUE(states()[1].startsWith(QStringLiteral("CheckUpdateComplete(message: Update request sent.")));
    ASSERT_EQ(launcher.starts.size(), 1);
    // The install directory is "/opt/tamso", the current version is the fake product version 1.2.3
    // with a "v" in front, and 4242 is the fake process id.
    EXPECT_EQ(
        launcher.starts[0].arguments,
        (QStringList{QStringLiteral("update"), QStringLiteral("--name"), QStringLiteral("dispatcher"),
                     QStringLiteral("--install-dir"), QStringLiteral("/opt/tamso"), QStringLiteral("--current-version"),
                     QStringLiteral("v1.2.3"), QStringLiteral("--process-id"), QStringLiteral("4242")}));
    EXPECT_EQ(programExit.codes, QList<int>{0});
}

TEST_F(TamsoCubitTest, AnOldToolIsUpgradedFromTheZipAndAnOldCoreReinitialised)
{
    prepareZipUpgrade(QStringLiteral("1.1.0"));
    auto cubit = makeCubit();

    // The stored core 1.1.0 counts as old, and after the zip the tool still reports 1.0.0 to
    // "--version", so the core is re-initialised with 1.1.1.
    runTask(cubit->checkUpdate());

    // The tool still reports its old version, so the core is re-initialised.
    EXPECT_EQ(states(),
              (QStringList{QStringLiteral("ShowLoading()"), QStringLiteral("TamsoCoreServiceUpdated(version: 1.1.1)"),
                           QStringLiteral("CheckUpdateComplete(message: Updates completed.)")}));
    EXPECT_EQ(appInfor.cliInfor->version, QStringLiteral("1.0.1"));
    // After the zip upgrade the command is the "tamso-bus-cli" file inside the stack's
    // installation directory.
    EXPECT_EQ(appInfor.cliInfor->basedCmd, stack.installationDir() + QStringLiteral("/tamso-bus-cli"));
    EXPECT_EQ(runTask(secureStorage.loadTamsoCli()).data()->version, QStringLiteral("1.0.1"));
    EXPECT_EQ(runTask(secureStorage.loadTamsoCore()).data()->version, QStringLiteral("1.1.1"));
    EXPECT_TRUE(stack.callTexts().contains(toolCall(QStringLiteral("reinit --name tamso-core --version 1.1.1"))));
    EXPECT_TRUE(launcher.starts.isEmpty()); // no dispatcher for a tool still too old
}

// After the zip upgrade a current tool's probes decide what else is updated.
struct ProbedUpgradeRow
{
    // Used as the test name suffix by the name generator of the instantiation below.
    const char *name;
    // Core version in the store before the run.
    QString storedCore;
    // Core version the simulated stack reports as installed.
    QString installedCore;
    // Core version the tool's probe offers.
    QString offeredCore;
    // Whether the run is expected to update the core through the tool.
    bool coreUpdated;
};

class TamsoCubitProbedUpgradeTest : public TamsoCubitTest, public ::testing::WithParamInterface<ProbedUpgradeRow>
{};

TEST_P(TamsoCubitProbedUpgradeTest, ACurrentToolAfterTheZipUpgradeDecidesByItsProbes)
{
    const ProbedUpgradeRow row = GetParam();
    prepareZipUpgrade(row.storedCore);
    // After the zip upgrade the tool reports 1.0.1, so it counts as current and its probes, not a
    // reinit, decide what else is done.
    toolReportsAfterTheUpgrade(QStringLiteral("1.0.0"), QStringLiteral("1.0.1"));
    stack.setInstalledPackageVersion(QStringLiteral("tamso-core"), row.installedCore);
    stack.setAvailablePackageVersion(QStringLiteral("tamso-core"), row.offeredCore);
    auto cubit = makeCubit();

    runTask(cubit->checkUpdate());

    QStringList expected{QStringLiteral("ShowLoading()")};
    if (row.coreUpdated)
        expected << QStringLiteral("TamsoCoreServiceUpdated(version: 1.1.1)");
    expected << QStringLiteral("CheckUpdateComplete(message: Updates completed.)");
    EXPECT_EQ(states(), expected);
    // The dispatcher and both probes ran once, after the upgrade.
    const QStringList calls = stack.callTexts();
    // The bus-cli probe passes the current version and "--download-only", so it only checks and
    // installs nothing.
    const QString vCurrent = QStringLiteral("--current-version v1.0.1 --download-only");
    EXPECT_EQ(calls.filter(QStringLiteral("update --name dispatcher")).size(), 1);
    EXPECT_EQ(calls.filter(QStringLiteral("update --name tamso-bus-cli")).size(), 1);
    EXPECT_TRUE(calls.filter(QStringLiteral("update --name tamso-bus-cli")).value(0).endsWith(vCurrent));
    EXPECT_TRUE(calls.contains(toolCall(QStringLiteral("update --name tamso-core --download-only"))));
    // The tool is the latest: no detached update of it and no waiting for one.
    EXPECT_TRUE(launcher.starts.isEmpty());
    EXPECT_FALSE(loggedVersionPolling());
    // A core update the tool offers is applied through the tool.
    EXPECT_EQ(calls.contains(toolCall(QStringLiteral("update --name tamso-core"))), row.coreUpdated);
    EXPECT_EQ(stack.installedPackageVersion(QStringLiteral("tamso-core")),
              row.coreUpdated ? row.offeredCore : row.installedCore);
    // Unlike the old tool path, a current tool never re-initialises the core.
    EXPECT_TRUE(calls.filter(QStringLiteral("reinit --name tamso-core")).isEmpty());
    EXPECT_EQ(runTask(secureStorage.loadTamsoCli()).data()->version, QStringLiteral("1.0.1"));
    EXPECT_EQ(runTask(secureStorage.loadTamsoCore()).data()->version,
              row.coreUpdated ? QStringLiteral("1.1.1") : row.storedCore);
}

// Three rows: a current core with nothing offered, a current core with 1.2.0 offered, and an old
// core 1.1.0 with 1.1.1 offered.
INSTANTIATE_TEST_SUITE_P(
    CoreRows, TamsoCubitProbedUpgradeTest,
    ::testing::Values(ProbedUpgradeRow{"CurrentCoreNothingOffered", QStringLiteral("1.1.1"), QStringLiteral("1.1.1"),
                                       QStringLiteral("1.1.1"), false},
                      ProbedUpgradeRow{"CurrentCoreUpdateOffered", QStringLiteral("1.1.1"), QStringLiteral("1.1.1"),
                                       QStringLiteral("1.2.0"), true},
                      ProbedUpgradeRow{"OldCoreUpdateOffered", QStringLiteral("1.1.0"), QStringLiteral("1.1.0"),
                                       QStringLiteral("1.1.1"), true}),
    [](const ::testing::TestParamInfo<ProbedUpgradeRow> &row) { return std::string(row.param.name); });

TEST_F(TamsoCubitTest, ANewerToolOfferedAfterTheZipUpgradeIsAppliedThroughTheTool)
{
    prepareZipUpgrade(QStringLiteral("1.1.1"));
    toolReportsAfterTheUpgrade(QStringLiteral("1.0.0"), QStringLiteral("1.0.1"));
    // With a newer tool offered, the cubit starts a detached bus-cli update and polls "--version",
    // which keeps answering 1.0.1.
    stack.setAvailablePackageVersion(QStringLiteral("tamso-bus-cli"), QStringLiteral("1.2.0"));
    // The detached update never shows: the run says so after the poll limit.
    busCliOptions.updateVersionPollLimit = 200ms;
    auto cubit = makeCubit();

    runTask(cubit->checkUpdate());

    EXPECT_EQ(states(), (QStringList{QStringLiteral("ShowLoading()"),
                                     QStringLiteral("TamsoError(message: The bus-cli update failed or timed out. "
                                                    "Please contact support.)")}));
    ASSERT_EQ(launcher.starts.size(), 1);
    EXPECT_EQ(launcher.starts[0].arguments.mid(0, 3),
              (QStringList{QStringLiteral("update"), QStringLiteral("--name"), QStringLiteral("tamso-bus-cli")}));
    EXPECT_TRUE(loggedVersionPolling());
}

TEST_F(TamsoCubitTest, AnUnusablePackageEndsTheUpdateRunWithNothingStored)
{
    // Both modes fail at extraction with "Invalid zip archive". Each run makes a new cubit, and
    // only the states after earlierStates are compared because the observer keeps the states of
    // the earlier run.
    for (const QString &mode : {QStringLiteral("empty"), QStringLiteral("not-a-zip")}) {
        prepareZipUpgrade(QStringLiteral("1.1.1"), mode);
        auto cubit = makeCubit();
        const qsizetype earlierStates = states().size();

        runTask(cubit->checkUpdate());

        EXPECT_EQ(states().mid(earlierStates), (QStringList{QStringLiteral("ShowLoading()"),
                                         QStringLiteral("TamsoError(message: Lỗi nghiêm trọng: Không thể khôi phục "
                                                        "dịch vụ)")}))
            << mode.toStdString();
        EXPECT_TRUE(logText().contains(
            QStringLiteral("upgradeTamsoBusCliViaZip failed: Download or Extract Tamso CLI failed: Invalid zip "
                           "archive: ")))
            << mode.toStdString();
        // A failed upgrade keeps the old version and command in memory and in the store and
        // installs no service.
        EXPECT_EQ(appInfor.cliInfor->version, QStringLiteral("1.0.0"));
        EXPECT_EQ(appInfor.cliInfor->basedCmd, basedCmd());
        EXPECT_EQ(runTask(secureStorage.loadTamsoCli()).data()->version, QStringLiteral("1.0.0"));
        EXPECT_FALSE(stack.callTexts().contains(toolCall(QStringLiteral("--install-service ") + basedCmd())));
    }
}

TEST_F(TamsoCubitTest, WithoutARecordStoreTheUpdateCheckChangesNothing)
{
    prepareZipUpgrade(QStringLiteral("1.1.0"));
    // Calls from the preparation are cleared, so the empty call list checked below concerns only
    // the update check.
    stack.clearCalls();
    // Only the new cubit's bindings lose the store; the records were already saved by
    // prepareZipUpgrade.
    cubitBindings.secureStorage = nullptr;
    auto cubit = makeCubit();

    runTask(cubit->checkUpdate());

    EXPECT_EQ(states(), (QStringList{QStringLiteral("ShowLoading()"),
                                     QStringLiteral("TamsoError(message: Check update failed: the record store is "
                                                    "not available)")}));
    EXPECT_TRUE(stack.callTexts().isEmpty());
    EXPECT_EQ(appInfor.cliInfor->version, QStringLiteral("1.0.0"));
}

TEST_F(TamsoCubitTest, WithoutACliRecordTheUpdateCheckFails)
{
    // With no CLI record the check fails; only the message prefix is fixed.
    appInfor.cliInfor.reset();
    auto cubit = makeCubit();
    runTask(cubit->checkUpdate());
    const auto *error = std::get_if<TamsoError>(&cubit->state());
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->message.startsWith(QStringLiteral("Check update failed: ")));
}

TEST_F(TamsoCubitTest, AnUndeletableFolderIsReportedAndTheRecordsAreStillReset)
{
    auto cubit = makeCubit();
    runTask(cubit->init());
    installRecords(QStringLiteral("1.0.1"), QStringLiteral("1.1.1"));
    stack.setBusService(QStringLiteral("TamsoBUS"), BusServiceState::Running);
    stack.setBusService(QStringLiteral("TamsoBROKER"), BusServiceState::Running);
    // Every folder removal throws, so the operator is asked to delete the folder by hand. The
    // uninstall still ends done, resets the user to "tamsotech" and removes the TamsoBUS service.
    busCliOptions.removeFolder = [](const QString &) {
        throw FileSystemFailure(QStringLiteral("Remove"), QStringLiteral("/stack"),
                                QStringLiteral("Device or resource busy"));
    };
    QStringList dialogs;
    // A second cubit records its dialogs; the first one is used only for init.
    auto uninstalling = makeCubit(recordingDialogs(dialogs));
    BusCliCubit installer(cubitBindings);
    test_support::RecordingObserver installerStates;

    runTask(uninstalling->uninstallTamsoCli(&installer));

    EXPECT_EQ(dialogs, QStringList{deleteByHandDialog(stack.installationDir())});
    EXPECT_TRUE(installer.is<UninstallCliDone>());
    EXPECT_TRUE(uninstalling->is<UninstallCliServiceDone>());
    EXPECT_EQ(appInfor.userInfor->userId, QStringLiteral("tamsotech"));
    EXPECT_EQ(stack.busService(QStringLiteral("TamsoBUS")), BusServiceState::Absent);
}

TEST_F(TamsoCubitTest, AnInstallationFolderThatCannotBeListedIsLeftForTheOperator)
{
    auto cubit = makeCubit();
    runTask(cubit->init());
    installRecords(QStringLiteral("1.0.1"), QStringLiteral("1.1.1"));
    // The folder to delete is not the one the tool runs from, which must stay usable.
    const QString folder = stack.rootDir() + QStringLiteral("/unreadable-install");
    // The folder gets a "tamso-bus-cli" entry, so it is not empty and has to be listed before it
    // can be deleted.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/tamso-bus-cli")));
    appInfor.cliInfor->installationDir = folder;
    QStringList dialogs;
    auto uninstalling = makeCubit(recordingDialogs(dialogs));
    BusCliCubit installer(cubitBindings);
    test_support::FilePermissionsEnforced enforced;
    // Where permissions are not enforced the folder cannot be made unreadable, so the test is
    // skipped.
    if (enforced.problem())
        GTEST_SKIP() << "cannot make a folder unreadable: " << enforced.problem()->toStdString();
    // The folder's permissions are taken away, so listing it fails during the uninstall.
    const test_support::PermissionsTaken unreadable(folder);

    runTask(uninstalling->uninstallTamsoCli(&installer));

    EXPECT_EQ(dialogs, QStringList{deleteByHandDialog(folder)});
    EXPECT_TRUE(logText().contains(QStringLiteral("Delete directory failed: Listing failed, path = '%1'").arg(folder)));
    // The folder is left in place for the operator, as the dialog says.
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(installer.is<UninstallCliDone>());
    EXPECT_TRUE(uninstalling->is<UninstallCliServiceDone>());
}

TEST_F(TamsoCubitTest, AFailedUninstallEndsWithFailedThenDone)
{
    // Without a CLI record the uninstall fails, yet it still ends with UninstallCliServiceDone;
    // the installer never reaches UninstallCliDone.
    appInfor.cliInfor.reset();
    auto cubit = makeCubit();
    BusCliCubit installer(cubitBindings);
    runTask(cubit->uninstallTamsoCli(&installer));
    EXPECT_EQ(states(), (QStringList{QStringLiteral("ShowLoading()"), QStringLiteral("UninstallCliFailed()"),
                                     QStringLiteral("UninstallCliServiceDone()")}));
    EXPECT_FALSE(installer.is<UninstallCliDone>());
}

TEST_F(TamsoCubitTest, ClosingForgetsTheCoreServiceToken)
{
    CoreSessionTokens tokens;
    // close must clear both the token and its time.
    tokens.setObtainedToken(QStringLiteral("token"));
    cubitBindings.coreTokens = &tokens;
    makeCubit()->close();
    EXPECT_FALSE(tokens.hasAccessToken());
    EXPECT_FALSE(tokens.tokenTime().has_value());
}

} // namespace

/*
 * Tests installationFolderFor and InstallationFolderFlow. installationFolderFor turns a normalized
 * folder into the folder and its tool subfolder. The flow turns a typed folder into a marked,
 * pointed-at and stored installation. The fixture builds a BusCliCubit and the flow from the same
 * bindings and temporary platform services. The flow reads a stillWanted flag and a shared
 * ServiceChangeGuard through callbacks. complete drives the flow's task to its end. The tests then
 * inspect the cubit's state, the marker and pointer files, the records in secure storage and the
 * calls the simulated stack recorded.
 */
#include "home/logic/installation/InstallationFolderFlow.h"

#include "common/InstallationPathStorage.h"
#include "home/logic/bus_cli/BusCliCubit.h"
#include "home/logic/installation/InstallationFolder.h"
#include "platform/PlatformServices.h"
#include "support/PlatformFakes.h"
#include "support/StackTestFixture.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

using Kind = InstallationFolderOutcome::Kind;
using test_support::runTask;

// Each row is normalized first, as typed text would be, before the folder pair is derived. For
// example, Windows "D:/stack/" becomes "D:\\stack", and its tool folder is that plus one backslash
// and the tool name. "C:/" stays a root, "C:\\", so the name follows it without a second
// separator.
TEST(InstallationFolderTest, FolderFieldsFollowThePathStyle)
{
    const struct
    {
        PathStyle style;
        QString typed;
        InstallationFolder expected;
    } cases[] = {
        {PathStyle::Windows, "D:/stack/", {"D:\\stack", "D:\\stack\\tamso-bus-cli"}},
        {PathStyle::Windows, "  D:\\My Stack\\\\ ", {"D:\\My Stack", "D:\\My Stack\\tamso-bus-cli"}},
        // A drive root keeps its separator, and the tool folder gets no second one.
        {PathStyle::Windows, "C:/", {"C:\\", "C:\\tamso-bus-cli"}},
        {PathStyle::Windows, "C:\\", {"C:\\", "C:\\tamso-bus-cli"}},
        {PathStyle::Posix, "/", {"/", "/tamso-bus-cli"}},
        {PathStyle::Posix, " /opt/stack// ", {"/opt/stack", "/opt/stack/tamso-bus-cli"}},
    };
    for (const auto &testCase : cases) {
        const QString folder = InstallationPathStorage::normalize(testCase.typed, testCase.style);
        EXPECT_EQ(installationFolderFor(folder, testCase.style), testCase.expected) << testCase.typed.toStdString();
    }
}

// The folder's marker and the pointer beside the program go into a temporary
// program folder; the CLI record starts at the simulated tool's folder.
class InstallationFolderFlowTest : public test_support::StackTestFixture
{
protected:
    // Seeds appInfor's core record with the simulated stack's folder and command, which the flow
    // later rewrites. It also places the program inside programDir, so the pointer file that is
    // written beside the program lands in the temporary folder. This constructor body runs after
    // every member, including flow, has been built.
    InstallationFolderFlowTest()
    {
        TamsoCoreModel core;
        core.installationDir = stack.installationDir();
        core.basedCmd = stack.basedCmd();
        appInfor.coreInfor = core;

        test_support::placeProgramIn(platformServices, programDir.path());
    }
    // The bus service is reported as running before each test. If the temporary program folder
    // could not be made, the fixture stops here.
    void SetUp() override
    {
        StackTestFixture::SetUp();
        ASSERT_TRUE(programDir.isValid());
        stack.setBusService(QStringLiteral("TamsoBUS"), BusServiceState::Running);
    }

    // An empty result means the flow ended without any outcome, as the last test shows for an
    // operator who has gone.
    std::optional<InstallationFolderOutcome> complete(const QString &typed) { return runTask(flow.complete(typed)); }
    // data() is empty when nothing was written, which the tests read as "not stored".
    std::optional<TamsoCliModel> storedCli() { return runTask(secureStorage.loadTamsoCli()).data(); }
    std::optional<TamsoCoreModel> storedCore() { return runTask(secureStorage.loadTamsoCore()).data(); }

    // The fixture's bindings with this test's platform services.
    AppBindings withPlatform()
    {
        // Copies the fixture's bindings and swaps in only the platform services, so busCli and
        // flow see the same fakes as the storage calls in the tests.
        AppBindings bound = bindings();
        bound.platform = &platformServices;
        return bound;
    }

    // programDir and platformServices are declared before busCli and flow. Members are built in
    // declaration order, so both exist when withPlatform() hands out &platformServices.
    QTemporaryDir programDir;
    platform::PlatformServices platformServices;
    BusCliCubit busCli{withPlatform(), PathStyle::Posix};
    // The flow asks this through its first callback; setting it to false simulates an operator who
    // has left.
    bool stillWanted = true;
    // Shared between the flow, which takes a pass through tryBegin in its second callback, and
    // tests that hold their own pass to play another flow.
    ServiceChangeGuard guard;
    InstallationFolderFlow flow{withPlatform(), &busCli, PathStyle::Posix, [this] { return stillWanted; },
                                [this] { return guard.tryBegin(); }};
};

TEST_F(InstallationFolderFlowTest, ACompletedFolderIsMarkedStoredAndTheToolMadeReadyThere)
{
    const QString folder = stack.installationDir();
    // Before any completion, the recorded folder is the one taken from the core record seeded in
    // the constructor.
    EXPECT_EQ(flow.recordedFolder(), folder);

    // Spaces around, and separators after, the folder are not part of it.
    EXPECT_EQ(complete(QStringLiteral("  ") + folder + QStringLiteral("//  ")),
              (InstallationFolderOutcome{Kind::Prepared, {}}));

    // A Prepared outcome means all of these hold: the cubit is ready, a valid marker is in the
    // folder, the pointer names it, and both stored records carry the folder and the stack's
    // command.
    EXPECT_TRUE(busCli.is<CliPackageReady>());
    EXPECT_TRUE(InstallationPathStorage::isMarkerValid(folder, PathStyle::Posix));
    EXPECT_EQ(InstallationPathStorage::_readPointer(platformServices, PathStyle::Posix), folder);
    ASSERT_TRUE(storedCli() && storedCore());
    EXPECT_EQ(storedCli()->installationDir, folder);
    EXPECT_EQ(storedCli()->basedCmd, stack.basedCmd());
    EXPECT_EQ(storedCore()->installationDir, folder);
    EXPECT_EQ(storedCore()->basedCmd, stack.basedCmd());
}

TEST_F(InstallationFolderFlowTest, WhileAnotherFlowChangesTheServicesNothingIsStoredOrStarted)
{
    const QString folder = stack.installationDir();
    // Holding this pass makes the flow's own tryBegin fail, so it must answer Busy.
    std::optional<ServiceChangeGuard::Pass> otherFlow = guard.tryBegin();
    // Clearing first means the empty-call check below covers only the refused completion.
    stack.clearCalls();

    EXPECT_EQ(complete(folder), (InstallationFolderOutcome{Kind::Busy, {}}));
    EXPECT_TRUE(stack.callTexts().isEmpty());
    EXPECT_FALSE(storedCli());
    EXPECT_FALSE(InstallationPathStorage::isMarkerValid(folder, PathStyle::Posix));

    // Once it has finished, the folder is taken and the pass held while the tool is made ready.
    otherFlow.reset();
    bool heldWhilePreparing = false;
    // Each cubit state change records whether the guard was busy. This shows the flow still held
    // its pass while the tool was being made ready, and the later check shows it released the pass
    // afterwards.
    QObject::connect(&busCli, &StateHolderBase::stateChanged,
                     [this, &heldWhilePreparing] { heldWhilePreparing = heldWhilePreparing || guard.isBusy(); });
    EXPECT_EQ(complete(folder), (InstallationFolderOutcome{Kind::Prepared, {}}));
    EXPECT_TRUE(heldWhilePreparing);
    EXPECT_FALSE(guard.isBusy());
}

TEST_F(InstallationFolderFlowTest, AChosenFolderIsOnlyPointedAt)
{
    const QString chosen = stack.rootDir() + QStringLiteral("/chosen");
    // choose only changes the in-memory records. Both basedCmd fields become the chosen folder
    // plus the tool subfolder. Nothing is stored and the folder is not created on disk.
    flow.choose(chosen);
    EXPECT_EQ(flow.recordedFolder(), chosen);
    EXPECT_EQ(appInfor.cliInfor->basedCmd, chosen + QStringLiteral("/tamso-bus-cli"));
    EXPECT_EQ(appInfor.coreInfor->installationDir, chosen);
    EXPECT_EQ(appInfor.coreInfor->basedCmd, chosen + QStringLiteral("/tamso-bus-cli"));
    EXPECT_FALSE(storedCli());
    EXPECT_FALSE(QFileInfo::exists(chosen));
}

TEST_F(InstallationFolderFlowTest, WhatCannotBeStoredIsRefusedAndTheToolIsNotTouched)
{
    // A regular file where the folder's parent should be.
    const QString blocker = stack.rootDir() + QStringLiteral("/blocker");
    {
        // A file, not a folder, so a folder beneath it can never be created.
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const struct
    {
        const char *name;
        QString typed;
        std::function<void()> arrange;
        QString text; // empty: any clear text
    } cases[] = {
        {"blank", QStringLiteral("   "), [] {}, QStringLiteral("Đường dẫn cài đặt không được để trống")},
        {"no CLI record", stack.installationDir(), [this] { appInfor.cliInfor.reset(); },
         QStringLiteral("CLI record not found")},
        {"no core record", stack.installationDir(), [this] { appInfor.coreInfor.reset(); },
         QStringLiteral("Core record not found")},
        {"folder cannot be made", blocker + QStringLiteral("/stack"), [] {}, {}},
        {"store locked", stack.installationDir(), [this] { secretStore.writeError = "store locked"; }, {}},
    };
    // Each row starts from this snapshot, and the write error is cleared, so one row's arrangement
    // cannot leak into the next.
    const AppInfor original = appInfor;
    for (const auto &example : cases) {
        SCOPED_TRACE(example.name);
        appInfor = original;
        secretStore.writeError.reset();
        example.arrange();

        const std::optional<InstallationFolderOutcome> outcome = complete(example.typed);

        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->kind, Kind::Refused);
        if (example.text.isEmpty())
            EXPECT_FALSE(outcome->text.isEmpty());
        else
            EXPECT_EQ(outcome->text, example.text);
        // On every refusal the cubit stays in its initial state, nothing reaches storage and the
        // stack sees no calls.
        EXPECT_TRUE(busCli.is<BusCliInitial>());
        EXPECT_FALSE(storedCli());
        EXPECT_TRUE(stack.calls().isEmpty());
    }
}

TEST_F(InstallationFolderFlowTest, AnOperatorWhoLeftWhileTheRecordsWereStoredStartsNothing)
{
    // With the operator gone, completion gives no outcome at all, rather than Refused, and starts
    // nothing.
    stillWanted = false;
    EXPECT_EQ(complete(stack.installationDir()), std::nullopt);
    EXPECT_TRUE(busCli.is<BusCliInitial>());
    EXPECT_TRUE(stack.calls().isEmpty());
}

} // namespace

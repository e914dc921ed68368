/*
 * Tests for the Linux platform services, built only on Linux. A fixture points HOME at an empty
 * temporary folder and unsets the XDG homes, so each test starts from the default layout and
 * changes the environment itself. Known folders must follow HOME, the XDG variables and
 * user-dirs.dirs, and they create the Documents folder when it is missing. Run-at-logon writes and
 * reads a desktop entry under the autostart folder of the config home, quoting the Exec value as
 * needed. Process info must describe the running test binary, and the factory must return the
 * Linux implementations.
 */
#ifdef __linux__

#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/LinuxKnownFolders.h"
#include "platform/linux/LinuxProcessInfo.h"
#include "platform/linux/LinuxRunAtLogon.h"
#include "support/PlatformFakes.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <unistd.h>

using platform::LinuxRunAtLogon;

namespace {

// Gives each test a private home folder and environment.
class LinuxPlatformTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp stops the test before any code can touch the real home.
        ASSERT_TRUE(home.isValid());
        environment.set("HOME", home.path());
        // The XDG homes are unset so the defaults under HOME apply; tests that need them set them
        // again.
        environment.unset("XDG_CONFIG_HOME");
        environment.unset("XDG_CACHE_HOME");
        environment.unset("XDG_DATA_HOME");
    }
    void useConfigHome(const QString &folder) { environment.set("XDG_CONFIG_HOME", folder); }
    // A missing or unreadable file reads as an empty string, so an absent entry fails the content
    // checks rather than crashing.
    static QString readText(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    static void writeText(const QString &path, const QString &text)
    {
        // Parent folders are created first, so a test can write into a config home that does not
        // exist yet.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // An ASSERT in a void helper only returns from the helper; the calling test still records
        // the failure.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }

    QTemporaryDir home;
    // Declared after home, so it is destroyed first, while the folder that HOME points to still
    // exists.
    test_support::ScopedEnvironment environment;
};

TEST_F(LinuxPlatformTest, DocumentsFolderIsCreatedWhenMissing)
{
    platform::LinuxKnownFolders folders;
    const QString expected = home.path() + QStringLiteral("/Documents");
    // The folder must be absent at first, so the test proves that the call creates it.
    ASSERT_FALSE(QFileInfo::exists(expected));
    EXPECT_EQ(QString::fromStdString(folders.documentsFolder()), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
}

TEST_F(LinuxPlatformTest, DocumentsFolderFollowsTheUserDirsFile)
{
    useConfigHome(home.path() + QStringLiteral("/config"));
    // The value uses $HOME and a non-ASCII name; the expected path shows $HOME expanded and the
    // name kept intact.
    writeText(home.path() + QStringLiteral("/config/user-dirs.dirs"),
              QStringLiteral("XDG_DOCUMENTS_DIR=\"$HOME/Tài liệu\"\n"));
    platform::LinuxKnownFolders folders;
    const QString expected = home.path() + QStringLiteral("/Tài liệu");
    EXPECT_EQ(QString::fromStdString(folders.documentsFolder()), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
}

TEST_F(LinuxPlatformTest, CacheAndSupportFoldersFollowXdgHomes)
{
    platform::LinuxKnownFolders folders;
    EXPECT_EQ(QString::fromStdString(folders.applicationCacheFolder()),
              home.path() + QStringLiteral("/.cache/TamsoDozi"));
    EXPECT_EQ(QString::fromStdString(folders.applicationSupportFolder()),
              home.path() + QStringLiteral("/.local/share/TamsoDozi"));

    // The variables change after the object is built, and the next checks expect the new values,
    // so each call reads the environment again.
    environment.set("XDG_CACHE_HOME", home.path() + QStringLiteral("/c"));
    environment.set("XDG_DATA_HOME", home.path() + QStringLiteral("/d"));
    EXPECT_EQ(QString::fromStdString(folders.applicationCacheFolder()), home.path() + QStringLiteral("/c/TamsoDozi"));
    EXPECT_EQ(QString::fromStdString(folders.applicationSupportFolder()), home.path() + QStringLiteral("/d/TamsoDozi"));
}

TEST_F(LinuxPlatformTest, ProcessInfoDescribesThisProcess)
{
    platform::LinuxProcessInfo info;
    EXPECT_EQ(QString::fromStdString(info.executablePath()), QCoreApplication::applicationFilePath());
    EXPECT_EQ(info.processId(), QCoreApplication::applicationPid());
    // The version must be three dot-separated numbers.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d+\.\d+\.\d+$)"))
                    .match(QString::fromStdString(info.productVersion()))
                    .hasMatch());
}

TEST_F(LinuxPlatformTest, AdministratorIsTheEffectiveRootUser)
{
    // Only the effective user id counts, so a process running setuid root also counts as an
    // administrator.
    EXPECT_EQ(LinuxRunAtLogon().isRunningAsAdmin(), ::geteuid() == 0);
}

TEST_F(LinuxPlatformTest, RegistrationWritesAnAutostartEntryUnderTheConfigHome)
{
    const QString configHome = home.path() + QStringLiteral("/xdg-config");
    useConfigHome(configHome);
    const QString entry = configHome + QStringLiteral("/autostart/tamso_dozi.desktop");
    // The path follows XDG_CONFIG_HOME and can be read before anything is registered.
    EXPECT_EQ(QString::fromStdString(LinuxRunAtLogon::autostartEntryPath()), entry);

    LinuxRunAtLogon runAtLogon;
    EXPECT_FALSE(runAtLogon.isRegistered());
    runAtLogon.registerExecutable("/opt/tamso/tamso_dozi");
    EXPECT_TRUE(runAtLogon.isRegistered());
    // The whole file is compared, so every key, their order and the final newline matter.
    EXPECT_EQ(readText(entry), QStringLiteral("[Desktop Entry]\nType=Application\nName=TamsoDozi\n"
                                              "Exec=/opt/tamso/tamso_dozi\nTerminal=false\n"
                                              "X-GNOME-Autostart-enabled=true\n"));

    // Replaced, not appended to; no temporary file left behind.
    runAtLogon.registerExecutable("/usr/bin/tamso_dozi");
    EXPECT_TRUE(readText(entry).contains(QStringLiteral("\nExec=/usr/bin/tamso_dozi\n")));
    EXPECT_EQ(QDir(configHome + QStringLiteral("/autostart")).entryList(QDir::Files),
              QStringList{QStringLiteral("tamso_dozi.desktop")});
}

TEST_F(LinuxPlatformTest, WithoutConfigHomeTheEntryGoesUnderHome)
{
    EXPECT_EQ(QString::fromStdString(LinuxRunAtLogon::autostartEntryPath()),
              home.path() + QStringLiteral("/.config/autostart/tamso_dozi.desktop"));
}

TEST_F(LinuxPlatformTest, ExecValueIsQuotedAndEscapedWhereNeeded)
{
    struct Case
    {
        std::string path;
        std::string exec;
    };
    // A plain path is written as is, and "%" is doubled even without quotes. A space, quote,
    // apostrophe, parenthesis or tab forces quotes. Inside quotes, a quote, $ or backtick gets a
    // backslash, and then every backslash is doubled again, so a"b becomes a\\"b and one backslash
    // becomes four. A tab is written as backslash and t.
    const Case cases[] = {
        {"/opt/tamso/tamso_dozi", "/opt/tamso/tamso_dozi"},
        {"/home/an/My Apps/tamso_dozi", "\"/home/an/My Apps/tamso_dozi\""},
        {"/opt/a\"b/$x`y", "\"/opt/a\\\\\"b/\\\\$x\\\\`y\""},
        {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
        {"/opt/100%/tamso_dozi", "/opt/100%%/tamso_dozi"},
        {"/opt/it's/(x)", "\"/opt/it's/(x)\""},
        {"/opt/tab\there", "\"/opt/tab\\there\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LinuxRunAtLogon::execValue(c.path), c.exec) << c.path;
}

TEST_F(LinuxPlatformTest, AnEntryWithoutAnExecCountsAsNotRegistered)
{
    useConfigHome(home.path() + QStringLiteral("/cfg"));
    const QString entry = QString::fromStdString(LinuxRunAtLogon::autostartEntryPath());
    struct Case
    {
        QString content;
        bool registered;
    };
    // An empty or blank Exec does not count, and neither does an Exec in another group or a
    // localized Exec[vi]. A comment line and spaces around "=" are allowed, and an Exec pointing
    // anywhere counts as registered.
    const Case cases[] = {
        {QStringLiteral("[Desktop Entry]\nType=Application\nExec=\n"), false},
        {QStringLiteral("[Desktop Entry]\nType=Application\nExec =   \n"), false},
        {QStringLiteral("[Desktop Entry]\nType=Application\n[Desktop Action x]\nExec=/bin/x\n"), false},
        {QStringLiteral("[Desktop Entry]\nExec[vi]=/bin/x\n"), false},
        {QStringLiteral("# made by hand\n[Desktop Entry]\nExec = /other/path\n"), true},
    };
    for (const Case &c : cases) {
        writeText(entry, c.content);
        // A new object for each case, so the file is read again after every rewrite.
        EXPECT_EQ(LinuxRunAtLogon().isRegistered(), c.registered) << c.content.toStdString();
    }
}

TEST_F(LinuxPlatformTest, FactoryWiresTheLinuxFacilities)
{
    const auto services = platform::createLinuxPlatformServices();
    // Each service is checked for its concrete Linux type, not just for being non-null.
    EXPECT_NE(dynamic_cast<platform::LinuxKnownFolders *>(services->knownFolders.get()), nullptr);
    EXPECT_NE(dynamic_cast<platform::LinuxProcessInfo *>(services->processInfo.get()), nullptr);
    EXPECT_NE(dynamic_cast<LinuxRunAtLogon *>(services->runAtLogon.get()), nullptr);
}

} // namespace

#endif

/*
 * Tests InstallationPathStorage's text rules and its behaviour on real files. The text rules are
 * normalize, isSamePath and the marker and pointer locations. The file tests use real files in
 * POSIX style. save creates the folder, writes a marker holding the Base64 of the folder's UTF-8
 * path, and writes a local pointer holding the plain path. isMarkerValid accepts a marker only
 * when it decodes to the folder's own path. loadValidDirectory tries the recorded folder, then the
 * pointer. It marks and re-points whatever it accepts. Pointers are read from the local location
 * first, then the legacy location in the support folder.
 */
#include "common/InstallationPathStorage.h"
#include "common/DirectoryStatus.h"
#include "common/FileSystemFailure.h"
#include "platform/PlatformServices.h"
#include "support/PlatformFakes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using Storage = InstallationPathStorage;

using test_support::FakeKnownFolders;
using test_support::FakeProcessInfo;

// Platform services with the fakes, handed to every call that needs them.
class FakePlatformTest : public ::testing::Test
{
protected:
    // The fakes are made as unique_ptrs, and raw pointers are kept before ownership moves into
    // m_services, so tests can still change the fakes' answers afterwards.
    void SetUp() override
    {
        auto processInfo = std::make_unique<FakeProcessInfo>();
        auto knownFolders = std::make_unique<FakeKnownFolders>();
        m_processInfo = processInfo.get();
        m_knownFolders = knownFolders.get();
        m_services.processInfo = std::move(processInfo);
        m_services.knownFolders = std::move(knownFolders);
    }

    platform::PlatformServices m_services;
    // Both pointers are non-owning; the objects live inside m_services for the whole test.
    FakeProcessInfo *m_processInfo = nullptr;
    FakeKnownFolders *m_knownFolders = nullptr;
};

// Windows style turns slashes into backslashes, trims blanks and drops trailing separators, except
// a root's single one. For example, "C:\\\\" becomes "C:\\" and a lone "/" becomes "\\". POSIX
// style treats a backslash as an ordinary character, so "/opt/odd\\name\\" is unchanged. Blank
// text normalizes to empty.
TEST(InstallationPathStorageTextTest, NormalizeInBothStyles)
{
    const struct
    {
        PathStyle style;
        QString path;
        QString normalized;
    } cases[] = {
        {PathStyle::Windows, "D:/stack/", "D:\\stack"},
        {PathStyle::Windows, "C:\\", "C:\\"},
        {PathStyle::Windows, "C:\\\\", "C:\\"},
        {PathStyle::Windows, "c:/", "c:\\"},
        {PathStyle::Windows, "\\", "\\"},
        {PathStyle::Windows, "/", "\\"},
        {PathStyle::Windows, "  D:\\My Stack\\\\  ", "D:\\My Stack"},
        {PathStyle::Windows, "\\\\server\\share\\", "\\\\server\\share"},
        {PathStyle::Windows, "   ", ""},
        {PathStyle::Posix, "/opt/stack/", "/opt/stack"},
        {PathStyle::Posix, " /opt/my stack// ", "/opt/my stack"},
        {PathStyle::Posix, "/", "/"},
        {PathStyle::Posix, "//", "/"},
        {PathStyle::Posix, "/opt/odd\\name\\", "/opt/odd\\name\\"},
        {PathStyle::Posix, "", ""},
        // Blanks uncovered by cutting the separators are trimmed too.
        {PathStyle::Windows, "D:\\Stack \\", "D:\\Stack"},
        {PathStyle::Windows, "C:\\ \\", "C:\\"},
        {PathStyle::Windows, "o\x0b\\\\", "o"},
        {PathStyle::Posix, "/opt/stack\t/ /", "/opt/stack"},
    };
    for (const auto &testCase : cases) {
        const QString normalized = Storage::normalize(testCase.path, testCase.style);
        EXPECT_EQ(normalized, testCase.normalized) << testCase.path.toStdString();
        // Normalizing an already normalized path must return it unchanged.
        EXPECT_EQ(Storage::normalize(normalized, testCase.style), normalized) << "normalising twice changes it";
    }
}

TEST(InstallationPathStorageTextTest, SamePathInBothStyles)
{
    const struct
    {
        PathStyle style;
        QString a;
        QString b;
        bool same;
    } cases[] = {
        {PathStyle::Windows, "D:\\Stack", "d:/stack/", true},
        {PathStyle::Windows, "C:\\", "c:/", true},
        {PathStyle::Windows, "C:\\\\", "C:\\", true},
        {PathStyle::Windows, "D:\\stack", "D:\\stack2", false},
        {PathStyle::Windows, "", "   ", true},
        {PathStyle::Posix, "/opt/stack/", " /opt/stack", true},
        // POSIX file systems tell letter case apart.
        {PathStyle::Posix, "/opt/Stack", "/opt/stack", false},
        {PathStyle::Posix, "/opt/a\\b", "/opt/a/b", false},
    };
    for (const auto &testCase : cases)
        EXPECT_EQ(Storage::isSamePath(testCase.a, testCase.b, testCase.style), testCase.same)
            << testCase.a.toStdString() << " vs " << testCase.b.toStdString();
}

// The marker file name follows the normalized folder with exactly one separator, even when the
// folder is a root.
TEST(InstallationPathStorageTextTest, MarkerPathNeverDoublesARootSeparator)
{
    EXPECT_EQ(Storage::_markerPath("C:\\", PathStyle::Windows), "C:\\tamso_gui_install.dat");
    EXPECT_EQ(Storage::_markerPath("C:\\\\", PathStyle::Windows), "C:\\tamso_gui_install.dat");
    EXPECT_EQ(Storage::_markerPath("D:/stack/", PathStyle::Windows), "D:\\stack\\tamso_gui_install.dat");
    EXPECT_EQ(Storage::_markerPath("/", PathStyle::Posix), "/tamso_gui_install.dat");
    EXPECT_EQ(Storage::_markerPath("/opt/stack/", PathStyle::Posix), "/opt/stack/tamso_gui_install.dat");
}

TEST(DirectoryStatusTest, TextForm)
{
    EXPECT_EQ(toString(DirectoryStatus::doesNotExist), "DirectoryStatus.doesNotExist");
    EXPECT_EQ(toString(DirectoryStatus::existsEmpty), "DirectoryStatus.existsEmpty");
    EXPECT_EQ(toString(DirectoryStatus::existsNotEmpty), "DirectoryStatus.existsNotEmpty");
}

class PointerFileTextTest : public FakePlatformTest
{};

// The local pointer lives in a tamso_gui subfolder of the program's folder, and the legacy pointer
// lives directly in the support folder. With the program at a drive root, the subfolder sits on
// the root. Without a support folder there is no legacy location.
TEST_F(PointerFileTextTest, PointerLocationsInWindowsStyle)
{
    m_processInfo->path = "C:\\Program Files\\TamsoDozi\\tamso_dozi.exe";
    m_knownFolders->support = "C:\\Users\\op\\AppData\\Roaming\\TamsoDozi";
    EXPECT_EQ(Storage::_localPointerFile(m_services, PathStyle::Windows),
              "C:\\Program Files\\TamsoDozi\\tamso_gui\\tamso_gui_install_path.txt");
    EXPECT_EQ(Storage::_legacyPointerFile(m_services, PathStyle::Windows),
              "C:\\Users\\op\\AppData\\Roaming\\TamsoDozi\\tamso_gui_install_path.txt");

    m_processInfo->path = "C:\\tamso_dozi.exe";
    EXPECT_EQ(Storage::_localPointerFile(m_services, PathStyle::Windows), "C:\\tamso_gui\\tamso_gui_install_path.txt");

    m_knownFolders->support.reset();
    EXPECT_EQ(Storage::_legacyPointerFile(m_services, PathStyle::Windows), std::nullopt);
}

// Real files, POSIX style, everything inside one temporary folder.
class InstallationPathStorageFileTest : public FakePlatformTest
{
protected:
    // The program is placed at app/tamso_dozi inside the temporary folder, and the support folder
    // is only named, not created, so legacy pointers exist only when a test writes one.
    void SetUp() override
    {
        FakePlatformTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(path("app")));
        m_processInfo->path = path("app/tamso_dozi").toStdString();
        m_knownFolders->support = path("support").toStdString();
    }

    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    QString localPointer() const { return path("app/tamso_gui/tamso_gui_install_path.txt"); }
    QString legacyPointer() const { return path("support/tamso_gui_install_path.txt"); }

    // Creates missing parent folders and replaces any earlier content.
    static void writeText(const QString &file, const QByteArray &content)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(content);
    }
    // Empty when the file cannot be opened, which the tests use for "absent".
    static std::optional<QByteArray> readText(const QString &file)
    {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return std::nullopt;
        return in.readAll();
    }
    QString makeFolder(const QString &relative) const
    {
        EXPECT_TRUE(QDir().mkpath(path(relative)));
        return path(relative);
    }
    // Only the tool's executable file at its expected place inside the tool subfolder matters; its
    // content is never read here.
    void putTool(const QString &folder) const { writeText(folder + "/tamso-bus-cli/tamso_cli.exe", "#!/bin/sh\n"); }
    void writeMarker(const QString &folder, const QByteArray &content) const
    {
        writeText(folder + "/tamso_gui_install.dat", content);
    }

    QTemporaryDir m_dir;
};

TEST_F(InstallationPathStorageFileTest, SaveCreatesFolderMarkerAndPointer)
{
    const QString folder = path("deep/new stack");
    // The trailing "/ " shows that save normalizes before creating the folder. Parent folders that
    // do not exist yet are made too.
    Storage::save(m_services, folder + "/ ", PathStyle::Posix);

    EXPECT_TRUE(QFileInfo(folder).isDir());
    // The marker holds the Base64 of the folder's UTF-8 path, while the pointer below holds the
    // plain UTF-8 path.
    EXPECT_EQ(readText(folder + "/tamso_gui_install.dat"), folder.toUtf8().toBase64());
    EXPECT_EQ(readText(localPointer()), folder.toUtf8());
    EXPECT_TRUE(Storage::isMarkerValid(folder, PathStyle::Posix));
    EXPECT_EQ(Storage::_readPointer(m_services, PathStyle::Posix), folder);
}

// With a file in the parent's place, save throws FileSystemFailure naming the "Creation" step and
// the folder's path, and writes no pointer.
TEST_F(InstallationPathStorageFileTest, SaveFailsWhenTheFolderCannotBeCreated)
{
    writeText(path("occupied"), "a file, not a folder");
    try {
        Storage::save(m_services, path("occupied/stack"), PathStyle::Posix);
        FAIL() << "saved";
    } catch (const FileSystemFailure &failure) {
        EXPECT_EQ(failure.operation(), "Creation");
        EXPECT_EQ(failure.path(), path("occupied/stack"));
    }
    EXPECT_FALSE(QFileInfo::exists(localPointer()));
}

// A marker is valid only if it decodes, as Base64 then UTF-8, to this folder's own path.
// Surrounding blanks and a trailing separator are tolerated. A path in another letter case or from
// another folder is rejected.
TEST_F(InstallationPathStorageFileTest, MarkerValidity)
{
    const QString folder = makeFolder("stack");
    const QString nonUtf8 = QByteArray("\xff\xfe").toBase64();
    const struct
    {
        const char *name;
        std::optional<QByteArray> marker;
        bool valid;
    } cases[] = {
        {"no marker", std::nullopt, false},
        {"own path", folder.toUtf8().toBase64(), true},
        {"own path with separator, padded by blanks", " \n" + (folder + "/").toUtf8().toBase64() + "\n", true},
        {"moved from another folder", path("elsewhere").toUtf8().toBase64(), false},
        {"other letter case", folder.toUpper().toUtf8().toBase64(), false},
        {"not Base64", "%%% not base64 %%%", false},
        {"not UTF-8", nonUtf8.toUtf8(), false},
        {"empty", "", false},
    };
    for (const auto &testCase : cases) {
        // Removed each round so that a marker written for an earlier row cannot decide this one.
        QFile::remove(folder + "/tamso_gui_install.dat");
        if (testCase.marker)
            writeMarker(folder, *testCase.marker);
        EXPECT_EQ(Storage::isMarkerValid(folder, PathStyle::Posix), testCase.valid) << testCase.name;
    }
    // A blank folder is never valid, whatever files exist.
    EXPECT_FALSE(Storage::isMarkerValid("  ", PathStyle::Posix));
}

// Any one of three things makes a folder known: a valid marker, the tool being present, or the
// local pointer naming it, even with a trailing separator. An empty or missing folder is not
// known.
TEST_F(InstallationPathStorageFileTest, KnownInstallThroughMarkerToolOrPointer)
{
    const QString marked = makeFolder("marked");
    writeMarker(marked, marked.toUtf8().toBase64());
    const QString withTool = makeFolder("with tool");
    putTool(withTool);
    const QString pointed = makeFolder("pointed");
    writeText(localPointer(), pointed.toUtf8() + "/");
    const QString plain = makeFolder("plain");

    EXPECT_TRUE(Storage::isKnownInstall(m_services, marked + "/", PathStyle::Posix));
    EXPECT_TRUE(Storage::isKnownInstall(m_services, withTool, PathStyle::Posix));
    EXPECT_TRUE(Storage::isCliPresent(withTool, PathStyle::Posix));
    EXPECT_TRUE(Storage::isKnownInstall(m_services, pointed, PathStyle::Posix));
    EXPECT_FALSE(Storage::isKnownInstall(m_services, plain, PathStyle::Posix));
    EXPECT_FALSE(Storage::isKnownInstall(m_services, path("missing"), PathStyle::Posix));
    EXPECT_FALSE(Storage::isKnownInstall(m_services, "", PathStyle::Posix));
}

TEST_F(InstallationPathStorageFileTest, MovedFolderIsNotKnownAnyMore)
{
    const QString original = path("original");
    Storage::save(m_services, original, PathStyle::Posix);
    const QString moved = path("moved");
    // Renaming keeps the marker file, but it still names the original path, so the moved folder
    // fails every check.
    ASSERT_TRUE(QDir().rename(original, moved));

    EXPECT_FALSE(Storage::isMarkerValid(moved, PathStyle::Posix));
    EXPECT_FALSE(Storage::isKnownInstall(m_services, moved, PathStyle::Posix));
    EXPECT_EQ(Storage::loadValidDirectory(m_services, moved, PathStyle::Posix), std::nullopt);
    // The rejected marker is left as it was.
    EXPECT_EQ(readText(moved + "/tamso_gui_install.dat"), original.toUtf8().toBase64());
}

// The recorded folder does not exist, so the pointer is used. Its blanks and trailing separators
// are dropped, and it is written back in normalized form.
TEST_F(InstallationPathStorageFileTest, StoredFolderGoneButPointerValid)
{
    const QString pointed = makeFolder("pointed");
    writeMarker(pointed, pointed.toUtf8().toBase64());
    writeText(localPointer(), "  " + pointed.toUtf8() + "//  ");

    EXPECT_EQ(Storage::loadValidDirectory(m_services, path("gone"), PathStyle::Posix), pointed);
    EXPECT_EQ(readText(localPointer()), pointed.toUtf8());
}

// A folder with the tool but no marker is accepted, and is then given both a marker and a local
// pointer.
TEST_F(InstallationPathStorageFileTest, ToolWithoutMarkerIsAcceptedAndMarked)
{
    const QString folder = makeFolder("stack");
    putTool(folder);

    EXPECT_EQ(Storage::loadValidDirectory(m_services, folder + "/", PathStyle::Posix), folder);
    EXPECT_EQ(readText(folder + "/tamso_gui_install.dat"), folder.toUtf8().toBase64());
    EXPECT_EQ(readText(localPointer()), folder.toUtf8());
}

// The pointed-at folder is also valid, but the recorded one wins, and the pointer is rewritten to
// name it.
TEST_F(InstallationPathStorageFileTest, RecordedFolderComesBeforeThePointer)
{
    const QString recorded = makeFolder("recorded");
    putTool(recorded);
    const QString pointed = makeFolder("pointed");
    writeMarker(pointed, pointed.toUtf8().toBase64());
    writeText(localPointer(), pointed.toUtf8());

    EXPECT_EQ(Storage::loadValidDirectory(m_services, recorded, PathStyle::Posix), recorded);
    EXPECT_EQ(readText(localPointer()), recorded.toUtf8());
}

// Neither a blank or missing recorded folder nor a pointer to an unmarked folder yields a result.
// No marker is written into the unmarked folder.
TEST_F(InstallationPathStorageFileTest, NothingValidYieldsNothing)
{
    const QString plain = makeFolder("plain");
    EXPECT_EQ(Storage::loadValidDirectory(m_services, std::nullopt, PathStyle::Posix), std::nullopt);
    EXPECT_EQ(Storage::loadValidDirectory(m_services, QString("   "), PathStyle::Posix), std::nullopt);
    EXPECT_EQ(Storage::loadValidDirectory(m_services, plain, PathStyle::Posix), std::nullopt);
    writeText(localPointer(), plain.toUtf8());
    EXPECT_EQ(Storage::loadValidDirectory(m_services, path("gone"), PathStyle::Posix), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(plain + "/tamso_gui_install.dat"));
}

// With no recorded folder, the legacy pointer is followed. Its normalized value is copied to the
// local location, and the legacy file is left as written.
TEST_F(InstallationPathStorageFileTest, LegacyPointerIsCopiedToTheLocalLocation)
{
    const QString folder = makeFolder("legacy stack");
    putTool(folder);
    writeText(legacyPointer(), folder.toUtf8() + "/");

    EXPECT_EQ(Storage::loadValidDirectory(m_services, std::nullopt, PathStyle::Posix), folder);
    EXPECT_EQ(readText(localPointer()), folder.toUtf8());
    EXPECT_EQ(readText(legacyPointer()), folder.toUtf8() + "/");
}

TEST_F(InstallationPathStorageFileTest, PointerReading)
{
    const QString local = path("local");
    const QString legacy = path("legacy");

    // With neither file present, there is no pointer.
    EXPECT_EQ(Storage::_readPointer(m_services, PathStyle::Posix), std::nullopt);

    // A blank local pointer does not hide the legacy one.
    writeText(localPointer(), "  \n");
    writeText(legacyPointer(), legacy.toUtf8());
    EXPECT_EQ(Storage::_readPointer(m_services, PathStyle::Posix), legacy);
    // Reading falls through the blank local file to the legacy one and overwrites the local file
    // with what it found.
    EXPECT_EQ(readText(localPointer()), legacy.toUtf8());

    writeText(localPointer(), local.toUtf8());
    EXPECT_EQ(Storage::_readPointer(m_services, PathStyle::Posix), local);

    // Without a support folder only the local pointer counts.
    QFile::remove(localPointer());
    m_knownFolders->support.reset();
    EXPECT_EQ(Storage::_readPointer(m_services, PathStyle::Posix), std::nullopt);

    // An unreadable local pointer makes the pointer absent.
    writeText(localPointer(), "\xff\xfe");
    EXPECT_EQ(Storage::_readPointer(m_services, PathStyle::Posix), std::nullopt);
}

// Both loadValidDirectory and isKnownInstall must let the existence-check failure escape as
// FileSystemFailure, with text beginning "Exists failed" and the path. The unary + turns each
// capture-less lambda into a plain function pointer, so both fit one initializer list of Call.
TEST_F(InstallationPathStorageFileTest, ExistenceTestFailurePropagates)
{
    // A name longer than any file system allows cannot even be looked up.
    const QString unreachable = path(QString(300, QLatin1Char('x')));
    using Call = void (*)(const platform::PlatformServices &, const QString &);
    for (Call call : {+[](const platform::PlatformServices &services, const QString &folder) {
                          (void)Storage::loadValidDirectory(services, folder, PathStyle::Posix);
                      },
                      +[](const platform::PlatformServices &services, const QString &folder) {
                          (void)Storage::isKnownInstall(services, folder, PathStyle::Posix);
                      }}) {
        try {
            call(m_services, unreachable);
            ADD_FAILURE() << "no failure";
        } catch (const FileSystemFailure &failure) {
            EXPECT_TRUE(failure.text().startsWith("Exists failed, path = '" + unreachable + "' ("))
                << failure.text().toStdString();
        }
    }
}

} // namespace

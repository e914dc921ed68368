#ifndef _WIN32

#include "platform/linux/LinuxSecretStore.h"
#include "support/ErrorOf.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>
#include <stdexcept>

namespace {

using platform::LinuxSecretStore;
using test_support::corruptionOf;
using test_support::errorOf;

class LinuxSecretStoreTest : public ::testing::Test
{
protected:
    QString folder() const { return m_dir.filePath(QStringLiteral("data/TamsoDozi")); }
    QString file(const char *name) const { return folder() + QLatin1Char('/') + QLatin1String(name); }
    LinuxSecretStore makeStore() const { return LinuxSecretStore(folder().toStdString()); }

    QByteArray readFile(const char *name) const
    {
        QFile content(file(name));
        EXPECT_TRUE(content.open(QIODevice::ReadOnly));
        return content.readAll();
    }
    void writeFile(const char *name, const QByteArray &bytes) const
    {
        QFile content(file(name));
        ASSERT_TRUE(content.open(QIODevice::WriteOnly | QIODevice::Truncate));
        content.write(bytes);
    }

    QTemporaryDir m_dir;
};

TEST_F(LinuxSecretStoreTest, StoresValuesAcrossInstances)
{
    {
        LinuxSecretStore store = makeStore();
        EXPECT_EQ(store.read("phoneNumber"), std::nullopt);
        store.write("phoneNumber", "0900000000");
        store.write("password", "first");
        store.write("password", "mật khẩu ✓");
        store.write("empty", "");
    }
    LinuxSecretStore reopened = makeStore();
    EXPECT_EQ(reopened.read("phoneNumber"), "0900000000");
    EXPECT_EQ(reopened.read("password"), "mật khẩu ✓");
    EXPECT_EQ(reopened.read("empty"), "");

    reopened.deleteAll();
    EXPECT_EQ(reopened.read("phoneNumber"), std::nullopt);
    EXPECT_EQ(reopened.read("password"), std::nullopt);
    reopened.write("phoneNumber", "again");
    EXPECT_EQ(reopened.read("phoneNumber"), "again");
}

TEST_F(LinuxSecretStoreTest, KeepsFilesPrivateAndValuesEncrypted)
{
    LinuxSecretStore store = makeStore();
    const std::string secret = "plain-secret-value-1234567890";
    store.write("password", secret);
    const QByteArray firstSealed = readFile(LinuxSecretStore::kStoreFileName);
    store.write("password", secret);
    const QByteArray secondSealed = readFile(LinuxSecretStore::kStoreFileName);

    namespace fs = std::filesystem;
    const auto modeOf = [](const QString &path) {
        return fs::status(path.toStdString()).permissions() & fs::perms::all;
    };
    EXPECT_EQ(modeOf(folder()), fs::perms::owner_all);
    for (const char *name : {LinuxSecretStore::kKeyFileName, LinuxSecretStore::kStoreFileName})
        EXPECT_EQ(modeOf(file(name)), fs::perms::owner_read | fs::perms::owner_write) << name;
    EXPECT_EQ(readFile(LinuxSecretStore::kKeyFileName).size(), 32);

    const QByteArray plain = QByteArray::fromStdString(secret);
    for (const QByteArray &sealed : {firstSealed, secondSealed}) {
        EXPECT_FALSE(sealed.contains(plain));
        EXPECT_FALSE(sealed.contains(plain.toBase64()));
        EXPECT_TRUE(sealed.contains("\"password\""));
    }
    EXPECT_NE(firstSealed, secondSealed); // a fresh nonce per write
    EXPECT_FALSE(QDir(folder()).entryList(QDir::Files).join(',').contains(QStringLiteral(".tmp")));
}

TEST_F(LinuxSecretStoreTest, ReportsUndecryptableValuesWithoutShowingThem)
{
    LinuxSecretStore store = makeStore();
    store.write("password", "hunter2-secret");

    // Another key: as if the store came from another account.
    QByteArray otherKey(32, 'k');
    writeFile(LinuxSecretStore::kKeyFileName, otherKey);
    std::string text = corruptionOf([&] { store.read("password"); });
    EXPECT_NE(text.find("decrypt"), std::string::npos) << text;
    EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;

    // A damaged key file is reported the same way, and clearing repairs it.
    writeFile(LinuxSecretStore::kKeyFileName, "short");
    text = corruptionOf([&] { store.read("password"); });
    EXPECT_NE(text.find("decrypt"), std::string::npos) << text;
    EXPECT_EQ(store.deleteAll(), std::nullopt); // the store file itself was readable
    EXPECT_EQ(readFile(LinuxSecretStore::kKeyFileName).size(), 32);
    store.write("password", "new");
    EXPECT_EQ(store.read("password"), "new");
}

TEST_F(LinuxSecretStoreTest, ReportsTamperedValues)
{
    LinuxSecretStore store = makeStore();
    store.write("a", "value-a");
    const auto sealedOf = [this] {
        return nlohmann::json::parse(readFile(LinuxSecretStore::kStoreFileName).toStdString())["a"].get<std::string>();
    };
    const std::string sealed = sealedOf();

    std::string flipped = sealed;
    flipped[30] = flipped[30] == 'A' ? 'B' : 'A';
    for (const std::string &damaged : {flipped, std::string("AAAA"), std::string("not base64!")}) {
        writeFile(LinuxSecretStore::kStoreFileName, QByteArray::fromStdString(nlohmann::json{{"a", damaged}}.dump()));
        const std::string text = corruptionOf([&] { store.read("a"); });
        EXPECT_NE(text.find("decrypt"), std::string::npos) << damaged << ": " << text;
    }
}

TEST_F(LinuxSecretStoreTest, AMalformedStoreFileIsCorruptionAndClearingMovesItAside)
{
    LinuxSecretStore store = makeStore();
    store.write("a", "value-a");
    for (const QByteArray &content : {QByteArray("{\"a\":"), QByteArray("[1,2]"), QByteArray("{\"a\":5}")}) {
        writeFile(LinuxSecretStore::kStoreFileName, content);
        EXPECT_NE(corruptionOf([&] { store.read("a"); }).find("malformed"), std::string::npos);
        EXPECT_NE(corruptionOf([&] { store.write("b", "value-b"); }).find("malformed"), std::string::npos);
        EXPECT_EQ(readFile(LinuxSecretStore::kStoreFileName), content); // a failed write changes nothing

        const std::optional<std::string> setAside = store.deleteAll();
        ASSERT_TRUE(setAside.has_value());
        EXPECT_TRUE(QString::fromStdString(*setAside).startsWith(file(LinuxSecretStore::kStoreFileName) +
                                                                 QStringLiteral(".corrupt-")));
        QFile kept(QString::fromStdString(*setAside));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), content);

        EXPECT_EQ(store.read("a"), std::nullopt);
        store.write("a", "value-a");
    }
    // Three files set aside within the same second keep three distinct names.
    EXPECT_EQ(QDir(folder()).entryList({QStringLiteral("secrets.json.corrupt-*")}, QDir::Files).size(), 3);
}

TEST_F(LinuxSecretStoreTest, FailedWriteKeepsEarlierValues)
{
    LinuxSecretStore store = makeStore();
    store.write("a", "value-a");

    // The temporary file cannot be created: the write fails and nothing is lost.
    const QString temporary = file(LinuxSecretStore::kStoreFileName) + QStringLiteral(".tmp");
    ASSERT_TRUE(QDir().mkpath(temporary));
    const std::string text = errorOf([&] { store.write("b", "value-b"); });
    EXPECT_EQ(text.find("value-b"), std::string::npos) << text;
    EXPECT_EQ(makeStore().read("a"), "value-a");
    EXPECT_EQ(makeStore().read("b"), std::nullopt);
    ASSERT_TRUE(QDir(temporary).removeRecursively());

    // A half-written temporary file left by a crash changes nothing either.
    QFile leftover(temporary);
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("{\"a\":\"trunc");
    leftover.close();
    EXPECT_EQ(makeStore().read("a"), "value-a");
    store.write("b", "value-b");
    EXPECT_EQ(makeStore().read("a"), "value-a");
    EXPECT_EQ(makeStore().read("b"), "value-b");
}

} // namespace

#endif

/*
 * Checks SecureStorage, which reads and writes text entries, tokens and typed records through a
 * secret store it is handed. The first tests use MemorySecretStore, where the test sets the read,
 * write and delete errors and the corruption verdict by hand. That lets each failure message and
 * console line be compared exactly. The fixture tests are built only off Windows and run against a
 * LinuxSecretStore in a temporary folder. They check round trips, what reaches the disk, and how
 * the storage recovers when the key file or the store file is damaged. Every coroutine is run to
 * completion with runTask before its result is checked.
 */
#include "common/SecureStorage.h"

#include "support/MemorySecretStore.h"
#include "support/TaskTestHelpers.h"

#ifndef _WIN32
#include "platform/linux/LinuxSecretStore.h"
#endif

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace {

using test_support::runTask;
using TextMap = SecureStorage::TextMap;

using test_support::MemorySecretStore;

// Expects a failed result and returns its message. A success, or a failure with no error record,
// yields the marker text, so a wrong outcome shows up as a message mismatch. Every failure these
// tests produce is also expected to carry error code 0.
QString failureMessage(const auto &result)
{
    EXPECT_TRUE(result.isFailed());
    if (!result.isFailed() || !result.error())
        return QStringLiteral("<no error>");
    EXPECT_EQ(result.error()->code, 0);
    return result.error()->message;
}

// One raw operation to run against a failing store, with its name for the failure output and the
// whole message it must report.
struct MessageCase
{
    const char *name;
    // Each call is wrapped in a lambda so that operations with different arguments share one
    // signature returning a text map result.
    std::function<QCoro::Task<ResState<TextMap>>(SecureStorage &)> operation;
    QString expected;
};

TEST(SecureStorageMessagesTest, RawOperationsReportStoreErrors)
{
    // Each expected text keeps the operation's own wording and spacing. For example, loadData has
    // a space before its colon and delAllData says "catch error", so messages are compared whole,
    // not by prefix.
    const MessageCase cases[] = {
        {"writeData", [](SecureStorage &s) { return s.writeData(QStringLiteral("password"), QStringLiteral("pw-1")); },
         QStringLiteral("SecureStorage writeRes password: disk full")},
        {"loadData", [](SecureStorage &s) { return s.loadData(QStringLiteral("phoneNumber")); },
         QStringLiteral("SecureStorage loadRes phoneNumber : disk full")},
        {"delAllData", [](SecureStorage &s) { return s.delAllData(); },
         QStringLiteral("SecureStorage delAll catch error: disk full")},
        {"saveAccessToken", [](SecureStorage &s) { return s.saveAccessToken(QStringLiteral("tok-1")); },
         QStringLiteral("SecureStorage saveAccessToken: disk full")},
        {"saveRefreshToken", [](SecureStorage &s) { return s.saveRefreshToken(QStringLiteral("tok-2")); },
         QStringLiteral("SecureStorage saveRefreshToken: disk full")},
        {"getAccessToken", [](SecureStorage &s) { return s.getAccessToken(); },
         QStringLiteral("SecureStorage getAccessToken: disk full")},
        {"getRefreshToken", [](SecureStorage &s) { return s.getRefreshToken(); },
         QStringLiteral("SecureStorage getRefreshToken: disk full")},
    };
    for (const MessageCase &testCase : cases) {
        // A fresh store and storage per case, so errors and call counts from one case cannot leak
        // into the next.
        MemorySecretStore store;
        // All three store calls fail with one text, so whichever call an operation makes, its
        // message ends in "disk full".
        store.readError = store.writeError = store.deleteError = "disk full";
        SecureStorage storage(store);
        EXPECT_EQ(failureMessage(runTask(testCase.operation(storage))), testCase.expected) << testCase.name;
    }
}

TEST(SecureStorageMessagesTest, TypedOperationsReportStoreErrors)
{
    MemorySecretStore store;
    // Only reads and writes fail here; no delete error is set.
    store.readError = store.writeError = "disk full";
    SecureStorage storage(store);

    // The three model loads share one message prefix, while each port config load has its own.
    EXPECT_EQ(failureMessage(runTask(storage.loadTamsoCore())),
              QStringLiteral("load storaged data catch error: disk full"));
    EXPECT_EQ(failureMessage(runTask(storage.loadTamsoCli())),
              QStringLiteral("load storaged data catch error: disk full"));
    EXPECT_EQ(failureMessage(runTask(storage.loadCurrentUser())),
              QStringLiteral("load storaged data catch error: disk full"));
    EXPECT_EQ(failureMessage(runTask(storage.loadAppPortConfig())),
              QStringLiteral("load App Port config data catch error: disk full"));
    EXPECT_EQ(failureMessage(runTask(storage.loadDnsPortConfig())),
              QStringLiteral("load DNS/Port config data catch error: disk full"));

    // Saves fail without an error record.
    const std::vector<ResState<QVariantMap>> saves{
        runTask(storage.saveTamsoCore({})),     runTask(storage.saveTamsoCli({})),
        runTask(storage.saveCurrentUser({})),   runTask(storage.saveAppPortConfig({})),
        runTask(storage.saveDnsPortConfig({})),
    };
    // Unlike loads, saves report failure with no error value, so failureMessage cannot be applied
    // to them.
    for (const auto &save : saves) {
        EXPECT_TRUE(save.isFailed());
        EXPECT_FALSE(save.error().has_value());
    }
    EXPECT_EQ(store.deleteAllCalls, 0); // typed loads never clear the store
}

TEST(SecureStorageMessagesTest, LoadDataClearsAStoreFoundCorrupted)
{
    // readError is what the store reports, corrupted is the store's own verdict on its data,
    // deleteError makes the clearing fail, setAsidePath is where the store says it moved the
    // unreadable file, and console is the exact standard output expected.
    struct Case
    {
        std::string readError;
        bool corrupted;
        std::optional<std::string> deleteError;
        std::optional<std::string> setAsidePath;
        QString console;
    };
    // The first three cases differ only in what follows the detection line. The first prints
    // nothing more. The second prints a notice naming the path the store returned. The third
    // prints a failure notice carrying the delete error.
    const Case cases[] = {
        {"CryptUnprotectData failed (0x8009000B)", true, std::nullopt, std::nullopt,
         QStringLiteral("Detected corrupted secure storage, clearing all data\n")},
        {"the store file is malformed", true, std::nullopt, "/store/secrets.json.corrupt-20261216T103045Z",
         QStringLiteral("Detected corrupted secure storage, clearing all data\n"
                        "Unreadable secure storage kept as /store/secrets.json.corrupt-20261216T103045Z\n")},
        {"cannot decrypt value", true, "access denied", std::nullopt,
         QStringLiteral("Detected corrupted secure storage, clearing all data\n"
                        "Failed to clear corrupted storage: access denied\n")},
        // Only the store's own verdict counts, not words in an ordinary error.
        {"cannot decrypt: the store is locked", false, std::nullopt, std::nullopt, QString()},
    };
    for (const Case &testCase : cases) {
        MemorySecretStore store;
        // A value exists under the key, so a corrupted read fails even though the data is there.
        store.values["phoneNumber"] = "0900000000";
        store.readError = testCase.readError;
        store.corrupted = testCase.corrupted;
        store.deleteError = testCase.deleteError;
        store.setAsidePath = testCase.setAsidePath;
        SecureStorage storage(store);

        // Standard output is captured around the load alone, so only its console lines are
        // compared.
        testing::internal::CaptureStdout();
        const auto result = runTask(storage.loadData(QStringLiteral("phoneNumber")));
        EXPECT_EQ(QString::fromStdString(testing::internal::GetCapturedStdout()), testCase.console)
            << testCase.readError;
        // A corrupted store gives one delete-all and the fixed restart message whatever the read
        // error says, even when the clearing itself fails. Otherwise the read error follows the
        // key in the message and nothing is deleted.
        if (testCase.corrupted) {
            EXPECT_EQ(failureMessage(result),
                      QStringLiteral("SecureStorage corrupted, data cleared. Please restart app."));
            EXPECT_EQ(store.deleteAllCalls, 1);
        } else {
            EXPECT_EQ(failureMessage(result), QStringLiteral("SecureStorage loadRes phoneNumber : %1")
                                                  .arg(QString::fromStdString(testCase.readError)));
            EXPECT_EQ(store.deleteAllCalls, 0);
        }
    }
}

TEST(SecureStorageMessagesTest, AWriteToACorruptedStoreClearsItAndIsStored)
{
    MemorySecretStore store;
    // Only the corruption flag is set; no read, write or delete error.
    store.corrupted = true;
    SecureStorage storage(store);

    testing::internal::CaptureStdout();
    const auto saved = runTask(storage.saveTamsoCli(TamsoCliModel{}));
    const auto written = runTask(storage.writeData(QStringLiteral("phoneNumber"), QStringLiteral("0900000000")));
    const std::string console = testing::internal::GetCapturedStdout();

    EXPECT_TRUE(saved.isSuccess());
    EXPECT_TRUE(written.isSuccess());
    // Two writes lead to a single clearing and a single console line.
    EXPECT_EQ(store.deleteAllCalls, 1);
    EXPECT_EQ(console, "Detected corrupted secure storage, clearing all data\n");
    // Both values are present afterwards, so the clearing happens before the first write is
    // stored, not after it.
    EXPECT_EQ(store.values.count("tamso_cli"), 1u);
    EXPECT_EQ(store.values.at("phoneNumber"), "0900000000");
}

#ifndef _WIN32

// Fixture backed by a real LinuxSecretStore whose folder lies in a fresh temporary directory, so
// each test starts with no store files.
class SecureStorageTest : public ::testing::Test
{
protected:
    QString folder() const { return m_dir.filePath(QStringLiteral("TamsoDozi")); }

    // Declaration order matters: m_dir exists before m_store is built from folder(), and m_storage
    // is built after the store it uses.
    QTemporaryDir m_dir;
    platform::LinuxSecretStore m_store{folder().toStdString()};
    SecureStorage m_storage{m_store};
};

TEST_F(SecureStorageTest, RawTextsAndTokens)
{
    // On an empty store a missing text key fails with a not-found message, while missing tokens
    // succeed with a null value under their key.
    EXPECT_EQ(failureMessage(runTask(m_storage.loadData(QStringLiteral("phoneNumber")))),
              QStringLiteral("SecureStorage cannot load data with key: phoneNumber"));
    const auto noToken = runTask(m_storage.getAccessToken());
    ASSERT_TRUE(noToken.isSuccess());
    EXPECT_EQ(*noToken.data(), (TextMap{{QStringLiteral("accessToken"), std::nullopt}}));
    EXPECT_EQ(*runTask(m_storage.getRefreshToken()).data(), (TextMap{{QStringLiteral("refreshToken"), std::nullopt}}));

    const auto written = runTask(m_storage.writeData(QStringLiteral("password"), QStringLiteral("pw-1")));
    ASSERT_TRUE(written.isSuccess());
    // writeData returns the key and value it stored as its data.
    EXPECT_EQ(*written.data(), (TextMap{{QStringLiteral("password"), QStringLiteral("pw-1")}}));
    EXPECT_EQ(*runTask(m_storage.loadData(QStringLiteral("password"))).data(),
              (TextMap{{QStringLiteral("password"), QStringLiteral("pw-1")}}));

    EXPECT_EQ(*runTask(m_storage.saveAccessToken(QStringLiteral("a-1"))).data(),
              (TextMap{{QStringLiteral("accessToken"), QStringLiteral("a-1")}}));
    EXPECT_EQ(*runTask(m_storage.saveRefreshToken(QStringLiteral("r-1"))).data(),
              (TextMap{{QStringLiteral("refreshToken"), QStringLiteral("r-1")}}));
    EXPECT_EQ(*runTask(m_storage.getAccessToken()).data(),
              (TextMap{{QStringLiteral("accessToken"), QStringLiteral("a-1")}}));
    EXPECT_EQ(*runTask(m_storage.getRefreshToken()).data(),
              (TextMap{{QStringLiteral("refreshToken"), QStringLiteral("r-1")}}));

    // delAllData succeeds with an empty map. Afterwards tokens read as null again and text entries
    // fail to load.
    const auto cleared = runTask(m_storage.delAllData());
    ASSERT_TRUE(cleared.isSuccess());
    EXPECT_TRUE(cleared.data()->isEmpty());
    EXPECT_EQ(*runTask(m_storage.getAccessToken()).data(), (TextMap{{QStringLiteral("accessToken"), std::nullopt}}));
    EXPECT_TRUE(runTask(m_storage.loadData(QStringLiteral("password"))).isFailed());
}

TEST_F(SecureStorageTest, RecordsRoundTripAndAbsentRecordsLoadEmpty)
{
    // An absent record loads as a success with no value, not as a failure.
    const auto emptyCore = runTask(m_storage.loadTamsoCore());
    EXPECT_TRUE(emptyCore.isSuccess());
    EXPECT_FALSE(emptyCore.data().has_value());
    EXPECT_FALSE(runTask(m_storage.loadDnsPortConfig()).data().has_value());

    TamsoCoreModel core;
    core.dbPassword = QStringLiteral("db-secret");
    // One port is built from an integer and one from a double, and both must come back equal after
    // the round trip.
    core.dbPort = JsonNumber(5550);
    core.mqttPort = JsonNumber(2220.0);
    TamsoCliModel cli{QStringLiteral("0.5.5"),
                      QString(),
                      true,
                      true,
                      QStringLiteral("D:\\s"),
                      QStringLiteral("D:\\s\\tamso-bus-cli")};
    UserModel user;
    user.userId = QStringLiteral("tamsotech");
    // downlinkPort is left empty, which the raw read below shows is kept as JSON null.
    const AppPortConfigModel ports{QStringLiteral("d"), 2220, std::nullopt, 5550};
    const DnsPortConfigModel dns{QStringLiteral("mqtt.example.net"), 1883, 8883};

    // Every save succeeds with an empty map as its data.
    for (const auto &save : {runTask(m_storage.saveTamsoCore(core)), runTask(m_storage.saveTamsoCli(cli)),
                             runTask(m_storage.saveCurrentUser(user)), runTask(m_storage.saveAppPortConfig(ports)),
                             runTask(m_storage.saveDnsPortConfig(dns))}) {
        ASSERT_TRUE(save.isSuccess());
        EXPECT_EQ(save.data(), QVariantMap{});
    }
    EXPECT_EQ(runTask(m_storage.loadTamsoCore()).data(), core);
    EXPECT_EQ(runTask(m_storage.loadTamsoCli()).data(), cli);
    EXPECT_EQ(runTask(m_storage.loadCurrentUser()).data(), user);
    EXPECT_EQ(runTask(m_storage.loadAppPortConfig()).data(), ports);
    EXPECT_EQ(runTask(m_storage.loadDnsPortConfig()).data(), dns);
    // Stored as compact JSON under the record's key.
    EXPECT_EQ(m_store.read("app_port_config"),
              R"({"dns":"d","uplinkPort":2220,"downlinkPort":null,"postgresPort":5550})");

    // The store file must contain none of these texts, neither values nor field names, so the
    // record JSON is never written to disk in readable form.
    QFile onDisk(folder() + QStringLiteral("/") + QLatin1String(platform::LinuxSecretStore::kStoreFileName));
    ASSERT_TRUE(onDisk.open(QIODevice::ReadOnly));
    const QByteArray content = onDisk.readAll();
    for (const char *clear : {"db-secret", "tamsotech", "mqtt.example.net", "dbPassword"})
        EXPECT_FALSE(content.contains(clear)) << clear;
}

TEST_F(SecureStorageTest, BadStoredRecordsFailTheirLoad)
{
    // key is where the bad text is written, stored is that text, load runs the matching typed
    // load, and prefix is how its failure message must begin.
    struct Case
    {
        const char *key;
        const char *stored;
        std::function<QCoro::Task<QString>(SecureStorage &)> load;
        QString prefix;
    };
    // Turns a load result into its error message, or a marker when it did not fail with an error.
    // This lets loads of different record types share one case type.
    const auto messageOf = [](auto task) -> QCoro::Task<QString> {
        const auto result = co_await std::move(task);
        co_return result.isFailed() && result.error() ? result.error()->message : QStringLiteral("<not failed>");
    };
    // The bad texts cover fields of the wrong type or missing, an unclosed object, an array in
    // place of an object, and text that is not JSON. Several contain s3cret so the check below can
    // tell whether stored content leaks into the message.
    const Case cases[] = {
        {"dns_port_config", R"({"dns":"h","uplink":"1883"})",
         [&](SecureStorage &s) { return messageOf(s.loadDnsPortConfig()); },
         QStringLiteral("load DNS/Port config data catch error: ")},
        {"dns_port_config", R"({"uplink":1883.0})", [&](SecureStorage &s) { return messageOf(s.loadDnsPortConfig()); },
         QStringLiteral("load DNS/Port config data catch error: ")},
        {"app_port_config", R"({"uplinkPort":true})",
         [&](SecureStorage &s) { return messageOf(s.loadAppPortConfig()); },
         QStringLiteral("load App Port config data catch error: ")},
        {"tamso_core", R"({"dbPassword":"s3cret-db", "is_init":"yes")",
         [&](SecureStorage &s) { return messageOf(s.loadTamsoCore()); },
         QStringLiteral("load storaged data catch error: ")},
        {"tamso_cli", R"(["s3cret"])", [&](SecureStorage &s) { return messageOf(s.loadTamsoCli()); },
         QStringLiteral("load storaged data catch error: ")},
        {"user_infor", "s3cret not json", [&](SecureStorage &s) { return messageOf(s.loadCurrentUser()); },
         QStringLiteral("load storaged data catch error: ")},
    };
    for (const Case &testCase : cases) {
        // Written straight through the store, past SecureStorage, so the load meets exactly this
        // text.
        m_store.write(testCase.key, testCase.stored);
        const QString message = runTask(testCase.load(m_storage));
        EXPECT_TRUE(message.startsWith(testCase.prefix)) << message.toStdString();
        // The message must add a reason after the prefix but must never quote the stored content.
        EXPECT_GT(message.size(), testCase.prefix.size()) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("s3cret"))) << message.toStdString();
    }
}

TEST_F(SecureStorageTest, StoreReadWithAnotherKeyIsClearedOnce)
{
    ASSERT_TRUE(runTask(m_storage.writeData(QStringLiteral("phoneNumber"), QStringLiteral("0900000000"))).isSuccess());
    ASSERT_TRUE(runTask(m_storage.saveTamsoCore(TamsoCoreModel{})).isSuccess());

    // The store comes back with a key other than the one it was written with.
    QFile key(folder() + QStringLiteral("/") + QLatin1String(platform::LinuxSecretStore::kKeyFileName));
    ASSERT_TRUE(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
    key.write(QByteArray(32, '\x5a'));
    key.close();

    // Typed loads report the failure and leave the store alone.
    const QString typed = failureMessage(runTask(m_storage.loadTamsoCore()));
    // A typed load fails with a decrypt error and clears nothing, so the raw load below is the
    // first to act on the corruption.
    EXPECT_TRUE(typed.startsWith(QStringLiteral("load storaged data catch error: ")));
    EXPECT_TRUE(typed.contains(QStringLiteral("decrypt")));

    testing::internal::CaptureStdout();
    // Only loadData clears the store here, and its console line must not print the stored phone
    // number.
    const auto first = runTask(m_storage.loadData(QStringLiteral("phoneNumber")));
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(failureMessage(first), QStringLiteral("SecureStorage corrupted, data cleared. Please restart app."));
    EXPECT_EQ(console, "Detected corrupted secure storage, clearing all data\n");
    EXPECT_EQ(console.find("0900000000"), std::string::npos);

    // After the single clearing the key is simply absent and the typed record loads empty, so a
    // second load does not clear again.
    EXPECT_EQ(failureMessage(runTask(m_storage.loadData(QStringLiteral("phoneNumber")))),
              QStringLiteral("SecureStorage cannot load data with key: phoneNumber"));
    const auto core = runTask(m_storage.loadTamsoCore());
    EXPECT_TRUE(core.isSuccess());
    EXPECT_FALSE(core.data().has_value());

    // The cleared store works again.
    ASSERT_TRUE(runTask(m_storage.writeData(QStringLiteral("phoneNumber"), QStringLiteral("09"))).isSuccess());
    EXPECT_EQ(*runTask(m_storage.loadData(QStringLiteral("phoneNumber"))).data(),
              (TextMap{{QStringLiteral("phoneNumber"), QStringLiteral("09")}}));
}

TEST_F(SecureStorageTest, AnUnreadableStoreFileIsMovedAsideAndTheStoreWorksAgainAtOnce)
{
    ASSERT_TRUE(runTask(m_storage.saveTamsoCore(TamsoCoreModel{})).isSuccess());
    const QString storePath =
        folder() + QStringLiteral("/") + QLatin1String(platform::LinuxSecretStore::kStoreFileName);
    // The store file is replaced with truncated JSON that cannot be parsed.
    const QByteArray damaged = QByteArrayLiteral("{\"tamso_core\": \"half a wri");
    {
        QFile store(storePath);
        ASSERT_TRUE(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
        store.write(damaged);
    }

    // The first write clears the store, keeping the damaged file beside it.
    testing::internal::CaptureStdout();
    // This time a write, not a read, is the first call to meet the damaged file.
    const auto saved = runTask(m_storage.saveTamsoCli(TamsoCliModel{}));
    const QString console = QString::fromStdString(testing::internal::GetCapturedStdout());
    EXPECT_TRUE(saved.isSuccess());

    // The set-aside file is found by pattern because its suffix is chosen by the store. Exactly
    // one must exist, and it must hold the damaged bytes unchanged.
    const QStringList setAside = QDir(folder()).entryList({QStringLiteral("secrets.json.corrupt-*")}, QDir::Files);
    ASSERT_EQ(setAside.size(), 1) << console.toStdString();
    QFile kept(folder() + QStringLiteral("/") + setAside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);
    EXPECT_EQ(console, QStringLiteral("Detected corrupted secure storage, clearing all data\n"
                                      "Unreadable secure storage kept as %1\n")
                           .arg(kept.fileName()));

    // The new record is readable at once, while the record saved before the damage is gone.
    EXPECT_TRUE(runTask(m_storage.loadTamsoCli()).data().has_value());
    EXPECT_FALSE(runTask(m_storage.loadTamsoCore()).data().has_value());

    // Damaged again: this time a read finds it, and a second file is set aside.
    {
        QFile store(storePath);
        ASSERT_TRUE(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
        store.write("not json");
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(failureMessage(runTask(m_storage.loadData(QStringLiteral("phoneNumber")))),
              QStringLiteral("SecureStorage corrupted, data cleared. Please restart app."));
    // The capture is read only to end it; its text is not checked here.
    testing::internal::GetCapturedStdout();
    // A second damaged file is set aside beside the first rather than over it, and writes work
    // again straight away.
    EXPECT_EQ(QDir(folder()).entryList({QStringLiteral("secrets.json.corrupt-*")}, QDir::Files).size(), 2);
    EXPECT_TRUE(runTask(m_storage.writeData(QStringLiteral("phoneNumber"), QStringLiteral("09"))).isSuccess());
}

#endif

} // namespace

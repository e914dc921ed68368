/*
 * Tests the file-backed secret store. Values under any key survive a round trip through separate
 * instances, and value files contain neither the key nor the value in plain form. Damaged files
 * are reported as corruption, while a locked file is not. A write that must replace a file someone
 * else holds open waits through an injected pause and gives up with an error. The fixture builds
 * stores on a non-ASCII folder inside a temporary folder, and the Pause callback lets tests
 * observe the waits or end them.
 */
#include "WindowsTestSupport.h"

#include "platform/windows/WindowsSecretStore.h"

#include <chrono>
#include <filesystem>
#include <random>

namespace {

using namespace windows_test;
using platform::toUtf8;
using platform::WindowsSecretStore;
using namespace std::chrono_literals;

// Closes the handle when it goes out of scope, unless closed before.
class OpenFile
{
public:
    OpenFile(const std::wstring &path, DWORD share)
        : m_handle(CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr))
    {}
    ~OpenFile() { close(); }
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    bool isOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    void close()
    {
        if (isOpen())
            CloseHandle(m_handle);
        // Set to invalid after closing, so a later close() or the destructor never closes the same
        // handle twice.
        m_handle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_handle;
};

class WindowsSecretStoreTest : public ::testing::Test
{
protected:
    std::wstring folder() const { return temp.file(L"D\u1eef li\u1ec7u \u2713\\secure_store"); }
    // The default pause returns at once, so retries in a store take no real time.
    WindowsSecretStore makeStore(WindowsSecretStore::Pause pause = [](std::chrono::milliseconds) {}) const
    {
        return WindowsSecretStore(toUtf8(folder()), std::move(pause));
    }
    // The one value file of the store (the tests keep one key at a time).
    std::wstring onlyValueFile() const
    {
        const auto names = fileNames();
        // An empty path when the folder does not hold exactly one file, so a test that then opens
        // it fails instead of picking the wrong file.
        return names.size() == 1 ? folder() + L"\\" + names.front() : std::wstring();
    }
    std::vector<std::wstring> fileNames() const
    {
        std::vector<std::wstring> names;
        for (const auto &entry : std::filesystem::directory_iterator(std::filesystem::path(folder())))
            names.push_back(entry.path().filename().wstring());
        return names;
    }

    TemporaryFolder temp;
};

std::string randomBytes(size_t size)
{
    // A fixed seed makes the same bytes on every run, so a failure can be reproduced.
    std::mt19937 generator(20240611);
    std::string bytes(size, '\0');
    for (char &byte : bytes)
        byte = static_cast<char>(generator() & 0xff);
    return bytes;
}

TEST_F(WindowsSecretStoreTest, ValuesRoundTripAcrossInstances)
{
    // The values cover non-ASCII text, an empty string, embedded NUL bytes and one mebibyte of
    // random data. The last key contains characters that Windows file names do not allow.
    const std::pair<std::string, std::string> values[] = {
        {"phoneNumber", "0900000000"},
        {"password", "m\xe1\xba\xadt kh\xe1\xba\xa9u \xe2\x9c\x93"},
        {"empty", ""},
        {"nul bytes", std::string("a\0b\0\0c", 6)},
        {"one mebibyte", randomBytes(1 << 20)},
        {"kh\xc3\xb3"
         "a/\\:*?\"<>| ",
         "any key names a file"},
    };
    {
        WindowsSecretStore store = makeStore();
        for (const auto &[key, value] : values) {
            // Each key must be absent at first. It is then written twice, so the value read back
            // shows that the second write replaced the first.
            EXPECT_EQ(store.read(key), std::nullopt) << key;
            store.write(key, "earlier value");
            store.write(key, value);
        }
    }
    // A new instance on the same folder can only get the values from the files on disk.
    WindowsSecretStore reopened = makeStore();
    for (const auto &[key, value] : values) {
        const std::optional<std::string> read = reopened.read(key);
        ASSERT_TRUE(read.has_value()) << key;
        EXPECT_EQ(read->size(), value.size()) << key;
        // The sizes are compared separately and equality goes through EXPECT_TRUE, so a failure
        // does not print the mebibyte value.
        EXPECT_TRUE(*read == value) << key;
    }

    reopened.deleteAll();
    for (const auto &[key, value] : values)
        EXPECT_EQ(reopened.read(key), std::nullopt) << key;
    // After deleteAll the store can still be written and read.
    reopened.write("password", "again");
    EXPECT_EQ(reopened.read("password"), "again");
}

TEST_F(WindowsSecretStoreTest, ValueFilesHoldNoPlainText)
{
    const std::string secret = "plain-secret-value-1234567890";
    makeStore().write("password", secret);
    const std::string stored = readFileBytes(onlyValueFile());
    // Neither the secret nor the key name may appear anywhere in the file's bytes.
    EXPECT_EQ(stored.find(secret), std::string::npos);
    EXPECT_EQ(stored.find("password"), std::string::npos);
}

TEST_F(WindowsSecretStoreTest, DamagedValueFilesReadAsUndecryptable)
{
    WindowsSecretStore store = makeStore();
    store.write("password", "hunter2-secret");
    const std::wstring file = onlyValueFile();
    const std::string sealed = readFileBytes(file);

    // The file is replaced with text that was never protected, with the first half of the sealed
    // bytes, or with nothing.
    const std::pair<const char *, std::string> damages[] = {
        {"garbage", "this is not a protected value"},
        {"truncated", sealed.substr(0, sealed.size() / 2)},
        {"emptied", ""},
    };
    for (const auto &[what, content] : damages) {
        writeFileBytes(file, content);
        // Reported as corruption, which the secure store clears.
        const std::string text = corruptionOf([&] { store.read("password"); });
        EXPECT_NE(text.find("decrypt"), std::string::npos) << what << ": " << text;
        EXPECT_NE(text.find("CryptUnprotectData"), std::string::npos) << what << ": " << text;
        // The error text must not reveal the value that was stored before the damage.
        EXPECT_EQ(text.find("hunter2"), std::string::npos) << what << ": " << text;
    }
    // deleteAll returns nullopt here, and the key then reads as absent, so the damage can be
    // cleared.
    EXPECT_EQ(store.deleteAll(), std::nullopt);
    EXPECT_EQ(store.read("password"), std::nullopt);
}

TEST_F(WindowsSecretStoreTest, ALockedValueFileIsNotTakenForDamage)
{
    WindowsSecretStore store = makeStore();
    store.write("password", "value");
    // Share mode 0 opens the file exclusively, so the store cannot read it. A runtime_error is
    // tolerated, but SecretStoreCorrupted would treat a busy file as damaged and lead to clearing
    // it.
    OpenFile exclusive(onlyValueFile(), 0);
    ASSERT_TRUE(exclusive.isOpen());
    bool corrupted = false;
    try {
        store.read("password");
    } catch (const platform::SecretStoreCorrupted &) {
        corrupted = true;
    } catch (const std::runtime_error &) {
    }
    EXPECT_FALSE(corrupted);
    exclusive.close();
    // Once the handle is released, the value is intact, which shows the failed read left the file
    // alone.
    EXPECT_EQ(store.read("password"), "value");
}

TEST_F(WindowsSecretStoreTest, WriteWaitsBrieflyForAReaderOfTheValueFile)
{
    WindowsSecretStore first = makeStore();
    first.write("password", "old");
    // FILE_SHARE_READ lets other readers in but not deletion or replacement, so replacing the file
    // fails while this handle is open.
    OpenFile reader(onlyValueFile(), FILE_SHARE_READ);
    ASSERT_TRUE(reader.isOpen());

    // The reader lets go while the store waits to replace the file.
    WindowsSecretStore store = makeStore([&reader](std::chrono::milliseconds) { reader.close(); });
    store.write("password", "new");
    EXPECT_EQ(store.read("password"), "new");
}

TEST_F(WindowsSecretStoreTest, WriteGivesUpSoonWhenTheValueFileStaysInUse)
{
    WindowsSecretStore first = makeStore();
    first.write("password", "old");
    const std::wstring file = onlyValueFile();
    OpenFile reader(file, FILE_SHARE_READ);
    ASSERT_TRUE(reader.isOpen());

    std::chrono::milliseconds waited{0};
    // The pause only adds up the requested periods instead of sleeping, so the test measures the
    // total wait without spending it.
    WindowsSecretStore store = makeStore([&waited](std::chrono::milliseconds period) { waited += period; });
    const std::string text = errorOf([&] { store.write("password", "new-secret-value"); });
    EXPECT_NE(text.find("MoveFileExW failed"), std::string::npos) << text;
    EXPECT_EQ(text.find("new-secret-value"), std::string::npos) << text;
    // More than zero shows at least one retry happened, and less than one second bounds how long a
    // write keeps trying.
    EXPECT_GT(waited, 0ms);
    EXPECT_LT(waited, 1s);

    reader.close();
    // The failed write keeps the old value, and only the one value file remains, with no temporary
    // file left behind.
    EXPECT_EQ(store.read("password"), "old");
    EXPECT_EQ(fileNames().size(), 1u) << "a temporary file was left behind";
}

} // namespace

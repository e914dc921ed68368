/*
 * Keeps secret strings encrypted on disk with libsodium. read and write load the whole store file,
 * open or seal one entry, and write all entries back. Every file write goes through
 * writeFileAtomically, which writes a temporary file beside the target, flushes it, renames it
 * over the target and flushes the folder. loadOrCreateKey reads the key from its own file on each
 * call, and createKey generates one when none exists; temporary buffers holding key bytes are
 * wiped, and a Key wipes itself on destruction. Damaged data raises SecretStoreCorrupted, other
 * failures raise std::runtime_error, and deleteAll is the way out of the damaged state.
 */
#include "platform/linux/LinuxSecretStore.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Owner-only access: 0700 for the folder, 0600 for each file.
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

[[noreturn]] void fail(const std::string &what)
{
    throw std::runtime_error("Secret store: " + what);
}

[[noreturn]] void failCorrupted(const std::string &what)
{
    // A distinct exception type, so callers can tell damaged data, which deleteAll can recover
    // from, apart from I/O failures.
    throw SecretStoreCorrupted("Secret store: " + what);
}

[[noreturn]] void failWithErrno(const std::string &what)
{
    // Reads errno here, so it must be called straight after the failing call, before anything else
    // can change errno.
    fail(what + ": " + std::strerror(errno));
}

std::string fileName(const std::string &path)
{
    return std::filesystem::path(path).filename().string();
}

void ensureSodium()
{
    // sodium_init returns 1 when already initialised and fails only with a negative result, so
    // calling it at every public entry point is harmless.
    if (sodium_init() < 0)
        fail("libsodium cannot be initialised");
}

// Owns a descriptor and closes it on scope exit, so each early throw in the helpers below still
// releases it.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const { return m_fd; }
    // Closes now so that a failing close is seen.
    int close()
    {
        // m_fd is set to -1 so the destructor does not close the descriptor a second time.
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

// The whole file, or nothing when it does not exist.
std::optional<std::string> readWholeFile(const std::string &path)
{
    // O_NOFOLLOW makes the open fail when the path is a symbolic link, instead of reading whatever
    // the link points at.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (file.get() < 0) {
        // Only a missing file means no content; every other open error, such as permission denied,
        // throws.
        if (errno == ENOENT)
            return std::nullopt;
        failWithErrno("cannot open " + fileName(path));
    }
    std::string content;
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer.data(), buffer.size());
        if (count < 0) {
            // A read interrupted by a signal is retried instead of being treated as an error.
            if (errno == EINTR)
                continue;
            failWithErrno("cannot read " + fileName(path));
        }
        // A count of 0 is end of file. An existing empty file therefore yields an empty string,
        // not nullopt, and readEntries then fails to parse it.
        if (count == 0)
            break;
        content.append(buffer.data(), static_cast<size_t>(count));
    }
    return content;
}

void syncFolder(const std::string &folder)
{
    // Flushing the folder makes the rename itself durable, not just the file's contents.
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0 || ::fsync(directory.get()) != 0)
        failWithErrno("cannot flush the store folder");
}

// Replaces `target` with `bytes` so that a reader sees either the old or the
// new content, never a mix: a temporary file beside it, flushed to disk, then
// renamed over it.
void writeFileAtomically(const std::string &folder, const std::string &target, const std::string &bytes)
{
    // The temporary name is fixed, so a leftover from an interrupted run is truncated by O_TRUNC
    // and reused.
    const std::string temporary = target + ".tmp";
    FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, kFileMode));
    if (file.get() < 0)
        failWithErrno("cannot create " + fileName(temporary));

    // Removes the half-written temporary, then restores errno so the reported reason is the
    // original failure and not unlink's.
    const auto discard = [&temporary](const std::string &what) {
        const int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
        failWithErrno(what);
    };
    // The mode given to open applies only when the file is created and is reduced by the umask.
    // fchmod sets 0600 as well on a temporary file that already existed.
    if (::fchmod(file.get(), kFileMode) != 0)
        discard("cannot protect " + fileName(temporary));
    size_t written = 0;
    // write may store fewer bytes than asked, so the loop continues from where it stopped until
    // every byte is written.
    while (written < bytes.size()) {
        const ssize_t count = ::write(file.get(), bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            discard("cannot write " + fileName(temporary));
        }
        written += static_cast<size_t>(count);
    }
    // Flushing before the rename keeps the target name from ever pointing at content that is not
    // yet on disk.
    if (::fsync(file.get()) != 0)
        discard("cannot flush " + fileName(temporary));
    // Closed explicitly so a close error is reported; the destructor ignores the result of its
    // close.
    if (file.close() != 0)
        discard("cannot close " + fileName(temporary));
    // rename replaces the target in one step only within one filesystem, which is why the
    // temporary file sits beside the target.
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        discard("cannot replace " + fileName(target));
    syncFolder(folder);
}

// "{file}.corrupt-20261216T103045Z", with "-2", "-3"... when that name is taken,
// so no earlier file set aside is ever replaced.
std::string setAsidePath(const std::string &file)
{
    // The stamp has one-second resolution in UTC, so two set-asides within the same second differ
    // only by the numbered suffix.
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    const std::string base = file + ".corrupt-" + stamp;
    std::string candidate = base;
    // symlink_status examines the name itself, so even a dangling link counts as a taken name.
    for (int counter = 2; std::filesystem::exists(std::filesystem::symlink_status(candidate)); ++counter)
        candidate = base + "-" + std::to_string(counter);
    return candidate;
}

std::string toBase64(const std::vector<unsigned char> &bytes)
{
    // ENCODED_LEN includes room for the terminating null that sodium_bin2base64 writes; the resize
    // below trims the string to the encoded characters.
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::optional<std::vector<unsigned char>> fromBase64(const std::string &text)
{
    // Decoded data is never longer than its text, so text.size() bytes is always enough room. With
    // no ignore set and no end pointer, any character outside the alphabet makes the call fail.
    std::vector<unsigned char> bytes(text.size());
    size_t length = 0;
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    bytes.resize(length);
    return bytes;
}

} // namespace

// The store key, wiped from memory when no longer needed.
class LinuxSecretStore::Key
{
public:
    // Copies exactly crypto_secretbox_KEYBYTES bytes, so the caller must pass at least that many.
    explicit Key(const unsigned char *bytes) { std::memcpy(m_bytes.data(), bytes, m_bytes.size()); }
    ~Key() { sodium_memzero(m_bytes.data(), m_bytes.size()); }
    // Copying is allowed so a Key can be returned by value; each copy wipes its own bytes when it
    // is destroyed.
    Key(const Key &other)
        : m_bytes(other.m_bytes)
    {}
    Key &operator=(const Key &) = delete;

    const unsigned char *data() const { return m_bytes.data(); }

private:
    std::array<unsigned char, crypto_secretbox_KEYBYTES> m_bytes{};
};

LinuxSecretStore::LinuxSecretStore(std::string storeFolder)
    : m_folder(std::move(storeFolder))
{}

std::optional<std::string> LinuxSecretStore::read(const std::string &key)
{
    ensureSodium();
    // Entries are read before the key, so asking for an absent entry returns nullopt without
    // creating a key file.
    const Entries entries = readEntries();
    const auto found = entries.find(key);
    if (found == entries.end())
        return std::nullopt;

    // If the store holds entries but the key file is gone, a fresh key is created here, and the
    // decryption below then fails as damaged.
    const Key storeKey = loadOrCreateKey();
    const std::optional<std::vector<unsigned char>> sealed = fromBase64(found->second);
    // Anything shorter than a nonce plus a tag cannot be a sealed value. The check comes before
    // the size arithmetic below, which subtracts both lengths.
    if (!sealed || sealed->size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        failCorrupted("cannot decrypt a stored value: the entry is damaged");

    const unsigned char *nonce = sealed->data();
    const unsigned char *cipher = sealed->data() + crypto_secretbox_NONCEBYTES;
    const size_t cipherLength = sealed->size() - crypto_secretbox_NONCEBYTES;
    // The plaintext is the ciphertext minus the tag; an empty value seals to exactly nonce plus
    // tag bytes and opens to an empty buffer.
    std::vector<unsigned char> plain(cipherLength - crypto_secretbox_MACBYTES);
    // Fails whenever the tag does not verify, so altered data and a wrong key give the same error.
    if (crypto_secretbox_open_easy(plain.data(), cipher, cipherLength, nonce, storeKey.data()) != 0)
        failCorrupted("cannot decrypt a stored value: wrong key or damaged data");
    std::string value(plain.begin(), plain.end());
    // Wipes the decrypted bytes in the buffer; the returned string belongs to the caller.
    sodium_memzero(plain.data(), plain.size());
    return value;
}

void LinuxSecretStore::write(const std::string &key, const std::string &value)
{
    ensureSodium();
    // The folder is needed both by a key that may be created and by writeEntries at the end.
    ensureFolder();
    const Key storeKey = loadOrCreateKey();
    // A damaged store file throws here, before anything is written.
    Entries entries = readEntries();

    // Layout is nonce, then tag, then encrypted bytes: crypto_secretbox_easy writes the tag and
    // ciphertext right after the nonce. A 10-byte value takes NONCEBYTES + MACBYTES + 10 bytes.
    std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + value.size());
    unsigned char *nonce = sealed.data();
    // Each write draws a fresh random nonce, so sealing the same value twice gives different
    // bytes.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(value.data()), value.size(), nonce, storeKey.data());
    // Replaces any earlier value stored under the same key.
    entries[key] = toBase64(sealed);
    writeEntries(entries);
}

std::optional<std::string> LinuxSecretStore::deleteAll()
{
    ensureSodium();
    ensureFolder();
    std::optional<std::string> setAside;
    try {
        // Parsed only to learn whether the file is damaged; its entries are discarded either way.
        readEntries();
    } catch (const SecretStoreCorrupted &) {
        // Kept for whoever wants to look at it; the store starts afresh.
        setAside = setAsidePath(path(kStoreFileName));
        if (::rename(path(kStoreFileName).c_str(), setAside->c_str()) != 0)
            failWithErrno("cannot move the unreadable store file aside");
    }
    // An empty object replaces the store, whether the file was moved aside, was readable, or never
    // existed.
    writeEntries({});
    // A damaged key would make every later value unreadable: with nothing
    // stored any more it can simply be replaced.
    std::optional<std::string> keyBytes = readWholeFile(path(kKeyFileName));
    // A readable key of the right size is kept; a missing key or one of any other size is replaced
    // by a fresh one.
    const bool usable = keyBytes && keyBytes->size() == crypto_secretbox_KEYBYTES;
    if (keyBytes)
        sodium_memzero(keyBytes->data(), keyBytes->size());
    if (!usable)
        createKey();
    // nullopt unless a damaged store file was moved aside, in which case this is the path it was
    // moved to.
    return setAside;
}

std::string LinuxSecretStore::path(const char *fileName) const
{
    return (std::filesystem::path(m_folder) / fileName).string();
}

void LinuxSecretStore::ensureFolder() const
{
    std::error_code error;
    const std::filesystem::path folder(m_folder);
    // The error_code overloads make a missing folder read as false instead of throwing.
    if (std::filesystem::is_directory(folder, error))
        return;
    if (folder.has_parent_path())
        std::filesystem::create_directories(folder.parent_path(), error);
    // EEXIST is tolerated for a folder created in the meantime, or for a non-directory, which the
    // next check catches.
    if (::mkdir(m_folder.c_str(), kFolderMode) != 0 && errno != EEXIST)
        failWithErrno("cannot create the store folder");
    if (!std::filesystem::is_directory(folder, error))
        fail("the store folder is not a directory");
}

LinuxSecretStore::Key LinuxSecretStore::loadOrCreateKey() const
{
    const std::string keyPath = path(kKeyFileName);
    std::optional<std::string> bytes = readWholeFile(keyPath);
    if (!bytes)
        return createKey();
    // Any size other than exactly KEYBYTES, including an empty file, counts as damage; the key is
    // never truncated or padded.
    const bool usable = bytes->size() == crypto_secretbox_KEYBYTES;
    if (!usable) {
        sodium_memzero(bytes->data(), bytes->size());
        failCorrupted("the key file is damaged, stored values cannot be decrypted");
    }
    Key key(reinterpret_cast<const unsigned char *>(bytes->data()));
    sodium_memzero(bytes->data(), bytes->size());
    return key;
}

LinuxSecretStore::Key LinuxSecretStore::createKey() const
{
    // read can reach this point without having created the folder itself.
    ensureFolder();
    std::string bytes(crypto_secretbox_KEYBYTES, '\0');
    randombytes_buf(bytes.data(), bytes.size());
    try {
        writeFileAtomically(m_folder, path(kKeyFileName), bytes);
    } catch (...) {
        sodium_memzero(bytes.data(), bytes.size());
        throw;
    }
    Key key(reinterpret_cast<const unsigned char *>(bytes.data()));
    sodium_memzero(bytes.data(), bytes.size());
    return key;
}

LinuxSecretStore::Entries LinuxSecretStore::readEntries() const
{
    const std::optional<std::string> content = readWholeFile(path(kStoreFileName));
    // A missing store file means no entries.
    if (!content)
        return {};
    // With exceptions off, parse returns a discarded value on bad JSON instead of throwing.
    const nlohmann::json json = nlohmann::json::parse(*content, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        failCorrupted("the store file " + std::string(kStoreFileName) + " is malformed");
    Entries entries;
    for (const auto &[key, sealed] : json.items()) {
        // Every value must be a string; a single non-string entry makes the whole file count as
        // damaged.
        if (!sealed.is_string())
            failCorrupted("the store file " + std::string(kStoreFileName) + " is malformed");
        entries.emplace(key, sealed.get<std::string>());
    }
    return entries;
}

void LinuxSecretStore::writeEntries(const Entries &entries) const
{
    // Starting from an empty object makes an empty map dump as {} rather than null.
    nlohmann::json json = nlohmann::json::object();
    for (const auto &[key, sealed] : entries)
        json[key] = sealed;
    writeFileAtomically(m_folder, path(kStoreFileName), json.dump());
}

} // namespace platform

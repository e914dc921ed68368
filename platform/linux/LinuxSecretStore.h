#pragma once

#include "platform/SecretStore.h"

#include <map>
#include <optional>
#include <string>

namespace platform {

// SecretStore in one folder of the user's data home: a random 32-byte key in
// "secrets.key" (0600) and the values in "secrets.json", each sealed with
// crypto_secretbox under a fresh nonce and kept as base64(nonce || ciphertext).
// The folder (0700) and the key are created on first use. Every file is
// replaced atomically, so a failed or interrupted write leaves the previous
// content intact. Error texts never hold a value or the key.
class LinuxSecretStore : public SecretStore
{
public:
    explicit LinuxSecretStore(std::string storeFolder);

    std::optional<std::string> read(const std::string &key) override;
    void write(const std::string &key, const std::string &value) override;
    // An unparseable store file is renamed to "secrets.json.corrupt-{UTC time}".
    std::optional<std::string> deleteAll() override;

    static constexpr const char *kKeyFileName = "secrets.key";
    static constexpr const char *kStoreFileName = "secrets.json";

private:
    using Entries = std::map<std::string, std::string>; // key -> base64(nonce || ciphertext)

    class Key;

    std::string path(const char *fileName) const;
    void ensureFolder() const;
    // The key, created when there is none yet. Throws when the key file is damaged.
    Key loadOrCreateKey() const;
    // Writes a fresh random key file, replacing any other.
    Key createKey() const;
    // Throws SecretStoreCorrupted when the store file is not in the store's format.
    Entries readEntries() const;
    void writeEntries(const Entries &entries) const;

    std::string m_folder;
};

} // namespace platform

#pragma once

#include <optional>
#include <string>

namespace platform {

// An encrypted key-value store of UTF-8 texts, protected for the current user.
// Every operation throws std::runtime_error on failure; a value that cannot be
// decrypted throws with a text that contains "decrypt".
class SecretStore
{
public:
    virtual ~SecretStore() = default;
    virtual std::optional<std::string> read(const std::string &key) = 0;
    // Returns once the value is durably stored.
    virtual void write(const std::string &key, const std::string &value) = 0;
    virtual void deleteAll() = 0;
};

} // namespace platform

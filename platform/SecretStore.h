#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace platform {

// The store, or a value in it, cannot be read back: a value that does not
// decrypt, a damaged key, a store file that is not in the store's format.
// Clearing the store (deleteAll) makes it usable again.
class SecretStoreCorrupted : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// An encrypted key-value store of UTF-8 texts, protected for the current user.
// Every operation throws std::runtime_error on failure, SecretStoreCorrupted
// when the stored data cannot be read back.
class SecretStore
{
public:
    virtual ~SecretStore() = default;
    virtual std::optional<std::string> read(const std::string &key) = 0;
    // Returns once the value is durably stored.
    virtual void write(const std::string &key, const std::string &value) = 0;
    // Removes every value. Stored data that cannot be read is not destroyed
    // but moved aside; the answer names where it went, when anything was moved.
    virtual std::optional<std::string> deleteAll() = 0;
};

} // namespace platform

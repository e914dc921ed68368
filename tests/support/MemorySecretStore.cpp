/*
 * An in-memory secret store over a map, with failures a test can switch on. Reads and writes check
 * injected errors before touching the map. deleteAll empties the map and undoes both the injected
 * read error and corruption.
 */
#include "support/MemorySecretStore.h"

#include <stdexcept>

namespace test_support {

namespace {

void throwError(const std::string &text, bool corrupted)
{
    // The exception type follows the corrupted flag, not which error text was set.
    if (corrupted)
        throw platform::SecretStoreCorrupted(text);
    throw std::runtime_error(text);
}

} // namespace

std::optional<std::string> MemorySecretStore::read(const std::string &key)
{
    // An injected read error wins over plain corruption, but is still thrown as
    // SecretStoreCorrupted when corrupted is set.
    if (readError)
        throwError(*readError, corrupted);
    if (corrupted)
        throwError("the store is damaged", true);
    const auto found = values.find(key);
    return found == values.end() ? std::nullopt : std::optional(found->second);
}

void MemorySecretStore::write(const std::string &key, const std::string &value)
{
    if (writeError)
        throwError(*writeError, corrupted);
    if (corrupted)
        throwError("the store is damaged", true);
    values[key] = value;
}

std::optional<std::string> MemorySecretStore::deleteAll()
{
    ++deleteAllCalls;
    if (deleteError)
        throw std::runtime_error(*deleteError);
    values.clear();
    // writeError and deleteError stay set.
    readError.reset();
    const bool wasCorrupted = corrupted;
    corrupted = false;
    // setAsidePath is answered only when the store was corrupted before this call.
    return wasCorrupted ? setAsidePath : std::nullopt;
}

} // namespace test_support

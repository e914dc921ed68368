#pragma once

#include "platform/SecretStore.h"

#include <map>
#include <optional>
#include <string>

namespace test_support {

// An in-memory secret store. Setting `readError`, `writeError` or
// `deleteError` makes that operation throw with the text, as a locked store
// would; with `corrupted` set, reads and writes throw SecretStoreCorrupted
// instead. Clearing the store (deleteAll) heals both and answers
// `setAsidePath`.
class MemorySecretStore : public platform::SecretStore
{
public:
    std::optional<std::string> read(const std::string &key) override;
    void write(const std::string &key, const std::string &value) override;
    std::optional<std::string> deleteAll() override;

    std::map<std::string, std::string> values;
    std::optional<std::string> readError;
    std::optional<std::string> writeError;
    std::optional<std::string> deleteError;
    bool corrupted = false;
    std::optional<std::string> setAsidePath;
    int deleteAllCalls = 0;
};

} // namespace test_support

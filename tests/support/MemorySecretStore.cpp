#include "support/MemorySecretStore.h"

#include <stdexcept>

namespace test_support {

std::optional<std::string> MemorySecretStore::read(const std::string &key)
{
    if (readError)
        throw std::runtime_error(*readError);
    const auto found = values.find(key);
    return found == values.end() ? std::nullopt : std::optional(found->second);
}

void MemorySecretStore::write(const std::string &key, const std::string &value)
{
    if (writeError)
        throw std::runtime_error(*writeError);
    values[key] = value;
}

void MemorySecretStore::deleteAll()
{
    ++deleteAllCalls;
    if (deleteError)
        throw std::runtime_error(*deleteError);
    values.clear();
    readError.reset();
}

} // namespace test_support

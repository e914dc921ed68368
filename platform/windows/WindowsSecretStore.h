#pragma once

#include "platform/SecretStore.h"

#include <string>

namespace platform {

// Values encrypted with the current user's data-protection key (DPAPI), one
// file per key in `storeFolder`. The file name is the key's UTF-8 bytes in
// hexadecimal, so any key gives a safe name.
class WindowsSecretStore : public SecretStore
{
public:
    explicit WindowsSecretStore(std::string storeFolder);

    std::optional<std::string> read(const std::string &key) override;
    // Replaces the value's file atomically and flushes it to disk.
    void write(const std::string &key, const std::string &value) override;
    std::optional<std::string> deleteAll() override;

private:
    std::wstring valuePath(const std::string &key) const;

    std::wstring m_folder;
};

} // namespace platform

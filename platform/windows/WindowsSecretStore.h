#pragma once

#include "platform/SecretStore.h"

#include <chrono>
#include <functional>
#include <string>

namespace platform {

// Values encrypted with the current user's data-protection key (DPAPI), one
// file per key in `storeFolder`. The file name is the key's UTF-8 bytes in
// hexadecimal, so any key gives a safe name.
class WindowsSecretStore : public SecretStore
{
public:
    // Waits between attempts to replace a value file that is in use.
    using Pause = std::function<void(std::chrono::milliseconds)>;

    explicit WindowsSecretStore(std::string storeFolder, Pause pause = sleepFor);

    std::optional<std::string> read(const std::string &key) override;
    // Replaces the value's file atomically and flushes it to disk. While
    // another program holds the file open, tries again a few times within a
    // third of a second before it fails.
    void write(const std::string &key, const std::string &value) override;
    std::optional<std::string> deleteAll() override;

private:
    static void sleepFor(std::chrono::milliseconds period);
    std::wstring valuePath(const std::string &key) const;
    void replace(const std::wstring &source, const std::wstring &target) const;

    std::wstring m_folder;
    Pause m_pause;
};

} // namespace platform

#pragma once

#include "home/data/services/VersionResponse.h"

#include <qcoro/qcorotask.h>

// The version source of the installation flow: fixed versions, no network.
// The program's start-up builds the one the program uses; tests build their own.
class ApiService
{
public:
    ApiService() = default;
    ApiService(const ApiService &) = delete;
    ApiService &operator=(const ApiService &) = delete;

    // Called once by start-up; a second call throws std::logic_error.
    void initialize();
    bool isInitialized() const { return m_initialized; }

    // Command-line tool "0.5.5", core service "1.1.1".
    QCoro::Task<VersionResponse> getVersion() const;

    static constexpr const char *kTamsoCliVersion = "0.5.5";
    static constexpr const char *kTamsoCoreVersion = "1.1.1";

private:
    bool m_initialized = false;
};

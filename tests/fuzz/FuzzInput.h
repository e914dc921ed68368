#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// The fuzzer's bytes as the types the parsers take. The bytes are copied:
// libFuzzer's buffer must not outlive the call.
inline QByteArray fuzzBytes(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

inline QString fuzzText(const std::uint8_t *data, std::size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

// A broken expectation: libFuzzer reports the abort as a crash with the input.
#define FUZZ_EXPECT(condition)                                                                                     \
    do {                                                                                                           \
        if (!(condition))                                                                                          \
            __builtin_trap();                                                                                      \
    } while (false)

#pragma once

#include <QtGlobal>

#include <functional>
#include <unordered_set>

// The channel and device identifiers of one generated project: nine-digit
// numbers without a zero digit, all distinct within the project. One instance
// serves one generation.
class KepwareUniqueIds
{
public:
    // Yields a digit from 1 to 9, uniformly.
    using DigitSource = std::function<int()>;

    // Digits from the system-seeded generator.
    KepwareUniqueIds();
    // Digits from `digits`, for tests that need a known sequence.
    explicit KepwareUniqueIds(DigitSource digits);

    // A number not handed out before by this instance, nor reserved.
    qint64 _nextUniqueId();
    // Keeps `id` from being handed out: an identifier the project already holds.
    void reserve(qint64 id);

private:
    qint64 draw();

    DigitSource m_digits;
    std::unordered_set<qint64> m_used;
};

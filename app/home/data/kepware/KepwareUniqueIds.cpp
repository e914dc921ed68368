/*
 * Hands out random nine-digit identifiers built one digit at a time. A draw is repeated until it
 * is absent from the set of numbers already issued or reserved.
 */
#include "home/data/kepware/KepwareUniqueIds.h"

#include <QRandomGenerator>

KepwareUniqueIds::KepwareUniqueIds()
    : KepwareUniqueIds([] { return static_cast<int>(QRandomGenerator::global()->bounded(1, 10)); })
{}

KepwareUniqueIds::KepwareUniqueIds(DigitSource digits)
    : m_digits(std::move(digits))
{}

qint64 KepwareUniqueIds::_nextUniqueId()
{
    for (;;) {
        const qint64 candidate = draw();
        if (m_used.insert(candidate).second)
            return candidate;
    }
}

void KepwareUniqueIds::reserve(qint64 id)
{
    m_used.insert(id);
}

qint64 KepwareUniqueIds::draw()
{
    qint64 number = 0;
    // Nine digits from 1 to 9 give values from 111111111 to 999999999.
    for (int i = 0; i < 9; ++i)
        number = number * 10 + m_digits();
    return number;
}

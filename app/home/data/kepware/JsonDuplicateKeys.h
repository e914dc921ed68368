#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

// Finds keys given twice in one object. Kepware objects hold dozens of
// members under long keys that share their first twenty characters, so keys
// are told apart by their length and their last bytes before they are
// compared in full.
class JsonDuplicateKeyFinder
{
public:
    // Calls `duplicate(first, later)` with the indices of each member in
    // [begin, end) whose key (`keyOf(index)`, a std::string_view) an earlier
    // one has.
    template <typename KeyOf, typename OnDuplicate>
    void find(std::size_t begin, std::size_t end, KeyOf &&keyOf, OnDuplicate &&duplicate)
    {
        const std::size_t count = end - begin;
        if (count < 2)
            return;
        std::size_t capacity = 16;
        while (capacity < count * 2)
            capacity *= 2;
        m_slots.assign(capacity, 0);
        const std::size_t mask = capacity - 1;
        for (std::size_t index = begin; index < end; ++index) {
            const std::string_view key = keyOf(index);
            for (std::size_t slot = hashOf(key) & mask;; slot = (slot + 1) & mask) {
                const std::uint32_t occupant = m_slots[slot];
                if (occupant == 0) {
                    m_slots[slot] = static_cast<std::uint32_t>(index - begin + 1);
                    break;
                }
                if (keyOf(begin + occupant - 1) == key) {
                    duplicate(begin + occupant - 1, index);
                    break;
                }
            }
        }
    }

private:
    static std::size_t hashOf(std::string_view key)
    {
        std::uint64_t tail = 0;
        const std::size_t size = key.size();
        std::memcpy(&tail, key.data() + (size > 8 ? size - 8 : 0), size > 8 ? 8 : size);
        return static_cast<std::size_t>((tail ^ (size * 0x9E3779B97F4A7C15ull)) * 0xFF51AFD7ED558CCDull >> 32);
    }

    std::vector<std::uint32_t> m_slots; // member index + 1 from `begin`; 0 is free
};

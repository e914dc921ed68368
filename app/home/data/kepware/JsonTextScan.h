#pragma once

#include <bit>
#include <cstddef>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

// The first byte in [at, end) that a JSON text cannot carry as it is: a
// quote, a backslash, a control character, or a byte of a non-ASCII
// character (which needs a look of its own); `end` when there is none.
// Project texts are mostly long runs of plain ASCII, so the bytes are looked
// at sixteen at a time where the processor allows it.
inline const char *findJsonSpecialByte(const char *at, const char *const end)
{
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(0x20);
    while (end - at >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        // Signed comparison: bytes from 0x80 up count as below the space too.
        const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                                             _mm_cmplt_epi8(bytes, space));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(special));
        if (mask != 0)
            return at + std::countr_zero(mask);
        at += 16;
    }
#endif
    for (; at != end; ++at) {
        const auto byte = static_cast<unsigned char>(*at);
        if (byte < 0x20 || byte >= 0x80 || byte == '"' || byte == '\\')
            return at;
    }
    return end;
}

// The length of the well-formed UTF-8 sequence at `at` (before `end`), or 0:
// no overlong forms, surrogates or code points past U+10FFFF.
inline std::size_t utf8SequenceLength(const char *const at, const char *const end)
{
    const auto byteAt = [at, end](std::size_t offset) {
        return offset < static_cast<std::size_t>(end - at) ? static_cast<unsigned char>(at[offset]) : 0u;
    };
    const auto within = [](unsigned byte, unsigned low, unsigned high) { return byte >= low && byte <= high; };
    const unsigned lead = byteAt(0);
    if (within(lead, 0xC2, 0xDF))
        return within(byteAt(1), 0x80, 0xBF) ? 2 : 0;
    if (within(lead, 0xE0, 0xEF)) {
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
        return within(byteAt(1), low, high) && within(byteAt(2), 0x80, 0xBF) ? 3 : 0;
    }
    if (within(lead, 0xF0, 0xF4)) {
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned high = lead == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
        return within(byteAt(1), low, high) && within(byteAt(2), 0x80, 0xBF) && within(byteAt(3), 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

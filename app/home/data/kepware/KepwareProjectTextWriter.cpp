/*
 * Serialises an ordered JSON tree by hand in the tab-indented dump layout. write dispatches on the
 * value type. Objects and lists go through writeObjectWithOverrides and writeList, where
 * nextMember and closeContainer place the commas, line breaks and tabs. Strings are copied in runs
 * between the bytes that need escaping. All output goes through append into one buffer whose size
 * is its capacity, while m_used is the written length. Three bytes stay free at the front until
 * take strips them. m_data must be read again after every resize.
 */
#include "home/data/kepware/KepwareProjectTextWriter.h"

#include "home/data/kepware/JsonTextScan.h"

#include <QByteArrayView>

#include <algorithm>
#include <charconv>
#include <utility>

namespace {

// Room kept free in front of the text, so that the byte-order mark of a
// project file goes in without copying a text of tens of megabytes.
constexpr qsizetype frontRoom = 3;

} // namespace

KepwareProjectTextWriter::KepwareProjectTextWriter(qsizetype sizeHint)
{
    // The buffer is at least 4096 bytes. With a hint of 1000000 it holds 1000003 bytes, and the
    // first three are the reserved front room.
    grow(frontRoom + std::max<qsizetype>(sizeHint, 0));
    m_used = frontRoom;
}

QByteArray KepwareProjectTextWriter::take()
{
    // Cutting to m_used drops the capacity that was never written.
    m_buffer.truncate(m_used);
    // Removing from the front of a QByteArray only moves its start, which
    // leaves the room in front free for a later prepend.
    m_buffer.remove(0, frontRoom);
    m_data = nullptr;
    m_used = 0;
    return std::exchange(m_buffer, QByteArray());
}

void KepwareProjectTextWriter::grow(qsizetype needed)
{
    // Growing to at least twice the old size plus 4096 keeps appends amortised: a full 4096-byte
    // buffer asked for 10 more bytes becomes 12288 bytes. The data pointer can change on resize,
    // so it is read again.
    m_buffer.resize(std::max(m_used + needed, m_buffer.size() * 2 + 4096));
    m_data = m_buffer.data();
}

void KepwareProjectTextWriter::write(const Json &value, int depth)
{
    switch (value.type()) {
    case Json::value_t::object:
        // An empty object is written here as "{}", because the member path would write "{", two
        // line breaks and the closing brace.
        if (value.empty()) {
            append("{}");
            return;
        }
        // A plain object is the override case with no keys, so every member is written as it
        // stands.
        writeObjectWithOverrides(
            value, {}, [](int, int) {}, depth);
        break;
    case Json::value_t::array: {
        const auto &elements = value.get_ref<const Json::array_t &>();
        writeList(
            static_cast<qsizetype>(elements.size()), [&](qsizetype i, int level) { write(elements[i], level); }, depth);
        break;
    }
    case Json::value_t::string:
        writeString(value.get_ref<const std::string &>());
        break;
    case Json::value_t::number_integer:
        writeNumber(value.get<std::int64_t>());
        break;
    case Json::value_t::number_unsigned:
        writeNumber(value.get<std::uint64_t>());
        break;
    case Json::value_t::boolean:
        if (value.get<bool>())
            append("true");
        else
            append("false");
        break;
    case Json::value_t::null:
        append("null");
        break;
    default: // floats and the rest: nlohmann's own shortest form
        appendDumpOf(value);
        break;
    }
}

void KepwareProjectTextWriter::writeString(std::string_view text)
{
    const qsizetype start = m_used;
    // The whole string is validated at most once, at its first byte of 0x80 or above.
    bool checkedUtf8 = false;
    append('"');
    const char *run = text.data();
    const char *const end = run + text.size();
    for (const char *c = findJsonSpecialByte(run, end); c != end; c = findJsonSpecialByte(c, end)) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte >= 0x80) {
            // Texts that are not valid UTF-8 (never the case for parsed or
            // generated trees) get nlohmann's replacement characters.
            if (!checkedUtf8 && !QByteArrayView(text.data(), static_cast<qsizetype>(text.size())).isValidUtf8()) {
                // Rewinding to the opening quote discards whatever of this string was already
                // written, so the dump's form replaces it whole.
                m_used = start;
                appendDumpOf(Json(std::string(text)));
                return;
            }
            checkedUtf8 = true;
            // Non-ASCII bytes stay inside the current run and are copied with it.
            ++c;
            continue;
        }
        // The bytes since the last escape go in one copy, before the escape itself.
        append(run, c - run);
        run = ++c;
        switch (byte) {
        case '"':
            append("\\\"");
            break;
        case '\\':
            append("\\\\");
            break;
        case '\b':
            append("\\b");
            break;
        case '\f':
            append("\\f");
            break;
        case '\n':
            append("\\n");
            break;
        case '\r':
            append("\\r");
            break;
        case '\t':
            append("\\t");
            break;
        default: {
            static constexpr char hex[] = "0123456789abcdef";
            const char escaped[] = {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 0xF]};
            append(escaped, sizeof escaped);
            break;
        }
        }
    }
    append(run, end - run);
    append('"');
}

void KepwareProjectTextWriter::writeNumber(std::int64_t number)
{
    // 24 bytes hold the longest 64-bit value, -9223372036854775808 at 20 characters, so to_chars
    // cannot run out of room.
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, number);
    append(digits, written.ptr - digits);
}

void KepwareProjectTextWriter::writeNumber(std::uint64_t number)
{
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, number);
    append(digits, written.ptr - digits);
}

// Linear search: gives the position of key among keys, or -1 when it is not one of them.
int KepwareProjectTextWriter::indexOf(std::initializer_list<std::string_view> keys, std::string_view key)
{
    int index = 0;
    for (const std::string_view candidate : keys) {
        if (candidate == key)
            return index;
        ++index;
    }
    return -1;
}

void KepwareProjectTextWriter::nextMember(bool &first, int depth)
{
    // Every member except the first is preceded by a comma and a line break. Each member sits one
    // level deeper than its container.
    if (!first)
        append(",\n");
    first = false;
    indent(depth + 1);
}

void KepwareProjectTextWriter::writeKey(std::string_view key)
{
    writeString(key);
    append(": ");
}

void KepwareProjectTextWriter::closeContainer(char bracket, int depth)
{
    // The closing bracket goes on its own line, at the container's own depth.
    append('\n');
    indent(depth);
    append(bracket);
}

void KepwareProjectTextWriter::appendDumpOf(const Json &value)
{
    // The replace handler writes U+FFFD for invalid UTF-8 instead of throwing.
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    append(text.data(), static_cast<qsizetype>(text.size()));
}

void KepwareProjectTextWriter::indent(int depth)
{
    // Tabs go in sixteen at a time; what is written past the indentation
    // lies in the free part of the buffer and is written over next.
    static constexpr char tabs[16] = {'\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t',
                                      '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t'};
    // At depth 20 this ensures 36 free bytes. The loop copies two blocks of 16 tabs, 32 bytes, and
    // only the first 20 are kept.
    if (m_buffer.size() - m_used < depth + qsizetype(sizeof tabs))
        grow(depth + qsizetype(sizeof tabs));
    for (int written = 0; written < depth; written += int(sizeof tabs))
        std::memcpy(m_data + m_used + written, tabs, sizeof tabs);
    m_used += depth;
}

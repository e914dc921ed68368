#pragma once

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>

// Writes project trees as Kepware project text, in the same form as
// nlohmann's dump(1, '\t') but several times faster on large projects:
// straight into one growing buffer, texts copied in runs between the
// characters that need escaping.
class KepwareProjectTextWriter
{
public:
    using Json = nlohmann::ordered_json;

    // `sizeHint`: the expected size of the text, to grow the buffer once.
    explicit KepwareProjectTextWriter(qsizetype sizeHint = 0);

    // The text written; the writer is not used afterwards. The text has room
    // for a byte-order mark in front (see kepwareJsonToBytes).
    QByteArray take();

    // `value` as it stands at nesting level `depth`.
    void write(const Json &value, int depth);

    // The object `object` as if the members named in `keys` had been set:
    // each present one keeps its place, the others follow the object's own
    // members in the order of `keys`. `writeValue(i, depth)` writes the value
    // of keys[i].
    template <typename WriteValue>
    void writeObjectWithOverrides(const Json &object, std::initializer_list<std::string_view> keys,
                                  WriteValue &&writeValue, int depth)
    {
        std::uint64_t overridden = 0; // bit i: keys[i] has been written
        append("{\n");
        bool first = true;
        for (auto member = object.begin(); member != object.end(); ++member) {
            nextMember(first, depth);
            writeKey(member.key());
            const int index = indexOf(keys, member.key());
            if (index < 0) {
                write(member.value(), depth + 1);
            } else {
                writeValue(index, depth + 1);
                overridden |= std::uint64_t{1} << index;
            }
        }
        int index = 0;
        for (const std::string_view key : keys) {
            if (!(overridden & (std::uint64_t{1} << index))) {
                nextMember(first, depth);
                writeKey(key);
                writeValue(index, depth + 1);
            }
            ++index;
        }
        closeContainer('}', depth);
    }

    // A list written element by element: `writeElement(i, depth)` writes
    // element i of `count`.
    template <typename WriteElement> void writeList(qsizetype count, WriteElement &&writeElement, int depth)
    {
        if (count == 0) {
            append("[]");
            return;
        }
        append("[\n");
        bool first = true;
        for (qsizetype i = 0; i < count; ++i) {
            nextMember(first, depth);
            writeElement(i, depth + 1);
        }
        closeContainer(']', depth);
    }

    void writeString(std::string_view text);
    void writeNumber(std::int64_t number);

private:
    static int indexOf(std::initializer_list<std::string_view> keys, std::string_view key);
    void nextMember(bool &first, int depth);
    void writeKey(std::string_view key);
    void closeContainer(char bracket, int depth);
    void writeNumber(std::uint64_t number);
    void appendDumpOf(const Json &value);
    void indent(int depth);

    // Short fixed pieces are copied inline: calling memcpy for each of the
    // millions of them in a large project costs more than the copying.
    template <qsizetype Size> void append(const char (&text)[Size])
    {
        if (m_buffer.size() - m_used < Size)
            grow(Size);
        std::memcpy(m_data + m_used, text, Size - 1);
        m_used += Size - 1;
    }
    void append(char c)
    {
        if (m_buffer.size() == m_used)
            grow(1);
        m_data[m_used++] = c;
    }
    void append(const char *data, qsizetype size)
    {
        if (m_buffer.size() - m_used < size)
            grow(size);
        std::memcpy(m_data + m_used, data, static_cast<size_t>(size));
        m_used += size;
    }
    void grow(qsizetype needed);

    QByteArray m_buffer; // its size is the capacity; m_used bytes are written
    char *m_data = nullptr;
    qsizetype m_used = 0;
};

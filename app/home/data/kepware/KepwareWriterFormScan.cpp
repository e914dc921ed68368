#include "home/data/kepware/KepwareWriterFormScan.h"

#include "home/data/kepware/JsonDuplicateKeys.h"
#include "home/data/kepware/JsonTextScan.h"
#include "home/data/kepware/KepwarePortMatching.h"
#include "home/data/kepware/KepwareProjectStructure.h"

#include <QByteArrayView>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace KepwareProject;

constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";

// Deeper than any project; a deeper file takes the tree.
constexpr int deepestNesting = 64;

// What an object is to the sync, by where it stands.
enum class Place { Root, Project, Channel, Device, Other };

// The text of a scalar entry in the file; `begin` is null when the entry is
// missing.
struct EntryText
{
    const char *begin = nullptr;
    const char *end = nullptr;
};

// The entries of a channel or a device object that the sync reads.
struct ReadEntries
{
    EntryText name;
    EntryText driver;
    EntryText port;
};

// A device object of the channel being scanned.
struct DeviceFound
{
    EntryText name;
    EntryText port;
    KepwarePortSite::Edit edit;
    const char *at;
    qsizetype length;
    int depth;
};

// The text of a string in the writer's form, its escapes decoded (only the
// escapes the writer writes occur).
QString unescapedText(std::string_view content)
{
    if (content.find('\\') == std::string_view::npos)
        return QString::fromUtf8(content.data(), static_cast<qsizetype>(content.size()));
    std::string decoded;
    decoded.reserve(content.size());
    for (size_t i = 0; i < content.size(); ++i) {
        if (content[i] != '\\') {
            decoded.push_back(content[i]);
            continue;
        }
        const char kind = content[++i];
        if (kind == 'u') { // "\u00xx"
            unsigned character = 0;
            std::from_chars(content.data() + i + 3, content.data() + i + 5, character, 16);
            decoded.push_back(static_cast<char>(character));
            i += 4;
            continue;
        }
        // The character each letter after a backslash stands for.
        static constexpr std::string_view letters = "\"\\bfnrt";
        static constexpr std::string_view characters = "\"\\\b\f\n\r\t";
        decoded.push_back(characters[letters.find(kind)]);
    }
    return QString::fromStdString(decoded);
}

// The entry as KepwareProject::_textOf gives it: a text as it is, a missing
// entry or null as "", a number or literal in its JSON form (which the
// writer's form of a scalar is).
QString entryText(const EntryText &entry)
{
    if (!entry.begin)
        return {};
    const std::string_view text(entry.begin, static_cast<size_t>(entry.end - entry.begin));
    if (text.front() == '"')
        return unescapedText(text.substr(1, text.size() - 2));
    if (text == "null")
        return {};
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

class WriterFormScan
{
public:
    explicit WriterFormScan(const QByteArray &file)
        : m_file(file.constData())
        , m_at(file.constData())
        , m_end(file.constData() + file.size())
    {}

    std::optional<KepwarePortSites> scan()
    {
        if (std::string_view(m_at, static_cast<size_t>(m_end - m_at)).starts_with(utf8ByteOrderMark)) {
            m_sites.hasByteOrderMark = true;
            m_at += utf8ByteOrderMark.size();
        }
        if (!isAt('{') || !object(0, Place::Root) || m_at != m_end || !m_sawProject)
            return std::nullopt;
        // Every non-ASCII sequence was checked in place; the whole file is
        // checked as the decoder checks it, to be sure it takes the same way.
        if (m_sawNonAscii && !QByteArrayView(m_file, m_end - m_file).isValidUtf8())
            return std::nullopt;
        return std::move(m_sites);
    }

private:
    bool isAt(char c) const { return m_at != m_end && *m_at == c; }
    bool isDigit() const { return m_at != m_end && *m_at >= '0' && *m_at <= '9'; }

    bool consume(char c)
    {
        if (!isAt(c))
            return false;
        ++m_at;
        return true;
    }

    bool consume(std::string_view text)
    {
        if (static_cast<size_t>(m_end - m_at) < text.size() || std::string_view(m_at, text.size()) != text)
            return false;
        m_at += text.size();
        return true;
    }

    bool tabs(int count)
    {
        if (m_end - m_at < count)
            return false;
        for (int i = 0; i < count; ++i) {
            if (m_at[i] != '\t')
                return false;
        }
        m_at += count;
        return true;
    }

    bool value(int depth)
    {
        if (m_at == m_end)
            return false;
        switch (*m_at) {
        case '{':
            return object(depth, Place::Other);
        case '[':
            return array(depth, Place::Other);
        case '"':
            return string();
        case 't':
            return consume(std::string_view("true"));
        case 'f':
            return consume(std::string_view("false"));
        case 'n':
            return consume(std::string_view("null"));
        default:
            return number();
        }
    }

    // A scalar entry the sync reads; a container there is not expected.
    bool scalar(int depth, EntryText &entry)
    {
        if (isAt('{') || isAt('['))
            return false;
        entry.begin = m_at;
        const bool read = value(depth);
        entry.end = m_at;
        return read;
    }

    // The members and elements of a container: each on its own line, indented
    // one level deeper, separated by ",", the closing bracket on a line of
    // its own at the container's level. `item()` reads one after its
    // indentation.
    template <typename Item> bool items(int depth, char closingBracket, Item &&item)
    {
        if (!consume('\n'))
            return false;
        do {
            if (!tabs(depth + 1) || !item())
                return false;
        } while (consume(std::string_view(",\n")));
        return consume('\n') && tabs(depth) && consume(closingBracket);
    }

    bool array(int depth, Place elementPlace)
    {
        if (depth >= deepestNesting)
            return false;
        ++m_at; // '['
        if (consume(']'))
            return true;
        return items(depth, ']', [&] { return isAt('{') ? object(depth + 1, elementPlace) : value(depth + 1); });
    }

    bool object(int depth, Place place)
    {
        if (depth >= deepestNesting)
            return false;
        const char *const open = m_at;
        ++m_at; // '{'
        if (consume('}')) {
            if (place == Place::Device)
                m_channelDevices.push_back({{}, {}, KepwarePortSite::Edit::FillEmptyObject, open, 2, depth});
            return true;
        }
        const size_t keysBegin = m_keys.size();
        ReadEntries entries;
        const bool read = items(depth, '}', [&] {
            const char *const keyStart = m_at;
            if (!string() || !consume(std::string_view(": ")))
                return false;
            const std::string_view key(keyStart + 1, static_cast<size_t>(m_at - keyStart - 4));
            m_keys.push_back(key);
            return member(depth + 1, place, key, entries);
        });
        if (!read || !keysAreUnique(keysBegin))
            return false;
        m_keys.resize(keysBegin);
        // The closing bracket is preceded by its indentation and a line break.
        const char *const lastBreak = m_at - 1 - depth - 1;
        if (place == Place::Device) {
            if (entries.port.begin)
                m_channelDevices.push_back({entries.name, entries.port, KepwarePortSite::Edit::ReplaceValue,
                                            entries.port.begin, entries.port.end - entries.port.begin, depth});
            else
                m_channelDevices.push_back({entries.name, {}, KepwarePortSite::Edit::AddMember, lastBreak, 0, depth});
        } else if (place == Place::Channel) {
            closeChannel(entries);
        }
        return true;
    }

    // The value of the member `key` of an object at `place`, at `depth`.
    bool member(int depth, Place place, std::string_view key, ReadEntries &entries)
    {
        switch (place) {
        case Place::Root:
            if (key == projectKey) {
                m_sawProject = true;
                return isAt('{') && object(depth, Place::Project);
            }
            break;
        case Place::Project:
            if (key == channelsKey && isAt('[')) {
                m_sites.hasChannelList = true;
                return array(depth, Place::Channel);
            }
            break;
        case Place::Channel:
            if (key == nameKey)
                return scalar(depth, entries.name);
            if (key == driverKey)
                return scalar(depth, entries.driver);
            if (key == devicesKey && isAt('['))
                return array(depth, Place::Device);
            break;
        case Place::Device:
            if (key == nameKey)
                return scalar(depth, entries.name);
            if (key == devicePortKey)
                return scalar(depth, entries.port);
            break;
        case Place::Other:
            break;
        }
        return value(depth);
    }

    // Keeps the devices of a Mitsubishi channel, by the key the device list
    // knows them by.
    void closeChannel(const ReadEntries &channel)
    {
        const QString name = entryText(channel.name);
        if (_isMitsubishiChannel(name, entryText(channel.driver))) {
            const QString keyPrefix = name + u'.';
            for (const DeviceFound &device : m_channelDevices) {
                m_sites.devices.append({keyPrefix + entryText(device.name), kepwarePortReading(entryText(device.port)),
                                        device.edit, device.at - m_file, device.length, device.depth});
            }
        }
        m_channelDevices.clear();
    }

    bool keysAreUnique(size_t begin)
    {
        bool unique = true;
        m_duplicateKeys.find(
            begin, m_keys.size(), [this](size_t index) { return m_keys[index]; },
            [&unique](size_t, size_t) { unique = false; });
        return unique;
    }

    // A string exactly as the writer writes its text: quotes, backslashes and
    // control characters escaped in the writer's way, everything else as it
    // is, in well-formed UTF-8.
    bool string()
    {
        if (!consume('"'))
            return false;
        for (;;) {
            m_at = findJsonSpecialByte(m_at, m_end);
            if (m_at == m_end)
                return false;
            const auto byte = static_cast<unsigned char>(*m_at);
            if (byte == '"') {
                ++m_at;
                return true;
            }
            if (byte == '\\') {
                if (!escape())
                    return false;
            } else if (byte >= 0x80) {
                const size_t length = utf8SequenceLength(m_at, m_end);
                if (length == 0)
                    return false;
                m_at += length;
                m_sawNonAscii = true;
            } else {
                return false; // a control character the writer escapes
            }
        }
    }

    bool escape()
    {
        if (m_end - m_at < 2)
            return false;
        const char kind = m_at[1];
        if (std::string_view("\"\\bfnrt").find(kind) != std::string_view::npos) {
            m_at += 2;
            return true;
        }
        // "\u00xx", lower-case hex, for the other control characters only.
        if (kind != 'u' || m_end - m_at < 6 || m_at[2] != '0' || m_at[3] != '0')
            return false;
        const auto hexDigit = [](char c) {
            return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        };
        const int high = hexDigit(m_at[4]);
        const int low = hexDigit(m_at[5]);
        if (high < 0 || high > 1 || low < 0)
            return false;
        const int character = high * 16 + low;
        if (character == '\b' || character == '\f' || character == '\n' || character == '\r' || character == '\t')
            return false;
        m_at += 6;
        return true;
    }

    // A number as the reader keeps it and the writer writes it back: whole
    // numbers that fit in 64 bits in their shortest form, other numbers as
    // the writer prints the double they are read as.
    bool number()
    {
        const char *const start = m_at;
        consume('-');
        if (!isDigit())
            return false;
        if (!consume('0')) {
            while (isDigit())
                ++m_at;
        }
        bool isFloat = false;
        if (consume('.')) {
            if (!isDigit())
                return false;
            while (isDigit())
                ++m_at;
            isFloat = true;
        }
        if (consume('e') || consume('E')) {
            if (!consume('+'))
                consume('-');
            if (!isDigit())
                return false;
            while (isDigit())
                ++m_at;
            isFloat = true;
        }
        const std::string_view text(start, static_cast<size_t>(m_at - start));
        if (isFloat) {
            double number = 0;
            const auto [end, error] = std::from_chars(start, m_at, number);
            return error == std::errc() && end == m_at && std::isfinite(number) && Json(number).dump() == text;
        }
        if (text == "-0")
            return false; // read as a signed 0 and written "0"
        const auto fits = [&](auto whole) {
            const auto [end, error] = std::from_chars(start, m_at, whole);
            return error == std::errc() && end == m_at;
        };
        return start[0] == '-' ? fits(std::int64_t{}) : fits(std::uint64_t{});
    }

    const char *const m_file;
    const char *m_at;
    const char *const m_end;
    bool m_sawProject = false;
    bool m_sawNonAscii = false;
    KepwarePortSites m_sites;
    std::vector<DeviceFound> m_channelDevices; // of the channel being scanned
    std::vector<std::string_view> m_keys;      // of the objects being scanned, innermost last
    JsonDuplicateKeyFinder m_duplicateKeys;
};

} // namespace

std::optional<KepwarePortSites> scanKepwareWriterForm(const QByteArray &file)
{
    return WriterFormScan(file).scan();
}

/*
 * Rewrites the ports of a writer-form project file by splicing instead of reparsing. Each device
 * site from the scan is compared with the port the device list wants, and only sites whose port
 * differs get new text. The output copies the original bytes between those sites, so everything
 * else stays byte for byte. The counts of unmatched, unchanged and updated devices travel with the
 * bytes.
 */
#include "home/data/kepware/KepwareInPlacePortSync.h"

#include "home/data/kepware/KepwareFormatError.h"
#include "home/data/kepware/KepwarePortMatching.h"
#include "home/data/kepware/KepwareProjectStructure.h"

#include <charconv>
#include <string_view>
#include <vector>

namespace {

using namespace KepwareProject;

// Put in front of the output when the file lacks one, so every rewritten file starts with a
// byte-order mark.
constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";

struct PortChange
{
    const KepwarePortSite *site;
    int port;
};

void appendTabs(QByteArray &text, int count)
{
    text.append(count, '\t');
}

// What the writer writes where a device's port goes, for the new `port`.
void appendPortText(QByteArray &text, const KepwarePortSite &site, int port)
{
    // Sixteen bytes hold any int, sign included, so to_chars cannot run out of room.
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof digits, port);
    const QByteArrayView number(digits, written.ptr - digits);
    const QByteArrayView key = devicePortKey;
    // ReplaceValue writes only the number over the old value; the other two insert a new member
    // one tab deeper. For FillEmptyObject at depth 2 with port 502 the text is "{", a line break,
    // three tabs, the quoted key, ": 502", a line break, two tabs and "}".
    switch (site.edit) {
    case KepwarePortSite::Edit::ReplaceValue:
        text.append(number);
        break;
    case KepwarePortSite::Edit::AddMember:
        text.append(",\n");
        appendTabs(text, site.depth + 1);
        text.append('"').append(key).append("\": ").append(number);
        break;
    case KepwarePortSite::Edit::FillEmptyObject:
        text.append("{\n");
        appendTabs(text, site.depth + 1);
        text.append('"').append(key).append("\": ").append(number).append('\n');
        appendTabs(text, site.depth);
        text.append('}');
        break;
    }
}

} // namespace

KepwareSyncedProjectFile syncKepwarePortsInPlace(const QByteArray &file, const KepwarePortSites &sites,
                                                 const QList<KepwareDevice> &devices)
{
    if (!sites.hasChannelList)
        throw KepwareFormatError::noChannels();
    const QHash<QString, int> wantedPorts = kepwareWantedPorts(devices);

    KepwareSyncedProjectFile synced;
    std::vector<PortChange> changes;
    for (const KepwarePortSite &site : sites.devices) {
        // A site whose device key the list does not name is counted as unmatched, and its bytes
        // are left as they are.
        const auto wanted = wantedPorts.constFind(site.deviceKey);
        if (wanted == wantedPorts.constEnd()) {
            ++synced.unmatched;
        } else if (site.currentPort == *wanted) {
            ++synced.unchanged;
        } else {
            changes.push_back({&site, *wanted});
            ++synced.updated;
        }
    }

    // A file that keeps its bytes is shared, not copied.
    if (changes.empty() && sites.hasByteOrderMark) {
        synced.bytes = file;
        return synced;
    }
    QByteArray &bytes = synced.bytes;
    constexpr qsizetype roomPerChange = 96;
    // Only an estimate: ninety-six bytes per change covers the key, tabs and digits of a typical
    // insertion; QByteArray grows past it if needed.
    bytes.reserve(file.size() + qsizetype(utf8ByteOrderMark.size()) + qsizetype(changes.size()) * roomPerChange);
    qsizetype copied = 0;
    if (!sites.hasByteOrderMark)
        bytes.append(utf8ByteOrderMark.data(), qsizetype(utf8ByteOrderMark.size()));
    // The sites must come in file order and must not overlap, since each slice runs from the end
    // of the previous site to the start of the next one.
    for (const PortChange &change : changes) {
        bytes.append(QByteArrayView(file).sliced(copied, change.site->at - copied));
        appendPortText(bytes, *change.site, change.port);
        // Skips the old text of the site, whose length may be zero when a member or object is only
        // inserted.
        copied = change.site->at + change.site->length;
    }
    // The rest of the file after the last change, or the whole file when nothing changed.
    bytes.append(QByteArrayView(file).sliced(copied));
    return synced;
}

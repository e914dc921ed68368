/*
 * Finds the process that listens on a local TCP port by reading procfs under a configurable root.
 * listenerOf gathers, from the IPv4 and IPv6 socket tables, the inodes of listening sockets on the
 * port. pidHolding then scans the numeric process entries for an open file linked to one of those
 * sockets, and programOf names that process. Any step that finds nothing, and any standard
 * exception, ends in an empty answer.
 */
#include "platform/linux/LinuxPortOwners.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>

#include <dirent.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::string_view kListenState = "0A";

// A file that cannot be opened yields empty text, which listeningInodes reads as a table without
// rows.
std::string readText(const std::string &path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::optional<std::string> linkTarget(const std::string &path)
{
    // readlink writes no terminating NUL. A result that fills the whole buffer may be cut short,
    // so it is rejected along with errors (-1) and empty links.
    std::string target(4096, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
        return std::nullopt;
    target.resize(static_cast<std::size_t>(length));
    return target;
}

// The whitespace-separated fields of one line.
std::vector<std::string_view> fieldsOf(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        // Runs of spaces and tabs count as one separator, so "  a\tb " gives "a" and "b".
        const std::size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos)
            break;
        // The last field has no separator after it; find_first_of then returns npos, which min
        // clamps to the line's end.
        const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
        fields.push_back(line.substr(start, end - start));
        at = end;
    }
    return fields;
}

// The port of "0100007F:1F90" (address and port in hexadecimal).
std::optional<std::uint16_t> portOf(std::string_view localAddress)
{
    // Example: "0100007F:1F90" keeps "1F90", which parses as hexadecimal 8080.
    const std::size_t colon = localAddress.rfind(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const std::string_view digits = localAddress.substr(colon + 1);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    // Rejects empty or non-hex digits, trailing characters and values that do not fit a port.
    if (error != std::errc() || end != digits.data() + digits.size() || value > 0xFFFF)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

std::optional<std::int64_t> pidOfEntry(const char *name)
{
    std::int64_t pid = 0;
    const std::string_view text(name);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    // Only all-digit, positive names are processes; entries such as "self" or "net" are skipped.
    if (error != std::errc() || end != text.data() + text.size() || pid <= 0)
        return std::nullopt;
    return pid;
}

} // namespace

LinuxPortOwners::LinuxPortOwners(std::string procRoot)
    : m_procRoot(std::move(procRoot))
{}

std::vector<std::string> LinuxPortOwners::listeningInodes(std::string_view table, std::uint16_t port)
{
    // "sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode ..."
    std::vector<std::string> inodes;
    // `at` always sits on the newline before a row. A trailing newline yields one empty row, which
    // has too few fields and is skipped; text without any newline has no rows.
    std::size_t at = table.find('\n'); // the heading
    while (at != std::string_view::npos && at < table.size()) {
        const std::size_t end = std::min(table.find('\n', at + 1), table.size());
        const std::vector<std::string_view> fields = fieldsOf(table.substr(at + 1, end - at - 1));
        at = end;
        // Indices follow the heading: 1 is local_address, 3 the state, 9 the inode. An address
        // portOf cannot parse gives nullopt, which never equals a port.
        if (fields.size() < 10 || fields[3] != kListenState || portOf(fields[1]) != port || fields[9] == "0")
            continue;
        inodes.emplace_back(fields[9]);
    }
    return inodes;
}

std::optional<PortOwner> LinuxPortOwners::listenerOf(std::uint16_t port) const
{
    try {
        // Both tables are read, so listeners on either address family count; a missing table reads
        // as empty.
        std::vector<std::string> inodes = listeningInodes(readText(m_procRoot + "/net/tcp"), port);
        std::vector<std::string> inodes6 = listeningInodes(readText(m_procRoot + "/net/tcp6"), port);
        inodes.insert(inodes.end(), inodes6.begin(), inodes6.end());
        if (inodes.empty())
            return std::nullopt;
        const std::optional<std::int64_t> pid = pidHolding(inodes);
        if (!pid)
            return std::nullopt;
        const std::string program = programOf(*pid);
        if (program.empty())
            return std::nullopt;
        return PortOwner{program, *pid};
    } catch (const std::exception &) {
        return std::nullopt; // memory or a stream failing: no owner to tell
    }
}

std::optional<std::int64_t> LinuxPortOwners::pidHolding(const std::vector<std::string> &inodes) const
{
    std::vector<std::string> targets;
    for (const std::string &inode : inodes)
        targets.push_back("socket:[" + inode + "]");
    DIR *processes = ::opendir(m_procRoot.c_str());
    if (!processes)
        return std::nullopt;
    std::optional<std::int64_t> found;
    // Stops at the first process holding any of the inodes. readdir's order is unspecified, so
    // when several processes share the socket, which one is returned is too.
    while (!found) {
        const dirent *entry = ::readdir(processes);
        if (!entry)
            break;
        const std::optional<std::int64_t> pid = pidOfEntry(entry->d_name);
        if (!pid)
            continue;
        const std::string fdFolder = m_procRoot + "/" + entry->d_name + "/fd";
        DIR *files = ::opendir(fdFolder.c_str()); // fails without the rights to look
        // A process that ended meanwhile, or whose files may not be read, is passed over.
        if (!files)
            continue;
        while (const dirent *file = ::readdir(files)) {
            // Skips the "." and ".." entries.
            if (file->d_name[0] == '.')
                continue;
            const std::optional<std::string> target = linkTarget(fdFolder + "/" + file->d_name);
            if (target && std::find(targets.begin(), targets.end(), *target) != targets.end()) {
                found = pid;
                break;
            }
        }
        ::closedir(files);
    }
    ::closedir(processes);
    return found;
}

std::string LinuxPortOwners::programOf(std::int64_t pid) const
{
    const std::string folder = m_procRoot + "/" + std::to_string(pid);
    // The image's file name when it may be read; the kernel's short name otherwise.
    if (const std::optional<std::string> image = linkTarget(folder + "/exe")) {
        // rfind gives npos for a target without '/', and npos + 1 wraps to 0, so the whole target
        // is kept.
        std::string name = image->substr(image->rfind('/') + 1);
        const std::string deleted = " (deleted)";
        // The size check stops a name that is only " (deleted)" from being cut to nothing.
        if (name.size() > deleted.size() && name.ends_with(deleted))
            name.resize(name.size() - deleted.size());
        if (!name.empty())
            return name;
    }
    // comm ends in a newline, stripped below; an unreadable file gives an empty name, which
    // listenerOf turns into no answer.
    std::string name = readText(folder + "/comm");
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
        name.pop_back();
    return name;
}

} // namespace platform

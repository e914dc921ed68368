#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Where a device of a Mitsubishi channel keeps its port in a project file,
// and what the port sync needs to know of it.
struct KepwarePortSite
{
    // How a new port goes into the file.
    enum class Edit {
        ReplaceValue,    // the bytes at `at` are the port's value
        AddMember,       // the device has no port: a member goes in at `at`, before the object's last line break
        FillEmptyObject, // the device is "{}" at `at`
    };

    QString deviceKey;                 // "{channel name}.{device name}", as the device list names devices
    std::optional<qint64> currentPort; // the port as the sync reads it (kepwarePortReading)
    Edit edit = Edit::ReplaceValue;
    qsizetype at = 0;     // in the file's bytes
    qsizetype length = 0; // bytes the new text replaces
    int depth = 0;        // the device object's nesting level
};

struct KepwarePortSites
{
    bool hasChannelList = false; // the project's "channels" entry is a list
    bool hasByteOrderMark = false;
    QList<KepwarePortSite> devices; // the objects in the device lists of Mitsubishi channels, in file order
};

// The port sites of `file` when it is, after an optional UTF-8 byte-order
// mark, exactly the text KepwareProjectTextWriter writes for the tree
// decodeKepwareProjectBytes reads from it, and that tree is a project;
// nothing otherwise. Every byte is checked against what the writer would
// write in its place (indentation, line breaks, separators, escapes, the
// form of each number, UTF-8, no key given twice), so that writing the file's
// own bytes with only some ports replaced gives what writing the synced tree
// gives. Anything it does not expect makes it give up: files not in that
// form take the tree.
std::optional<KepwarePortSites> scanKepwareWriterForm(const QByteArray &file);

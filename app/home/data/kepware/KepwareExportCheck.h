#pragma once

#include <QSet>
#include <QString>

#include <optional>

// A device id as a generated project places it: the channel before its last
// ".", the device name after it.
struct KepwareChannelAndDevice
{
    QString channel;
    QString device;
};

// The parts of `deviceId`; nothing when it has no "." or one of the parts
// would be empty.
std::optional<KepwareChannelAndDevice> splitKepwareDeviceId(const QString &deviceId);

// Which devices of the list a generated project holds: those whose id passes
// the spreadsheet import's rule (kepwareDeviceIdFault) and whose device name,
// after the id's ".", is one the template has a device for. The
// export names the devices it leaves out, and the add and edit dialogs warn
// about them before the export does.
class KepwareExportCheck
{
public:
    // `templateDeviceNames`: the names of the devices of the template's
    // Mitsubishi channel, the only devices a project can be made of.
    explicit KepwareExportCheck(QSet<QString> templateDeviceNames);

    // The check for a project template. Throws KepwareFormatError when the
    // template has no Mitsubishi channel or its devices are not a list, and
    // the parser's exceptions on malformed JSON.
    static KepwareExportCheck forTemplate(const QString &templateText);

    // Why a generated project leaves out the device `deviceId`, in the
    // operator's words: "id not in the form GROUP.NN", "position NN is
    // outside 01 to 20", or "the template has no device NN" for an id the
    // template cannot place.
    // Nothing when the project holds it.
    std::optional<QString> problemWith(const QString &deviceId) const;

private:
    QSet<QString> m_templateDeviceNames;
};

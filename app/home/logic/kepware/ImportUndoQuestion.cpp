/*
 * Builds the confirmation shown before an import is undone. importUndoQuestion() compares each
 * device the import created with the port the core service now holds for it. text() turns the
 * undo's counts and those differences into one question.
 */
#include "home/logic/kepware/ImportUndoQuestion.h"

#include <QHash>
#include <QStringList>

QString ImportUndoQuestion::text() const
{
    QString text = QStringLiteral("Delete the %1 device(s) the last import created and put back the %2 port(s) it "
                                  "changed?")
                       .arg(undo.created.size())
                       .arg(undo.changedPorts.size());
    if (changedSinceImport.isEmpty())
        return text;
    // The first few are named; a long list would push the buttons away.
    constexpr qsizetype kNamed = 5;
    QStringList named;
    // With 7 changed devices, the first 5 are named and the line ends with "; and 2 more
    // device(s)".
    for (const ChangedDevice &device : changedSinceImport.mid(0, kNamed))
        named.append(QStringLiteral("%1 is on port %2, the import set %3")
                         .arg(device.deviceId)
                         .arg(device.currentPort)
                         .arg(device.importedPort));
    text += QStringLiteral("\n\nChanged after the import, deleted all the same: ") + named.join(QStringLiteral("; "));
    if (changedSinceImport.size() > kNamed)
        text += QStringLiteral("; and %1 more device(s)").arg(changedSinceImport.size() - kNamed);
    return text + u'.';
}

ImportUndoQuestion importUndoQuestion(DeviceImportUndo undo, const QList<KepwareDevice> &currentDevices)
{
    QHash<QString, int> currentPorts;
    for (const KepwareDevice &device : currentDevices)
        currentPorts.insert(device.deviceId, device.port);
    ImportUndoQuestion question;
    for (const DeviceImportUndo::Created &created : undo.created) {
        const auto current = currentPorts.constFind(created.deviceId);
        // A created device the service no longer holds, or that still has its imported port, is
        // not listed.
        if (current != currentPorts.cend() && *current != created.port)
            question.changedSinceImport.append(
                ImportUndoQuestion::ChangedDevice{created.deviceId, created.port, *current});
    }
    question.undo = std::move(undo);
    return question;
}

#pragma once

#include "common/models/KepwareDevice.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The rule by which a port sync matches the devices of a project file to the
// device list, shared by the sync on a tree and the sync on a file's bytes.

// The wanted port of each device id; a later duplicate in `devices` replaces
// an earlier one.
QHash<QString, int> kepwareWantedPorts(const QList<KepwareDevice> &devices);

// The port as the file holds it (`text`: the text of the port entry, see
// KepwareProject::_textOf), read as a whole number; nothing when it is not
// one (a fraction, a word, a missing entry). A port stored as text counts
// when its text is a whole number.
std::optional<qint64> kepwarePortReading(const QString &text);

#pragma once

#include "home/data/kepware/KepwareExportCheck.h"

#include <QString>

#include <functional>
#include <optional>

// Why an exported project would leave the device with this id out, in the
// operator's words; nothing when the project holds it.
using KepwareExportProblem = std::function<std::optional<QString>(const QString &deviceId)>;

// What the add and edit dialogs warn about before the export does, judged
// against the shipped project template, which is read when first asked.
// Without a usable template nothing is warned about: the export itself says
// what is wrong with the template.
class KepwareExportWarnings
{
public:
    // A finder that holds its own copy of the check: it outlives this object.
    KepwareExportProblem problemFinder();

private:
    bool m_templateRead = false;
    std::optional<KepwareExportCheck> m_check;
};

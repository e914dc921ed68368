#include "home/logic/kepware/KepwareExportWarnings.h"

#include "home/data/kepware/KepwareTemplateAsset.h"

// Reads and parses the template only on the first call, and returns a lambda holding a copy of the
// check. A template that fails to read or parse leaves every finder answering nothing.
KepwareExportProblem KepwareExportWarnings::problemFinder()
{
    if (!m_templateRead) {
        m_templateRead = true;
        try {
            m_check = KepwareExportCheck::forTemplate(readKepwareTemplateText());
        } catch (const std::exception &) {
            // The export itself says what is wrong with the template.
        }
    }
    return [check = m_check](const QString &deviceId) -> std::optional<QString> {
        if (!check || deviceId.isEmpty())
            return std::nullopt;
        return check->problemWith(deviceId);
    };
}

#pragma once

#include <QString>

namespace platform {
class KnownFolders;
}

// "{Documents folder}/{fileName}", with a forward slash on every system so
// logged paths read the same. Throws std::runtime_error when the folder is
// unavailable.
QString documentsFilePath(platform::KnownFolders &folders, const QString &fileName);

#pragma once

#include <QByteArray>
#include <optional>
#include <QList>
#include <QPair>
#include <QString>

namespace test_support {

// Every file of the zip archive at `path` as (name, bytes), in the archive's
// order; nothing when it is not a readable zip archive.
std::optional<QList<QPair<QString, QByteArray>>> zipEntriesOf(const QString &path);

} // namespace test_support

#pragma once

#include "bindings/AppBindings.h"
#include "home/data/support/ZipFileWriter.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QStringList>

// What a support bundle carries, gathered and cleaned of secrets but not yet
// written: each file with a line that tells the operator what it is.
struct SupportBundleContents
{
    QList<ZipFileEntry> files;
    QStringList descriptions; // one per file, "{name}: {what it holds}"
};

// Gathers the bundle: the application log file, the operation log, the
// program's, tool's and core's versions, the services' statuses (asked of the
// tool now) and stored ports, `public.toml`, the settings in force and the
// stored records. Every password, token and key is replaced by "<hidden>",
// in the records and settings by name and anywhere else by value. Never
// throws: what cannot be read is named in the bundle instead.
QCoro::Task<SupportBundleContents> gatherSupportBundle(AppBindings bindings);

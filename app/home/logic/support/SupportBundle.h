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
    // Secrets too short to be looked for in other texts, by name and file
    // ("pin (records.json)"): hidden only where their name stands beside them.
    QStringList tooShortToSearch;
};

// Gathers the bundle: the application log file, the operation log, the
// program's, tool's and core's versions, the services' statuses (asked of the
// tool now) and stored ports, `public.toml`, the settings in force and the
// stored records. Every password, token and key is replaced by "<hidden>":
// by name in the records, settings, `public.toml` and any text; a URL's
// password and a token's form anywhere; then every value found, anywhere
// (plain, percent-encoded, base64). Never
// throws: what cannot be read is named in the bundle instead.
QCoro::Task<SupportBundleContents> gatherSupportBundle(AppBindings bindings);

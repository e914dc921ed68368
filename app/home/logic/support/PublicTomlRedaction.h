#pragma once

#include "home/logic/support/SecretRedaction.h"

#include <QByteArrayView>
#include <QString>

// `public.toml` as the support bundle carries it: read as TOML and written
// back with the value of every secret-named key hidden, at any depth (tables,
// inline tables, arrays of tables; a multi-line string is one value), the
// values hidden added to `found`. Comments are not carried and keys come out
// in name order. A file that is not TOML is hidden line by line instead
// (SecretRedaction::redactedTomlLines), under a note that says where it
// could not be read.
QString redactedPublicToml(QByteArrayView content, SecretRedaction::FoundSecrets &found);

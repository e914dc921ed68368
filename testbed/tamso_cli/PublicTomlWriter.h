#pragma once

#include <QString>

#include <optional>

// Sets `field` of the service's table in the public.toml at `path` (service
// "tamso-core" is the table tamso_core), keeping every other table. A whole
// number is written as a TOML integer, any other text as a string. Yields the
// reason when the file cannot be read or written.
std::optional<QString> setPublicTomlField(const QString &path, const QString &service, const QString &field,
                                          const QString &value);

#pragma once

#include <QString>

// The Kepware project template the program ships with, compiled in as a
// resource.
inline const QString kepwareTemplateResourcePath = QStringLiteral(":/assets/kepware/kw_template.json");

// The template's text. Throws TextFailure when the resource cannot be read
// (a build without the assets).
QString readKepwareTemplateText();

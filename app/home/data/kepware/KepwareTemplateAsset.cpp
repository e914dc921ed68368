/*
 * Reads the bundled template from the Qt resources as UTF-8 text, and throws TextFailure when the
 * resource will not open.
 */
#include "home/data/kepware/KepwareTemplateAsset.h"

#include "common/AppException.h"

#include <QFile>

QString readKepwareTemplateText()
{
    QFile file(kepwareTemplateResourcePath);
    if (!file.open(QIODevice::ReadOnly))
        throw TextFailure(QStringLiteral("Kepware template %1 is missing").arg(kepwareTemplateResourcePath));
    return QString::fromUtf8(file.readAll());
}

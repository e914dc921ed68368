#include "home/data/spreadsheet/XlsxWorkbookParts.h"

#include "home/data/spreadsheet/XlsxReadError.h"
#include "home/data/spreadsheet/XlsxXmlPart.h"
#include "home/data/spreadsheet/XlsxZipArchive.h"

#include <QHash>
#include <QStringList>

namespace {

struct Relationship
{
    QString type;
    QString target; // a part name, resolved against the source part's folder
};

// "xl/workbook.xml" -> "xl/"
QString folderOf(const QString &part)
{
    return part.left(part.lastIndexOf(u'/') + 1);
}

// The part a relationship target names: absolute ("/xl/...") or relative to
// `folder`, with "." and ".." segments resolved.
QString resolveTarget(const QString &folder, const QString &target)
{
    const QString joined = target.startsWith(u'/') ? target.mid(1) : folder + target;
    QStringList segments;
    for (const QString &segment : joined.split(u'/', Qt::SkipEmptyParts)) {
        if (segment == u"..") {
            if (!segments.isEmpty())
                segments.removeLast();
        } else if (segment != u".") {
            segments.append(segment);
        }
    }
    return segments.join(u'/');
}

// "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels"
QString relationshipsPartOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// The internal relationships of `sourcePart` by id; none when it has no
// relationship part.
QHash<QString, Relationship> readRelationships(const XlsxZipArchive &archive, const QString &sourcePart)
{
    QHash<QString, Relationship> relationships;
    const QString relsPart = relationshipsPartOf(sourcePart);
    if (!archive.contains(relsPart))
        return relationships;
    XlsxXmlPart xml(archive, relsPart);
    const QString folder = folderOf(sourcePart);
    while (xml.readNext() != QXmlStreamReader::EndDocument) {
        if (!xml.xml().isStartElement() || xml.xml().name() != u"Relationship")
            continue;
        const QXmlStreamAttributes attributes = xml.xml().attributes();
        if (attributes.value(QLatin1String("TargetMode")) == u"External")
            continue;
        relationships.insert(attributes.value(QLatin1String("Id")).toString(),
                             {attributes.value(QLatin1String("Type")).toString(),
                              resolveTarget(folder, attributes.value(QLatin1String("Target")).toString())});
    }
    return relationships;
}

std::optional<QString> targetOfType(const QHash<QString, Relationship> &relationships, QStringView typeSuffix)
{
    for (const Relationship &relationship : relationships) {
        if (relationship.type.endsWith(typeSuffix))
            return relationship.target;
    }
    return std::nullopt;
}

struct SheetEntry
{
    QString name;
    QString relationshipId;
};

// The first <sheet> of the workbook part. Its relationship id sits in the
// relationships namespace, whose URI differs between the format's flavours.
std::optional<SheetEntry> firstSheetEntry(const XlsxZipArchive &archive, const QString &workbookPart)
{
    XlsxXmlPart xml(archive, workbookPart);
    while (xml.readNext() != QXmlStreamReader::EndDocument) {
        if (!xml.xml().isStartElement() || xml.xml().name() != u"sheet")
            continue;
        SheetEntry entry;
        for (const QXmlStreamAttribute &attribute : xml.xml().attributes()) {
            if (attribute.name() == u"name" && attribute.namespaceUri().isEmpty())
                entry.name = attribute.value().toString();
            else if (attribute.name() == u"id" && !attribute.namespaceUri().isEmpty())
                entry.relationshipId = attribute.value().toString();
        }
        return entry;
    }
    return std::nullopt;
}

} // namespace

XlsxWorkbookParts locateXlsxWorkbookParts(const XlsxZipArchive &archive)
{
    XlsxWorkbookParts parts;
    const QHash<QString, Relationship> packageRelationships = readRelationships(archive, QString());
    parts.workbook = targetOfType(packageRelationships, u"/officeDocument").value_or(QStringLiteral("xl/workbook.xml"));
    if (!archive.contains(parts.workbook))
        throw XlsxReadError::noWorkbook();

    const std::optional<SheetEntry> sheet = firstSheetEntry(archive, parts.workbook);
    const QHash<QString, Relationship> workbookRelationships = readRelationships(archive, parts.workbook);
    parts.sharedStrings = targetOfType(workbookRelationships, u"/sharedStrings").value_or(QString());
    if (sheet) {
        const auto relationship = workbookRelationships.constFind(sheet->relationshipId);
        if (relationship == workbookRelationships.constEnd())
            throw XlsxReadError::broken(QStringLiteral("the first sheet \"%1\" has no part").arg(sheet->name));
        parts.firstSheet = XlsxWorkbookParts::Sheet{sheet->name, relationship->target};
    }
    return parts;
}

/*
 * Finds where the workbook, its shared strings and its first sheet lie in an .xlsx archive by
 * following the package's relationship parts. locateXlsxWorkbookParts starts from the package
 * relationships, which are those of the empty part name. It takes the office document target, or
 * "xl/workbook.xml" when there is none, then finds the workbook's first sheet element and resolves
 * that sheet's relationship id through the workbook's own relationships. Targets become archive
 * paths relative to the folder of the part that names them.
 */
#include "home/data/spreadsheet/XlsxWorkbookParts.h"

#include "home/data/spreadsheet/XlsxReadError.h"
#include "home/data/spreadsheet/XlsxXmlScanner.h"
#include "home/data/spreadsheet/XlsxZipArchive.h"

#include <QHash>
#include <QStringList>

namespace {

using Token = XlsxXmlScanner::Token;

// The scanner hands out UTF-8 bytes; an empty view gives an empty string.
QString textOf(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

struct Relationship
{
    QString type;
    QString target; // a part name, resolved against the source part's folder
};

// "xl/workbook.xml" -> "xl/"
QString folderOf(const QString &part)
{
    // A name without a slash gives -1 + 1 = 0 characters, so the folder is the package root "", as
    // for the package's own relationships.
    return part.left(part.lastIndexOf(u'/') + 1);
}

// The part a relationship target names: absolute ("/xl/...") or relative to
// `folder`, with "." and ".." segments resolved.
QString resolveTarget(const QString &folder, const QString &target)
{
    // E.g. folder "xl/" and target "../docProps/app.xml" join to "xl/../docProps/app.xml", whose
    // ".." drops "xl", giving "docProps/app.xml".
    const QString joined = target.startsWith(u'/') ? target.mid(1) : folder + target;
    QStringList segments;
    for (const QString &segment : joined.split(u'/', Qt::SkipEmptyParts)) {
        if (segment == u"..") {
            // A ".." at the root is dropped, so a target never climbs above the package.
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
    // For the empty name the slash index is -1, so the result is "_rels/.rels", the package
    // relationships.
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
    XlsxXmlScanner xml(archive, relsPart);
    const QString folder = folderOf(sourcePart);
    for (Token token = xml.next(); token != Token::EndOfDocument; token = xml.next()) {
        if (token != Token::StartElement || xml.name() != "Relationship")
            continue;
        // External targets name resources outside the package, not parts in it.
        if (xml.attribute("TargetMode") == "External")
            continue;
        // A missing attribute reads as an empty string; a repeated Id keeps the later entry, since
        // QHash::insert replaces.
        const QString id = textOf(xml.attribute("Id").value_or(std::string_view()));
        const QString type = textOf(xml.attribute("Type").value_or(std::string_view()));
        const QString target = textOf(xml.attribute("Target").value_or(std::string_view()));
        relationships.insert(id, {type, resolveTarget(folder, target)});
    }
    return relationships;
}

// Types are matched on their ending, which the URIs of both flavours share; the first match in the
// hash's iteration order is returned.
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
    XlsxXmlScanner xml(archive, workbookPart);
    for (Token token = xml.next(); token != Token::EndOfDocument; token = xml.next()) {
        if (token != Token::StartElement || xml.name() != "sheet")
            continue;
        SheetEntry entry;
        for (const XlsxXmlScanner::Attribute &attribute : xml.attributes()) {
            const std::size_t colon = attribute.name.find(':');
            // Any prefix but "xmlns" counts, so the id is found whatever prefix the workbook binds
            // to the relationships namespace; "name" itself must be unprefixed.
            const bool namespaced = colon != std::string_view::npos && attribute.name.substr(0, colon) != "xmlns";
            if (attribute.name == "name")
                entry.name = textOf(xml.decodedValue(attribute.rawValue));
            else if (namespaced && attribute.name.substr(colon + 1) == "id")
                entry.relationshipId = textOf(xml.decodedValue(attribute.rawValue));
        }
        // Only the first sheet is wanted, so the scan stops here; a sheet without an id keeps an
        // empty relationshipId.
        return entry;
    }
    return std::nullopt;
}

} // namespace

XlsxWorkbookParts locateXlsxWorkbookParts(const XlsxZipArchive &archive)
{
    XlsxWorkbookParts parts;
    // QString() names the package itself, so this reads "_rels/.rels" with targets resolved from
    // the root.
    const QHash<QString, Relationship> packageRelationships = readRelationships(archive, QString());
    parts.workbook = targetOfType(packageRelationships, u"/officeDocument").value_or(QStringLiteral("xl/workbook.xml"));
    if (!archive.contains(parts.workbook))
        throw XlsxReadError::noWorkbook();

    const std::optional<SheetEntry> sheet = firstSheetEntry(archive, parts.workbook);
    const QHash<QString, Relationship> workbookRelationships = readRelationships(archive, parts.workbook);
    parts.sharedStrings = targetOfType(workbookRelationships, u"/sharedStrings").value_or(QString());
    if (sheet) {
        // A sheet whose id the workbook relationships lack cannot be opened; whether its target
        // exists is left to the XlsxXmlScanner opened on it later, which throws when the part is
        // missing.
        const auto relationship = workbookRelationships.constFind(sheet->relationshipId);
        if (relationship == workbookRelationships.constEnd())
            throw XlsxReadError::broken(QStringLiteral("the first sheet \"%1\" has no part").arg(sheet->name));
        parts.firstSheet = XlsxWorkbookParts::Sheet{sheet->name, relationship->target};
    }
    return parts;
}

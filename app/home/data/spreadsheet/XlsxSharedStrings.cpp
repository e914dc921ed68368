#include "home/data/spreadsheet/XlsxSharedStrings.h"

#include "home/data/spreadsheet/XlsxXmlPart.h"

QStringList readXlsxSharedStrings(XlsxXmlPart &part)
{
    QStringList strings;
    while (part.readNext() != QXmlStreamReader::EndDocument) {
        if (part.xml().isStartElement() && part.xml().name() == u"si")
            strings.append(readXlsxStringItem(part));
    }
    return strings;
}

QString readXlsxStringItem(XlsxXmlPart &part)
{
    QString text;
    int phoneticDepth = 0; // inside <rPh>: a reading aid, not part of the value
    for (int depth = 1; depth > 0;) {
        switch (part.readNext()) {
        case QXmlStreamReader::StartElement:
            if (part.xml().name() == u"t" && phoneticDepth == 0) {
                text += part.readElementText(); // reads up to and including </t>
                break;
            }
            ++depth;
            if (part.xml().name() == u"rPh")
                ++phoneticDepth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            if (part.xml().name() == u"rPh")
                --phoneticDepth;
            break;
        default:
            break;
        }
    }
    return text;
}

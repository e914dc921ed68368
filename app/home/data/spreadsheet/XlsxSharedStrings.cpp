#include "home/data/spreadsheet/XlsxSharedStrings.h"

#include "home/data/spreadsheet/XlsxReadBudget.h"
#include "home/data/spreadsheet/XlsxXmlPart.h"

QStringList readXlsxSharedStrings(XlsxXmlPart &part, XlsxReadBudget &budget)
{
    QStringList strings;
    while (part.readNext() != QXmlStreamReader::EndDocument) {
        if (part.xml().isStartElement() && part.xml().name() == u"si") {
            budget.spendCell();
            strings.append(readXlsxStringItem(part, budget));
        }
    }
    return strings;
}

QString readXlsxStringItem(XlsxXmlPart &part, XlsxReadBudget &budget)
{
    QString text;
    int phoneticDepth = 0; // inside <rPh>: a reading aid, not part of the value
    for (int depth = 1; depth > 0;) {
        switch (part.readNext()) {
        case QXmlStreamReader::StartElement:
            if (part.xml().name() == u"t" && phoneticDepth == 0) {
                part.appendElementText(text, budget); // reads up to and including </t>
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

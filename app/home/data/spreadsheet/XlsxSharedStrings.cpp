/*
 * Reads the shared-string table by scanning for <si> elements and collecting each item's text,
 * skipping phonetic runs. appendXlsxStringItem does the per-item work and also serves inline
 * strings.
 */
#include "home/data/spreadsheet/XlsxSharedStrings.h"

#include "home/data/spreadsheet/XlsxReadBudget.h"
#include "home/data/spreadsheet/XlsxXmlScanner.h"

using Token = XlsxXmlScanner::Token;

QStringList readXlsxSharedStrings(XlsxXmlScanner &part, XlsxReadBudget &budget)
{
    QStringList strings;
    std::string text;
    for (Token token = part.next(); token != Token::EndOfDocument; token = part.next()) {
        if (token == Token::StartElement && part.name() == "si") {
            // Each entry is charged to the cell budget before its text is read. Empty entries are
            // still appended, so indices stay aligned with the table.
            budget.spendCell();
            // The buffer is reused from entry to entry and must be cleared first.
            text.clear();
            appendXlsxStringItem(part, text, budget);
            strings.append(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        }
    }
    return strings;
}

void appendXlsxStringItem(XlsxXmlScanner &part, std::string &text, XlsxReadBudget &budget)
{
    int phoneticDepth = 0; // inside <rPh>: a reading aid, not part of the value
    // Depth starts at 1 for the item's start element, which has already been read; the loop ends
    // at its matching end element.
    for (int depth = 1; depth > 0;) {
        switch (part.next()) {
        case Token::StartElement:
            // A <t> read here consumes its own end tag, so it does not change depth. A <t> inside
            // <rPh> falls through and is counted like any other element.
            if (part.name() == "t" && phoneticDepth == 0) {
                part.appendElementText(text, budget); // reads up to and including </t>
                break;
            }
            // Runs, phonetic runs and skipped <t> elements add depth, and their end tags take it
            // back.
            ++depth;
            if (part.name() == "rPh")
                ++phoneticDepth;
            break;
        case Token::EndElement:
            --depth;
            if (part.name() == "rPh")
                --phoneticDepth;
            break;
        case Token::EndOfDocument: // the scanner refuses a document that ends here
            return;
        }
    }
}

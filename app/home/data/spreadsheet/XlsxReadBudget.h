#pragma once

#include <QtGlobal>

// How much of a workbook the reader keeps. Device sheets hold thousands of
// cells; these bounds lie far above that and keep a runaway or hostile file (a
// small archive that unpacks to gigabytes) from taking the machine's memory.
// What the reader keeps grows with the cells that hold a value and with their
// texts, never with how far a sheet reaches.
struct XlsxReadLimits
{
    // Cells with a value in the sheet, and entries of the shared-string table:
    // two full columns of the largest sheet the format allows.
    qsizetype cells = 2 * 1048576;
    // Characters of the texts read: the shared strings and the cells' values.
    qsizetype textCharacters = 32 * 1024 * 1024;
};

// What is left of the limits while one workbook is read.
class XlsxReadBudget
{
public:
    explicit XlsxReadBudget(XlsxReadLimits limits = {});

    // Each throws XlsxReadError::tooLarge once the reader would keep more than
    // the limits allow.
    void spendCell(); // a cell with a value, or an entry of the shared-string table
    void spendText(qsizetype characters);

private:
    XlsxReadLimits m_limits;
    qsizetype m_cells = 0;
    qsizetype m_textCharacters = 0;
};

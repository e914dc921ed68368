/*
 * Keeps running totals of the cells and text characters read from one workbook, and throws
 * tooLarge as soon as a total passes its limit.
 */
#include "home/data/spreadsheet/XlsxReadBudget.h"

#include "home/data/spreadsheet/XlsxReadError.h"

XlsxReadBudget::XlsxReadBudget(XlsxReadLimits limits)
    : m_limits(limits)
{}

void XlsxReadBudget::spendCell()
{
    // The count is incremented first, so reaching the limit itself is allowed and the first cell
    // beyond it throws.
    if (++m_cells > m_limits.cells)
        throw XlsxReadError::tooLarge(QStringLiteral("more than %1 cells hold a value").arg(m_limits.cells));
}

void XlsxReadBudget::spendText(qsizetype characters)
{
    m_textCharacters += characters;
    if (m_textCharacters > m_limits.textCharacters)
        throw XlsxReadError::tooLarge(
            QStringLiteral("its texts hold more than %1 characters").arg(m_limits.textCharacters));
}

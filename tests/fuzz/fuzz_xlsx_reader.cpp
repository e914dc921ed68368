// Device spreadsheets are picked by the operator and come from any producer.
#include "FuzzInput.h"

#include "home/data/spreadsheet/XlsxReadError.h"
#include "home/data/spreadsheet/XlsxWorkbookReader.h"

namespace {

// What every reading promises: rows in strictly rising order, each holding
// cells in strictly rising columns, none of them empty.
void checkShape(const XlsxSheet &sheet)
{
    int lastRow = 0;
    for (const SpreadsheetRow &row : sheet.rows) {
        FUZZ_EXPECT(row.number > lastRow && row.number <= 1048576 && !row.cells.isEmpty());
        lastRow = row.number;
        int lastColumn = -1;
        for (const SpreadsheetCell &cell : row.cells) {
            FUZZ_EXPECT(cell.column > lastColumn && cell.column <= 16383 && !cell.text.isEmpty());
            lastColumn = cell.column;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    try {
        if (const std::optional<XlsxSheet> sheet = readFirstXlsxSheet(fuzzBytes(data, size)))
            checkShape(*sheet);
    } catch (const XlsxReadError &) {
    }
    return 0;
}

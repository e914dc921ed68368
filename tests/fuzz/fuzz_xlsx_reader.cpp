// Device spreadsheets are picked by the operator and come from any producer.
#include "FuzzInput.h"

#include "home/data/spreadsheet/XlsxReadError.h"
#include "home/data/spreadsheet/XlsxWorkbookReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    try {
        (void)readFirstXlsxSheet(fuzzBytes(data, size));
    } catch (const XlsxReadError &) {
    }
    return 0;
}

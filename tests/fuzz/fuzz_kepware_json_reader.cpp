// The fast JSON reader of project files against nlohmann's parser: whatever
// it reads must be nlohmann's tree to the last number kind and double bit,
// and must be written back exactly as nlohmann writes it.
#include "FuzzInput.h"

#include "home/data/kepware/KepwareJsonReader.h"
#include "home/data/kepware/KepwareProjectEncoding.h"
#include "tests/support/JsonTypedText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using Json = nlohmann::ordered_json;
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const std::optional<Json> read = readJsonAsNlohmannWould(text, 512);
    if (!read)
        return 0;
    Json reference;
    try {
        reference = Json::parse(text.begin(), text.end());
    } catch (const Json::exception &) {
        FUZZ_EXPECT(false); // read what nlohmann rejects
    }
    FUZZ_EXPECT(test_support::jsonTypedText(*read) == test_support::jsonTypedText(reference));
    FUZZ_EXPECT(encodeKepwareProjectJson(*read) == QByteArray::fromStdString(reference.dump(1, '\t')));
    return 0;
}

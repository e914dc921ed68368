// Installation folder texts come from the operator and from the pointer file.
#include "FuzzInput.h"

#include "common/InstallationPathStorage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = fuzzText(data, size);
    // The same three checks run for both path styles.
    for (const PathStyle style : {PathStyle::Windows, PathStyle::Posix}) {
        const QString normal = InstallationPathStorage::normalize(text, style);
        // Normalizing an already normal text must change nothing.
        FUZZ_EXPECT(InstallationPathStorage::normalize(normal, style) == normal);
        // The raw text and its normal form must compare equal in either order.
        FUZZ_EXPECT(InstallationPathStorage::isSamePath(text, normal, style));
        FUZZ_EXPECT(InstallationPathStorage::isSamePath(normal, text, style));
    }
    return 0;
}

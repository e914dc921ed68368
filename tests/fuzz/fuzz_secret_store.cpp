// The store file on disk may be damaged or edited; reading it must fail with
// the store's own errors and never crash.
#include "FuzzInput.h"

#include "platform/linux/LinuxSecretStore.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir folder;
    static const bool keyed = [] {
        QFile key(folder.filePath(QString::fromLatin1(platform::LinuxSecretStore::kKeyFileName)));
        return key.open(QIODevice::WriteOnly) && key.write(QByteArray(32, '\x5a')) == 32;
    }();
    FUZZ_EXPECT(keyed);
    QFile store(folder.filePath(QString::fromLatin1(platform::LinuxSecretStore::kStoreFileName)));
    FUZZ_EXPECT(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_EXPECT(store.write(fuzzBytes(data, size)) == static_cast<qint64>(size));
    store.close();

    platform::LinuxSecretStore secrets(folder.path().toStdString());
    for (const char *key : {"tamso_core", "accessToken", ""}) {
        try {
            (void)secrets.read(key);
        } catch (const platform::SecretStoreCorrupted &) {
        }
    }
    return 0;
}

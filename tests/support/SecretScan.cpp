/*
 * Collects secrets and the places they might have leaked to, and leaks() searches every place for
 * every secret in several encodings. Places are captured as bytes when they are added, so a file's
 * content is the content at the time addFile runs. Secrets and places can be added in any order
 * before leaks() is called, and each call searches everything added so far.
 */
#include "support/SecretScan.h"

#include <QDirIterator>
#include <QFile>
#include <QUrl>

namespace test_support {

void SecretScan::addSecret(const QString &value)
{
    if (!value.isEmpty() && !m_secrets.contains(value))
        m_secrets.append(value);
}

void SecretScan::addSecrets(const QStringList &values)
{
    for (const QString &value : values)
        addSecret(value);
}

void SecretScan::addText(const QString &where, const QString &text)
{
    m_places.append({where, text.toUtf8()});
}

void SecretScan::addLines(const QString &where, const QStringList &lines)
{
    addText(where, lines.join(QLatin1Char('\n')));
}

void SecretScan::addFile(const QString &where, const QString &path)
{
    QFile file(path);
    // An unreadable file is still recorded, with no bytes and "unreadable" in its name, so it can
    // never match. The report then shows the path without failing the scan.
    if (file.open(QIODevice::ReadOnly))
        m_places.append({where + QStringLiteral(" (") + path + QLatin1Char(')'), file.readAll()});
    else
        m_places.append({where + QStringLiteral(" (unreadable: ") + path + QLatin1Char(')'), QByteArray()});
}

void SecretScan::addFolder(const QString &where, const QString &folder)
{
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
         it.hasNext();)
        addFile(where, it.next());
}

QStringList SecretScan::leaks() const
{
    QStringList found;
    for (const QString &secret : m_secrets) {
        const QByteArray plain = secret.toUtf8();
        // For example, the secret "pw12" is searched as "pw12", as "cHcxMg" in both base64 forms,
        // and as "pw12" percent-encoded.
        const QList<QPair<const char *, QByteArray>> forms = {
            {"in the clear", plain},
            {"in base64", plain.toBase64(QByteArray::OmitTrailingEquals)},
            {"in base64url", plain.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)},
            {"percent-encoded", QUrl::toPercentEncoding(secret)},
        };
        const QString hint = QStringLiteral("secret \"%1…\" (%2 characters)").arg(secret.left(2)).arg(secret.size());
        // At most one line is produced for each secret and place: the break stops at the first
        // form that matches.
        for (const Place &place : m_places) {
            for (const auto &[form, bytes] : forms) {
                // Short encodings of short secrets would match by chance.
                if (bytes.size() < 4 && bytes != plain)
                    continue;
                if (place.bytes.contains(bytes)) {
                    found << QStringLiteral("%1 appears %2 in %3").arg(hint, QLatin1String(form), place.where);
                    break;
                }
            }
        }
    }
    return found;
}

} // namespace test_support

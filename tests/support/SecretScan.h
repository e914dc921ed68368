#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace test_support {

// Searches every place a secret could leak to (console output, the log file,
// operation log lines, failure texts, files on disk) for every password and
// token a test used. A secret counts as leaked in the clear as it is, in
// base64 and percent-encoded.
//
//   SecretScan scan;
//   scan.addSecret(password);
//   scan.addText("the console", consoleText);
//   scan.addFolder("the store folder", storeFolder);
//   EXPECT_EQ(scan.leaks(), QStringList());
class SecretScan
{
public:
    // Empty values are ignored; a value added twice is searched once.
    void addSecret(const QString &value);
    void addSecrets(const QStringList &values);
    void addText(const QString &where, const QString &text);
    void addLines(const QString &where, const QStringList &lines);
    // The file's bytes, whatever they are.
    void addFile(const QString &where, const QString &path);
    // Every file below `folder`.
    void addFolder(const QString &where, const QString &folder);

    int secretCount() const { return static_cast<int>(m_secrets.size()); }
    // One line per secret found somewhere, naming the place and a hint of the
    // secret (its first two characters and its length), never the whole
    // secret; empty when nothing leaked.
    QStringList leaks() const;

private:
    struct Place
    {
        QString where;
        QByteArray bytes;
    };
    QStringList m_secrets;
    QList<Place> m_places;
};

} // namespace test_support

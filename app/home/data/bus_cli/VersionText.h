#pragma once

#include <QString>

// Version texts: three dot-separated whole numbers (major, minor, patch), a
// leading "v" or "V" tolerated on input. Plain synchronous functions.

// Trimmed, without one leading "v"/"V" (trimmed again); empty stays empty.
QString versionStringWithoutVPrefix(const QString &text);
// The same with exactly one leading "v"; empty stays empty.
QString versionStringWithVPrefix(const QString &text);
// "{major}.{minor}.{patch}" with whole numbers; missing or unreadable parts
// count as 0, the patch is read up to its first non-digit ("1.0.3-beta.2"
// gives "1.0.3", "" gives "0.0.0").
QString normalizeSemverThree(const QString &text);
// True when `b` is newer than `a`. Both must be exactly three whole numbers;
// otherwise throws TextFailure("Error comparing versions: Invalid version
// format: {a} or {b}").
bool compareVersion(const QString &a, const QString &b);
// True when a failure text of the tool says that nothing newer exists.
bool isAlreadyLatestText(const QString &failureText);

#pragma once

#include <QString>
#include <QStringList>

// A URL's user info as logs, failure texts and support bundles show it: every
// "scheme://user:password@" in a text becomes "scheme://user:<hidden>@",
// whatever the scheme, also when the URL is percent-encoded inside another
// one ("https%3A%2F%2Fuser%3Apassword%40host", encoded once or more) or its
// slashes are escaped as JSON writes them ("https:\/\/"). A URL without a
// password (no user info, or a user name alone) stays as it is.
//
// The user info ends at the last "@" before the first "/", "?", white space
// or double quote after "://", so a password holding a stray "@" is hidden
// whole; a password with a raw "/" is not a URL's password for anyone.
//
// Every writer of a URL into a log line, a console line or a failure text
// passes it through here; the operation log and the application log also
// pass every line through, so a tool's echo of a URL is hidden too.
QString maskUrlUserInfo(const QString &text);

// The same, appending each password hidden to `passwords` as it stood in the
// text and, when that differs, percent-decoded.
QString maskUrlUserInfo(const QString &text, QStringList &passwords);

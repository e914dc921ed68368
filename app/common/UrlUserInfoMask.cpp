#include "common/UrlUserInfoMask.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

const QString kHidden = QStringLiteral("<hidden>");

// One way a URL can be written: how its "://", ":" and "@" look.
struct UrlForm
{
    QRegularExpression url;       // captures the scheme part and the user info before the "@"
    QRegularExpression separator; // the ":" between user name and password
};

const QList<UrlForm> &urlForms()
{
    static const QList<UrlForm> forms{
        // As written, or with its slashes JSON-escaped.
        {QRegularExpression(QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.\-]*:(?:\\?/){2})([^\s/?"]*)(@))")),
         QRegularExpression(QStringLiteral(":"))},
        // Percent-encoded once ("%3A%2F%2F") or more ("%253A%252F%252F").
        {QRegularExpression(QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.\-]*%(?:25)*3A%(?:25)*2F%(?:25)*2F))"
                                           R"(((?:(?!%(?:25)*2F|%(?:25)*3F)[^\s/?&"])*)(%(?:25)*40))"),
                            QRegularExpression::CaseInsensitiveOption),
         QRegularExpression(QStringLiteral("%(?:25)*3A"), QRegularExpression::CaseInsensitiveOption)},
    };
    return forms;
}

// Undoes percent-encoding, as often as it was applied.
QString decoded(QString text)
{
    for (int round = 0; round < 4 && text.contains(QLatin1Char('%')); ++round) {
        const QString once = QUrl::fromPercentEncoding(text.toUtf8());
        if (once == text)
            break;
        text = once;
    }
    return text;
}

QString maskedIn(const QString &text, const UrlForm &form, QStringList *passwords)
{
    QString result;
    qsizetype copiedUpTo = 0;
    for (QRegularExpressionMatchIterator it = form.url.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString userInfo = match.captured(2);
        const QRegularExpressionMatch colon = form.separator.match(userInfo);
        if (!colon.hasMatch())
            continue; // a user name alone
        const QString password = userInfo.mid(colon.capturedEnd());
        if (password.isEmpty() || password == kHidden)
            continue;
        if (passwords) {
            passwords->append(password);
            const QString plain = decoded(password);
            if (plain != password)
                passwords->append(plain);
        }
        result += QStringView(text).mid(copiedUpTo, match.capturedStart(2) - copiedUpTo);
        result += userInfo.left(colon.capturedEnd()) + kHidden;
        copiedUpTo = match.capturedStart(3);
    }
    if (copiedUpTo == 0)
        return text;
    result += QStringView(text).mid(copiedUpTo);
    return result;
}

QString masked(const QString &text, QStringList *passwords)
{
    // Nearly every line holds no "@" in any form: it costs one search.
    if (!text.contains(QLatin1Char('@')) && !text.contains(QLatin1String("%40")) &&
        !text.contains(QLatin1String("%2540")))
        return text;
    QString result = text;
    for (const UrlForm &form : urlForms())
        result = maskedIn(result, form, passwords);
    return result;
}

} // namespace

QString maskUrlUserInfo(const QString &text)
{
    return masked(text, nullptr);
}

QString maskUrlUserInfo(const QString &text, QStringList &passwords)
{
    return masked(text, &passwords);
}

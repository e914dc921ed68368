#include "home/logic/support/SecretRedaction.h"

#include "home/logic/support/PublicTomlRedaction.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <toml++/toml.h>

#include <QUrl>

namespace {

using SecretRedaction::FoundSecrets;
using Json = nlohmann::ordered_json;

TEST(SecretRedactionTest, SecretNamesAreKnownByTheirWordsInAnyCase)
{
    for (const char *name : {"password", "dbPassword", "pwd", "pass", "PASSWD", "auth", "Authorization",
                             "secret_key", "api-key", "otaAccessToken", "client-secret", "credentials"})
        EXPECT_TRUE(SecretRedaction::isSecretName(QLatin1String(name))) << name;
    for (const char *name : {"port", "dbport", "app_url", "server_name", "dbUsername", "fleetBrokerAddress"})
        EXPECT_FALSE(SecretRedaction::isSecretName(QLatin1String(name))) << name;
}

TEST(SecretRedactionTest, PublicTomlIsReadAndWrittenBackWithEverySecretHiddenAtAnyDepth)
{
    const QByteArray toml = "# the stack\n"
                            "[postgres]\n"
                            "dbport = 5550\n"
                            "password = \"Pg-Rowan-1\" # the database's\n"
                            "pwd = 'Pg-Rowan-2'\n"
                            "[tamso_core]\n"
                            "port = 12345\n"
                            "app_url = \"http://localhost:12345\"\n"
                            "db = { host = \"127.0.0.1\", pass = \"Core-Ash-3\", auth = { secret_key = 4471 } }\n"
                            "certificate = \"\"\"\nline one\n\"\"\"\n"
                            "ota_token = \"\"\"\nOta-Birch\n-multi\"\"\"\n"
                            "pin_auth = 12\n"
                            "auth_enabled = true\n"
                            "[[tamso_core.peers]]\n"
                            "name = \"peer\"\n"
                            "credential = [\"Peer-Elm-4\", 5]\n";
    FoundSecrets found;
    const QString shown = redactedPublicToml(toml, found);

    // Still TOML, with every value that is not a secret's as it was.
    const toml::table back = toml::parse(shown.toStdString());
    EXPECT_EQ(back["postgres"]["dbport"].value<int>(), 5550);
    EXPECT_EQ(back["tamso_core"]["port"].value<int>(), 12345);
    EXPECT_EQ(back["tamso_core"]["app_url"].value<std::string>(), "http://localhost:12345");
    EXPECT_EQ(back["tamso_core"]["db"]["host"].value<std::string>(), "127.0.0.1");
    EXPECT_EQ(back["tamso_core"]["certificate"].value<std::string>(), "line one\n");
    EXPECT_EQ(back["tamso_core"]["peers"][0]["name"].value<std::string>(), "peer");
    for (const toml::node_view<const toml::node> secret :
         {back["postgres"]["password"], back["postgres"]["pwd"], back["tamso_core"]["db"]["pass"],
          back["tamso_core"]["db"]["auth"], back["tamso_core"]["ota_token"], back["tamso_core"]["pin_auth"],
          back["tamso_core"]["auth_enabled"], back["tamso_core"]["peers"][0]["credential"]})
        EXPECT_EQ(secret.value<std::string>(), std::optional<std::string>("<hidden>")) << shown.toStdString();
    for (const char *value : {"Pg-Rowan", "Core-Ash", "Ota-Birch", "Peer-Elm", "4471"})
        EXPECT_FALSE(shown.contains(QLatin1String(value))) << value;

    // Keys come in name order.
    EXPECT_EQ(found.values(), (QStringList{QStringLiteral("Pg-Rowan-1"), QStringLiteral("Pg-Rowan-2"),
                                           QStringLiteral("4471"), QStringLiteral("Core-Ash-3"),
                                           QStringLiteral("Ota-Birch\n-multi"), QStringLiteral("Peer-Elm-4")}));
    // "12" and "5" are too short to be looked for elsewhere; the switch is no secret to look for.
    EXPECT_EQ(found.tooShortToSearch(),
              (QStringList{QStringLiteral("credential (public.toml)"), QStringLiteral("pin_auth (public.toml)")}));
}

TEST(SecretRedactionTest, PublicTomlThatIsNotTomlLosesEveryLineNamingASecretAndSaysSo)
{
    const QByteArray broken = "[postgres]\n"
                              "dbport = 5550\n"
                              "password = \"Pg-Larch-9\n"           // never closed
                              "db = { pass = \"Core-Yew-8\" }\n"
                              "token = \"\"\"\nMulti-Oak-7\nstill\n\"\"\"\n"
                              "port = = 2220\n";
    FoundSecrets found;
    const QString shown = redactedPublicToml(broken, found);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("# public.toml could not be read as TOML (line ")))
        << shown.toStdString();
    for (const char *value : {"Pg-Larch", "Core-Yew", "Multi-Oak", "still"})
        EXPECT_FALSE(shown.contains(QLatin1String(value))) << value << "\n" << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("\ndbport = 5550\n")));
    EXPECT_TRUE(shown.contains(QStringLiteral("\npassword = \"<hidden>\"\n")));
    EXPECT_TRUE(shown.contains(QStringLiteral("\nport = = 2220")));
    EXPECT_TRUE(found.values().contains(QStringLiteral("Core-Yew-8\" }")) ||
                found.values().contains(QStringLiteral("{ pass = \"Core-Yew-8\" }")))
        << found.values().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(found.values().contains(QStringLiteral("Multi-Oak-7")));
}

TEST(SecretRedactionTest, ValuesBesideASecretsNameAreHiddenInAnyText)
{
    struct Case
    {
        QString text;
        QString shown;
    };
    const QList<Case> cases{
        {QStringLiteral(R"(Response: {"data":{"accessToken":"tok-Alder-1","refreshToken":"x","n":1}})"),
         QStringLiteral(R"(Response: {"data":{"accessToken":"<hidden>","refreshToken":"<hidden>","n":1}})")},
        {QStringLiteral(R"(sent {"password":[1234],"auth":{"a":"Fir-x"},"pin":7})"),
         QStringLiteral(R"(sent {"password":"<hidden>","auth":"<hidden>","pin":7})")},
        {QStringLiteral(R"(body "{\"password\":\"Quoted-9\"}")"), QStringLiteral(R"(body "{\"password\":\"<hidden>\"}")")},
        {QStringLiteral("GET /x?token=abc&page=2"), QStringLiteral("GET /x?token=<hidden>&page=2")},
        {QStringLiteral("pwd: ab and secret_key = 'k k'"), QStringLiteral("pwd: <hidden> and secret_key = '<hidden>'")},
        {QStringLiteral("localSignInPassword = <hidden>"), QStringLiteral("localSignInPassword = <hidden>")},
        {QStringLiteral("Token refresh failed: timeout"), QStringLiteral("Token refresh failed: timeout")},
        {QStringLiteral("Excute cmd: modify --name tamso-core --field port --value 2220"),
         QStringLiteral("Excute cmd: modify --name tamso-core --field port --value 2220")},
    };
    for (const Case &testCase : cases) {
        FoundSecrets found;
        EXPECT_EQ(SecretRedaction::withoutSecretsByName(testCase.text, QStringLiteral("a.log"), found), testCase.shown)
            << testCase.text.toStdString();
    }
    FoundSecrets found;
    SecretRedaction::withoutSecretsByName(QStringLiteral(R"({"password":[1234],"pwd":"ab"})"), QStringLiteral("a.log"),
                                          found);
    EXPECT_EQ(found.values(), (QStringList{QStringLiteral("[1234]"), QStringLiteral("1234")}));
    EXPECT_EQ(found.tooShortToSearch(), QStringList{QStringLiteral("pwd (a.log)")});
}

TEST(SecretRedactionTest, TokensAreHiddenByTheirFormWhoeverStoredThem)
{
    const QString jwt = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJlLXNpZw");
    struct Case
    {
        QString text;
        QString shown;
    };
    const QList<Case> cases{
        {QStringLiteral("Authorization Bearer abc.DEF-123_x="), QStringLiteral("Authorization Bearer <hidden>")},
        {QStringLiteral("header Basic dXNlcjpwYXNzd29yZA=="), QStringLiteral("header Basic <hidden>")},
        {QStringLiteral("old line {\"t\":\"") + jwt + QStringLiteral("\"}"), QStringLiteral("old line {\"t\":\"<hidden>\"}")},
        {QStringLiteral(R"({"session":"9f86d081884c7d659a2feaa0c55ad015"})"), QStringLiteral(R"({"session":"<hidden>"})")},
        {QStringLiteral(R"({\"id\":\"0123456789abcdef0\"})"), QStringLiteral(R"({\"id\":\"<hidden>\"})")},
        // Not tokens: a printed digest, a short hex text, a long number, a plain word.
        {QStringLiteral("Package SHA-256 of x.zip: 9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"),
         QStringLiteral("Package SHA-256 of x.zip: 9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08")},
        {QStringLiteral(R"({"id":"9f86d081","n":"12345678901234567890"})"),
         QStringLiteral(R"({"id":"9f86d081","n":"12345678901234567890"})")},
        {QStringLiteral("Basic setup done"), QStringLiteral("Basic setup done")},
    };
    for (const Case &testCase : cases)
        EXPECT_EQ(SecretRedaction::withoutTokensByForm(testCase.text), testCase.shown) << testCase.text.toStdString();
}

TEST(SecretRedactionTest, KnownValuesAreTakenOutOfAnyTextLongestFirstInEveryEncoding)
{
    const QString text = QStringLiteral("sent Db#Cedar-4411 and Db#Cedar-4411-old, port 0 on");
    EXPECT_EQ(SecretRedaction::withoutSecretValues(text, {QStringLiteral("Db#Cedar-4411"),
                                                          QStringLiteral("Db#Cedar-4411-old"), QStringLiteral("on")}),
              QStringLiteral("sent <hidden> and <hidden>, port 0 on"));
    const QString secret = QStringLiteral("p@ss w/rd+1");
    const QString encoded = QStringLiteral("q=") + QString::fromLatin1(QUrl::toPercentEncoding(secret)) +
                            QStringLiteral(" b=") + QString::fromLatin1(secret.toUtf8().toBase64());
    EXPECT_EQ(SecretRedaction::withoutSecretValues(encoded, {secret}), QStringLiteral("q=<hidden> b=<hidden>="));
}

TEST(SecretRedactionTest, ASecretNamedMemberIsHiddenWholeWhateverItHolds)
{
    const Json record = Json::parse(R"({"user":"u","dbPassword":{"a":"Cedar-x1","b":[77]},"nested":[{"key":"k"}]})");
    FoundSecrets found;
    const Json shown = SecretRedaction::redactedJson(record, QStringLiteral("records.json"), found);
    EXPECT_EQ(shown, Json::parse(R"({"user":"u","dbPassword":"<hidden>","nested":[{"key":"<hidden>"}]})"));
    EXPECT_EQ(found.values(),
              (QStringList{QStringLiteral(R"({"a":"Cedar-x1","b":[77]})"), QStringLiteral("Cedar-x1"),
                           QStringLiteral("[77]")}));
    EXPECT_EQ(found.tooShortToSearch(),
              (QStringList{QStringLiteral("dbPassword (records.json)"), QStringLiteral("key (records.json)")}));
}

} // namespace

#include "common/UrlUserInfoMask.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(UrlUserInfoMaskTest, EveryUrlPasswordInATextIsHiddenAndNothingElseChanges)
{
    struct Case
    {
        QString text;
        QString shown;
        QStringList passwords; // as hidden, then percent-decoded when that differs
    };
    const QList<Case> cases{
        {QStringLiteral("https://op:Sesame-4471@releases.example.com/windows/x.zip"),
         QStringLiteral("https://op:<hidden>@releases.example.com/windows/x.zip"), {QStringLiteral("Sesame-4471")}},
        {QStringLiteral("mqtts://panel:Mq!Spruce@broker:8883"), QStringLiteral("mqtts://panel:<hidden>@broker:8883"),
         {QStringLiteral("Mq!Spruce")}},
        {QStringLiteral("postgres+ssl://db:pw1234@127.0.0.1:5550/tamso?sslmode=require"),
         QStringLiteral("postgres+ssl://db:<hidden>@127.0.0.1:5550/tamso?sslmode=require"), {QStringLiteral("pw1234")}},
        // Percent-encoded user info, and a stray "@" in a password.
        {QStringLiteral("http://us%40er:p%40ss%3Aword@host/"), QStringLiteral("http://us%40er:<hidden>@host/"),
         {QStringLiteral("p%40ss%3Aword"), QStringLiteral("p@ss:word")}},
        {QStringLiteral("ftp://u:p@ss@host/file"), QStringLiteral("ftp://u:<hidden>@host/file"),
         {QStringLiteral("p@ss")}},
        // No password: nothing to hide.
        {QStringLiteral("https://releases.example.com/a@b"), QStringLiteral("https://releases.example.com/a@b"), {}},
        {QStringLiteral("https://operator@releases.example.com/"), QStringLiteral("https://operator@releases.example.com/"),
         {}},
        {QStringLiteral("https://host:8443/path?mail=a@b.c"), QStringLiteral("https://host:8443/path?mail=a@b.c"), {}},
        {QStringLiteral("mail me: ops:team@example.com"), QStringLiteral("mail me: ops:team@example.com"), {}},
        {QStringLiteral("https://u:<hidden>@host"), QStringLiteral("https://u:<hidden>@host"), {}},
        // IPv6 hosts.
        {QStringLiteral("http://[::1]:8080/x"), QStringLiteral("http://[::1]:8080/x"), {}},
        {QStringLiteral("http://admin:Fir-2291@[fe80::1%25eth0]:8080/x"),
         QStringLiteral("http://admin:<hidden>@[fe80::1%25eth0]:8080/x"), {QStringLiteral("Fir-2291")}},
        // An empty user name, a password alone.
        {QStringLiteral("redis://:Oak-3303@cache:6379"), QStringLiteral("redis://:<hidden>@cache:6379"),
         {QStringLiteral("Oak-3303")}},
        // Several URLs in one text, quoted as a command line and JSON write them.
        {QStringLiteral("--value \"https://a:Ash-11@h1/x\" then {\"url\":\"wss://b:Elm-22@h2\"}, ftp://c@h3"),
         QStringLiteral("--value \"https://a:<hidden>@h1/x\" then {\"url\":\"wss://b:<hidden>@h2\"}, ftp://c@h3"),
         {QStringLiteral("Ash-11"), QStringLiteral("Elm-22")}},
        {QStringLiteral("{\"url\":\"https:\\/\\/u:Yew-77@h\\/x\"}"), QStringLiteral("{\"url\":\"https:\\/\\/u:<hidden>@h\\/x\"}"),
         {QStringLiteral("Yew-77")}},
        // A URL percent-encoded inside another one, once or twice.
        {QStringLiteral("https://sso/login?next=https%3A%2F%2Fu%3APine-5%2540x%40h%2Fp&lang=vi"),
         QStringLiteral("https://sso/login?next=https%3A%2F%2Fu%3A<hidden>%40h%2Fp&lang=vi"),
         {QStringLiteral("Pine-5%2540x"), QStringLiteral("Pine-5@x")}},
        {QStringLiteral("x=https%253a%252f%252fu%253aTeak-9%2540h"), QStringLiteral("x=https%253a%252f%252fu%253a<hidden>%2540h"),
         {QStringLiteral("Teak-9")}},
        {QStringLiteral("https%3A%2F%2Fhost%3A8443%2Fp"), QStringLiteral("https%3A%2F%2Fhost%3A8443%2Fp"), {}},
        {QString(), QString(), {}},
    };
    for (const Case &testCase : cases) {
        QStringList passwords;
        EXPECT_EQ(maskUrlUserInfo(testCase.text, passwords), testCase.shown) << testCase.text.toStdString();
        EXPECT_EQ(passwords, testCase.passwords) << testCase.text.toStdString();
        EXPECT_EQ(maskUrlUserInfo(testCase.text), testCase.shown) << testCase.text.toStdString();
        // Masking twice changes nothing more.
        EXPECT_EQ(maskUrlUserInfo(testCase.shown), testCase.shown) << testCase.text.toStdString();
    }
}

} // namespace

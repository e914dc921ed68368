/*
 * Defines every state the application state holder can publish as small value types joined in one
 * std::variant. Two macros stamp out the plain states, which hold nothing, and the message states,
 * which hold a text; each type also gets a toString naming the type and its field. TamsoInitial is
 * the variant's first alternative, so a default-constructed TamsoState holds TamsoInitial.
 */
#pragma once

#include "home/logic/ShowLoading.h"

#include <QString>

#include <variant>

// The states of the application state holder. Two states of the same kind are
// equal, whatever message they carry; only TamsoCoreServiceUpdated also
// compares its version.

#define TAMSO_PLAIN_STATE(Name)                                                                                        \
    struct Name                                                                                                        \
    {                                                                                                                  \
        QString toString() const { return QStringLiteral(#Name "()"); }                                                \
        friend bool operator==(const Name &, const Name &) = default;                                                  \
    };

// The equality ignores the message: LoginFailed{"a"} == LoginFailed{"b"} is true, while toString
// still shows it, as "LoginFailed(message: a)".
#define TAMSO_MESSAGE_STATE(Name)                                                                                      \
    struct Name                                                                                                        \
    {                                                                                                                  \
        QString message;                                                                                               \
        QString toString() const { return QStringLiteral(#Name "(message: ") + message + QLatin1Char(')'); }           \
        friend bool operator==(const Name &, const Name &) { return true; }                                            \
    };

// Each line expands to one struct; a plain state's toString is its name followed by "()", for
// example "LoginSuccess()".
TAMSO_PLAIN_STATE(TamsoInitial)
TAMSO_PLAIN_STATE(LoginSuccess)
TAMSO_MESSAGE_STATE(LoginFailed)
TAMSO_PLAIN_STATE(LogoutSuccess)
TAMSO_MESSAGE_STATE(CheckUpdateComplete)
TAMSO_PLAIN_STATE(CheckUpdateAllLatest)
TAMSO_MESSAGE_STATE(TamsoError)
TAMSO_PLAIN_STATE(UninstallCliFailed)
TAMSO_PLAIN_STATE(UninstallCliServiceDone)

#undef TAMSO_PLAIN_STATE
#undef TAMSO_MESSAGE_STATE

struct TamsoCoreServiceUpdated
{
    QString version;
    QString toString() const
    {
        return QStringLiteral("TamsoCoreServiceUpdated(version: ") + version + QLatin1Char(')');
    }
    // Defaulted, so two of these are equal only when their versions match, unlike the message
    // states.
    friend bool operator==(const TamsoCoreServiceUpdated &, const TamsoCoreServiceUpdated &) = default;
};

using TamsoState = std::variant<TamsoInitial, ShowLoading, LoginSuccess, LoginFailed, LogoutSuccess,
                                CheckUpdateComplete, CheckUpdateAllLatest, TamsoCoreServiceUpdated, TamsoError,
                                UninstallCliFailed, UninstallCliServiceDone>;

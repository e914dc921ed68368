#pragma once

#include <QString>

// Why a connection attempt failed or an open connection ended. `text` is
// shown to the operator and written to the operation log: it names the
// broker's host at most, never a user name or password.
struct MqttFailure
{
    enum class Kind {
        NotAuthorised, // the broker refused the user name or password
        Refused,       // the broker refused for another reason
        Tls,           // the TLS handshake failed (untrusted certificate, ...)
        Unreachable,   // no connection could be made
        Lost,          // an accepted connection ended
        Setup,         // the options cannot work (an unreadable CA file); no retry
    };

    Kind kind = Kind::Unreachable;
    QString text;

    friend bool operator==(const MqttFailure &, const MqttFailure &) = default;
};

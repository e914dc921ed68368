#pragma once

#include "common/AppException.h"

#include <QString>
#include <QStringList>

// The validated content of the tool's public.toml.
struct PublicTomlServiceConfig
{
    int postgresPort = 0;
    int mosquittoPort = 0;
    int corePort = 0;
    int mqttPort = 0;
    int mqttMaskPort = 0;
    QString dnsHost;

    friend bool operator==(const PublicTomlServiceConfig &, const PublicTomlServiceConfig &) = default;
};

// public.toml cannot be used: `fields` names what is missing or wrong, in the
// order of the checks.
class PublicTomlIllDefinedException : public AppException
{
public:
    explicit PublicTomlIllDefinedException(QStringList fields);

    const QStringList &fields() const { return m_fields; }
    QString userMessage() const;
    QString text() const override { return userMessage(); }

private:
    QStringList m_fields;
};

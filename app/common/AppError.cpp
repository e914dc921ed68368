/*
 * Turns an AppError into JSON and text, and hashes it consistently with its defaulted equality.
 */
#include "common/AppError.h"

#include <QHash>

nlohmann::ordered_json AppError::toJson() const
{
    nlohmann::ordered_json json;
    json["code"] = code;
    // Absent details become an empty JSON array, so the key is always present.
    json["details"] = details.value_or(nlohmann::ordered_json::array());
    json["message"] = message.toStdString();
    return json;
}

QString AppError::toString() const
{
    return QStringLiteral("Error code: %1 || Message: %2").arg(QString::number(code), message);
}

size_t qHash(const AppError &error, size_t seed)
{
    // Details are hashed through their JSON dump; absent details hash like an empty string.
    const QString details = error.details ? QString::fromStdString(error.details->dump()) : QString();
    return qHashMulti(seed, error.code, details, error.message);
}

/*
 * Builds the KepwareFormatError values: each factory returns an error whose text() is one fixed
 * sentence, and the constructor keeps any other message as given.
 */
#include "home/data/kepware/KepwareFormatError.h"

KepwareFormatError::KepwareFormatError(QString message)
    : m_message(std::move(message))
{}

KepwareFormatError KepwareFormatError::notAProject()
{
    return KepwareFormatError(QStringLiteral("Not a Kepware project JSON file"));
}

KepwareFormatError KepwareFormatError::noChannels()
{
    return KepwareFormatError(QStringLiteral("Kepware project has no channels"));
}

KepwareFormatError KepwareFormatError::noMitsubishiChannel()
{
    return KepwareFormatError(QStringLiteral("Template has no Mitsubishi channel"));
}

KepwareFormatError KepwareFormatError::templateDevicesNotAList()
{
    return KepwareFormatError(QStringLiteral("Template Mitsubishi channel has no device list"));
}

#pragma once

#include "common/AppException.h"

#include <QString>

// A Kepware project text or tree does not have the shape the project functions
// need. The text is what the Kepware devices screen shows behind its prefix.
class KepwareFormatError : public AppException
{
public:
    explicit KepwareFormatError(QString message);

    static KepwareFormatError notAProject();
    static KepwareFormatError noChannels();
    static KepwareFormatError noMitsubishiChannel();
    // The template's Mitsubishi channel holds something other than a list of devices.
    static KepwareFormatError templateDevicesNotAList();

    QString text() const override { return m_message; }

private:
    QString m_message;
};

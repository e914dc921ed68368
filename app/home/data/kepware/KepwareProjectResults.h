#pragma once

#include <QByteArray>

// What generating a project from the device list gives the screen.
struct KepwareExportResult
{
    QByteArray json;              // the generated project text, UTF-8
    int channelCount = 0;         // channels made from the device list; the set-time channel is not counted
    int deviceCount = 0;          // devices written into those channels
    bool includesSetTime = false; // the template's set-time channel was carried over
};

// What re-synchronising the device ports of an existing project gives the screen.
struct KepwarePortSyncResult
{
    QByteArray json; // the updated project text, UTF-8
    int updated = 0;
    int unchanged = 0;
    int unmatched = 0; // devices in the file that the device list does not know
};

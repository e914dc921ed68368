#pragma once

#include "bindings/AppBindings.h"
#include "common/PathStyle.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

// Where the program starts after the local sign-in, from what is installed,
// stored and running:
//
// | valid folder | ports stored | database and broker run | core status | first screen   |
// | no           | any          | any                     | any         | /setting       |
// | yes          | no           | no                      | any         | /installation_prepare |
// | yes          | no           | yes                     | any         | /dns_port (ports seeded from public.toml) |
// | yes          | yes          | any                     | not running | /dns_port      |
// | yes          | yes          | any                     | running     | /home          |
//
// An unusable public.toml while seeding leads to "/setting" after the
// "Invalid configuration" dialog; any other failure to "/setting".
struct BootDecision
{
    QString route;
    // The public.toml message to show, titled "Invalid configuration",
    // before going to `route`.
    std::optional<QString> invalidConfigurationMessage;

    friend bool operator==(const BootDecision &, const BootDecision &) = default;
};

// Decides the first screen. On the way it points the CLI and core records at
// the valid installation folder and stores them, makes the bus services
// healthy, and seeds the stored ports when the services already run.
QCoro::Task<BootDecision> decideFirstScreen(AppBindings bindings, PathStyle pathStyle = nativePathStyle());

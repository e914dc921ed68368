/*
 * Holds one process-wide AppBindings copy; install() overwrites it, instance() returns it by
 * reference.
 */
#include "bindings/AppBindings.h"

namespace {
AppBindings installedBindings;
}

AppBindings &AppBindings::instance()
{
    return installedBindings;
}

void AppBindings::install(const AppBindings &bindings)
{
    installedBindings = bindings;
}

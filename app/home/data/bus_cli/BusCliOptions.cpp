/*
 * Provides one shared instance holding the default periods and an empty removal function.
 */
#include "home/data/bus_cli/BusCliOptions.h"

const BusCliOptions &BusCliOptions::defaults()
{
    // The function-local static is built once, on the first call, and every caller receives the
    // same object.
    static const BusCliOptions options;
    return options;
}

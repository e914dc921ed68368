#pragma once

#include "home/presentation/shell/ScreenContext.h"

class Router;

// The program's routes, each shown inside the root shell's content area:
// "/loading", "/setting", "/installation_prepare", "/service_ports",
// "/dns_port", "/home", "/login", "/kepware", "/fleet". Each screen gets a copy of
// `*context` as it is when the screen is built; the context outlives the router.
void registerRoutes(Router &router, const ScreenContext *context);

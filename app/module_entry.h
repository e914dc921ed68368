#pragma once

#include <QtGlobal>

class QMainWindow;

#if defined(TAMSO_APP_BUILDING_MODULE)
#define TAMSO_APP_EXPORT Q_DECL_EXPORT
#else
#define TAMSO_APP_EXPORT Q_DECL_IMPORT
#endif

// The one symbol the host resolves in the application module. The host calls
// it once, after creating its hidden window and before running the event
// loop; the module schedules its start-up on that loop and returns at once.
// A refused second instance ends the loop with exit code 0.
extern "C" TAMSO_APP_EXPORT void tamsoAppStart(QMainWindow *window);

// Name of the entry symbol, for the host's resolver.
inline constexpr const char *kTamsoAppStartSymbol = "tamsoAppStart";

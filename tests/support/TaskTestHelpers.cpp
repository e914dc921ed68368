// Keeps the support library non-empty; the helpers are header templates.
#include "support/TaskTestHelpers.h"

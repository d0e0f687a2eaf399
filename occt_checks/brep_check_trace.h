#pragma once

#include "occt_checks/occt_checks_export.h"

// Process-wide trace level of the shell checks: a negative phase resets it to
// 0, 0 reads it, a positive phase sets it. Returns the level.
VARNO_OCCT_CHECKS_EXPORT int BRepCheck_Trace(int phase);

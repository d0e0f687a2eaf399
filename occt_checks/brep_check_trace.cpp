/*
 * Keeps a trace level in a function-local static between calls.
 */
#include "occt_checks/brep_check_trace.h"

int BRepCheck_Trace(int phase)
{
    static int level = 0;
    if (phase < 0)
        level = 0;
    else if (phase > 0)
        level = phase;
    return level;
}

#pragma once

// The argument readers live with the records so that the MCP tools and the
// mesh operations share one copy.
#include "model/records/argument_readers.h"

#pragma once

// The connected geometry of a selected face, edge or vertex and the split of
// a separable selected piece are members of the selection manager.
#include "model/document/selection_manager.h"

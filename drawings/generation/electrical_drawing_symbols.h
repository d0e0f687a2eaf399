#pragma once

#include <QString>

namespace ruvo {

struct DrawingDocument;
struct DrawingSymbol;

// "RUVO_ELEC_" + the kind's name + "_NEW" or "_EXISTING"; an unknown kind
// leaves the kind's name empty.
QString electricalBlockName(const DrawingSymbol& symbol);

// Replaces the drawing's electrical blocks and references with those of the
// view's placed symbols and then its model symbols that the view's plan
// shows, one block per name. Running it again changes nothing.
void addElectricalSymbols(DrawingDocument& drawing);

} // namespace ruvo

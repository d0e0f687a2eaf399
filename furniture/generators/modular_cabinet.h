#pragma once

namespace ruvo {

struct QuickBoardContext;

// The modular kind: a row of independent lower and upper carcasses on an
// optional plinth platform inside an optional trim frame. Fills the context's
// result below its root group; throws the layout's user message.
void buildModularCabinet(QuickBoardContext& context);

} // namespace ruvo

#pragma once

#include "furniture/generators/box_cabinet_layout.h"

#include <QString>

namespace ruvo {

// Reads a short written request in fixed phrases (Cantonese, Chinese or
// English, one instruction per comma) into a cabinet layout. Throws
// std::runtime_error with the bilingual message; never returns a partial
// layout. Shelf, door and thickness values pass through for the builder to
// judge; only the bay count is bounded here.
BoxCabinetLayout parseLayoutRequest(const QString& text);

// The value of one captured count word: ASCII digits, 零 to 九, 兩/两, 十 to 十二.
int parseCountWord(const QString& word);

} // namespace ruvo

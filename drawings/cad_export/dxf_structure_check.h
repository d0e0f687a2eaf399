#pragma once

#include <QByteArray>

namespace ruvo {

// Proves that DXF bytes are a complete database that CAD programs open without
// repair: sections, symbol tables, standard linetypes, default objects,
// unique handles with owners, a handle seed above them, no dangling pointers
// and a final EOF. Throws the first fault ("DXF structure: ..."); reads its
// own tags, independently of the read-back reader.
void checkDxfStructure(const QByteArray& bytes);

} // namespace ruvo

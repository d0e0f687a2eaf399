/*
 * Turns a drawing's electrical symbols into CAD blocks and inserts that refer to them by name.
 * Whatever carries the common name prefix is removed first and then rebuilt from the symbols,
 * which is why a repeated run does not pile up copies. Symbols of the same kind and state share
 * one block, while position, size and rotation sit on each insert.
 */
#include "drawings/generation/electrical_drawing_symbols.h"

#include "import/electrical/electrical_symbols.h"
#include "model/records/drawing_document.h"

#include <QSet>

#include <algorithm>

namespace ruvo {
namespace {

const QString prefix = QStringLiteral("RUVO_ELEC_");

// Indexed by the symbol's kind, so the order must follow the numeric values of the kinds.
const char* const kindNames[] = {
    "SINGLE_SOCKET", "DOUBLE_SOCKET", "SINGLE_SWITCH", "DOUBLE_SWITCH", "TRIPLE_SWITCH", "DATA", "TV",
    "FLOOR_SOCKET", "SOCKET_USB", "SWITCHED_SOCKET", "SHAVER_SOCKET", "DOUBLE_SOCKET_USB", "SOCKET_20A",
    "TRUNKING", "TELEPHONE", "SPEAKER", "SECURITY", "INTERCOM", "TWO_WAY_SWITCH", "DOUBLE_TWO_WAY_SWITCH",
    "TRIPLE_TWO_WAY_SWITCH", "CEILING_LIGHT", "WALL_LIGHT", "LED_STRIP", "EXHAUST_FAN", "DOORBELL",
};

} // namespace

QString electricalBlockName(const DrawingSymbol& symbol)
{
    // As unsigned, a negative kind becomes a huge number and fails the range check below. Kind 1,
    // not existing, gives "RUVO_ELEC_DOUBLE_SOCKET_NEW".
    const unsigned kind = unsigned(symbol.kind);
    const QString name = kind < std::size(kindNames) ? QString::fromLatin1(kindNames[kind]) : QString();
    return prefix + name + (symbol.existing ? QStringLiteral("_EXISTING") : QStringLiteral("_NEW"));
}

void addElectricalSymbols(DrawingDocument& drawing)
{
    std::erase_if(drawing.blocks, [](const DrawingBlock& b) { return b.name.startsWith(prefix); });
    std::erase_if(drawing.inserts, [](const DrawingInsert& i) { return i.blockName.startsWith(prefix); });

    const DrawingView& view = drawing.view;
    // The view's symbol scale applies to top views only; a symbol of size 2 at scale 1.5 is
    // inserted at 3 there and at 2 elsewhere.
    const double factor = view.type == DrawingTop ? view.electricalSymbolScale : 1.0;
    QSet<QString> made;
    auto place = [&](const DrawingSymbol& symbol) {
        if (!symbolInPlan(view.electricalPlan, symbol.kind))
            return;
        const QString name = electricalBlockName(symbol);
        // The block is made on the first symbol that needs it, and later ones only add an insert.
        if (!made.contains(name)) {
            made.insert(name);
            drawing.blocks.push_back(electricalSymbolBlock(name, ElectricalKind(symbol.kind), symbol.existing));
        }
        DrawingInsert insert;
        insert.blockName = name;
        insert.source = symbol.id;
        insert.layer = symbol.existing ? QStringLiteral("ELECTRICAL_EXISTING") : QStringLiteral("ELECTRICAL_NEW");
        insert.position = {symbol.x, symbol.y};
        insert.scale = symbol.size * factor;
        insert.rotation = symbol.rotation;
        drawing.inserts.push_back(insert);
    };
    for (const DrawingSymbol& symbol : view.symbols)
        place(symbol);
    for (const DrawingSymbol& symbol : drawing.modelSymbols)
        place(symbol);
}

} // namespace ruvo

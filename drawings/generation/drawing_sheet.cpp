/*
 * Lays out several drawings on one sheet. The CAD extent of each view is measured first, cells are
 * then placed row by row downwards from y = 0, and the whole layout is lifted so that it ends at y
 * = 0. Only after that is the content copied, moved by its placement's offset and renamed with its
 * view's prefix. Placements are stored in view order, and the copying step relies on that to pair
 * view k with placement k. The input views stay unmoved in the result beside the combined drawing.
 */
#include "drawings/generation/drawing_sheet.h"

#include "drawings/cad_export/cad_conversion.h"
#include "model/records/entity.h"

#include <QCryptographicHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace ruvo {
namespace {

// A box in drawing coordinates, y up.
struct Extent {
    // The inverted infinite box makes the first included point set all four sides, so no separate
    // empty flag is needed.
    double left = INFINITY;
    double bottom = INFINITY;
    double right = -INFINITY;
    double top = -INFINITY;

    void include(const QPointF& p)
    {
        left = std::min(left, p.x());
        bottom = std::min(bottom, p.y());
        right = std::max(right, p.x());
        top = std::max(top, p.y());
    }
    double width() const { return right - left; }
    double height() const { return top - bottom; }
};

// Measures the space a drawing needs, including text that the CAD bounds may not cover. Text
// widths are estimated from the character count, as no font is consulted here.
Extent drawingExtent(const DrawingDocument& drawing, double sheetScale)
{
    const CadModel model = buildCadModel(drawing);
    model.validate();
    Extent e;
    const QRectF& b = model.drawingBounds;
    // Two opposite corners are enough, whichever of them is the lower one, because include() sorts
    // out minimum and maximum.
    e.include({b.left(), b.top()});
    e.include({b.left() + b.width(), b.top() + b.height()});
    for (const DrawingDimension& d : drawing.dimensions) {
        for (const QLineF& stroke : d.strokes()) {
            e.include(stroke.p1());
            e.include(stroke.p2());
        }
        const double h = d.textHeight;
        const double m = d.label().size();
        const QPointF p = d.textPosition();
        double a = 0.0;
        // Diameter, radius and angle labels are measured as horizontal text. The other kinds use
        // their own rotation when it is finite, otherwise 0 or 90 degrees.
        if (d.kind != DimensionDiameter && d.kind != DimensionRadius && d.kind != DimensionAngle)
            a = std::isfinite(d.rotation) ? d.rotation : (d.horizontal ? 0.0 : 90.0);
        a *= std::numbers::pi / 180.0;
        const QPointF along(std::cos(a), std::sin(a));
        const QPointF across(-std::sin(a), std::cos(a));
        // The label box runs from one text height before the position to m + 1 heights after it,
        // and 1.5 heights to either side. With h = 2.5 and 4 characters that is -2.5 to 12.5 along
        // the text and 3.75 each way across it.
        for (const double s : {1.5 * h, -1.5 * h}) {
            e.include(p - h * along + s * across);
            e.include(p + (m + 1) * h * along + s * across);
        }
    }
    // Notes are measured at the sheet's scale, not the view's own, since they end up in the
    // sheet's view. At scale 50 a character counts as 35 units.
    const double l = 0.7 * sheetScale;
    for (const DrawingNote& note : drawing.view.notes) {
        const double m = note.text.size();
        for (const double s : {1.5 * l, -1.5 * l}) {
            e.include({note.x - l, note.y + s});
            e.include({note.x + (m + 1) * l, note.y + s});
        }
    }
    e.left -= 20;
    e.bottom -= 20;
    e.right += 20;
    e.top += 20;
    return e;
}

void movePoints(std::vector<QPointF>& points, const QPointF& offset)
{
    for (QPointF& p : points)
        p += offset;
}

} // namespace

DrawingSheet combineDrawings(const std::vector<DrawingDocument>& views, unsigned columns)
{
    if (views.empty())
        throw std::runtime_error("DWG 匯出失敗：沒有成功輸出任何可見 CAD 幾何，請檢查模型及投影設定。");
    if (columns < 1 || columns > 8)
        throw std::runtime_error("Invalid sheet column count");

    DrawingSheet sheet;
    sheet.views = views;
    const DrawingView& first = views.front().view;
    DrawingView& sheetView = sheet.drawing.view;
    // The first view supplies the scale and the remaining settings. Everything that belongs to
    // that one view is cleared below, so its notes are not added twice when the views are copied.
    sheetView = first;
    sheetView.id = newId();
    sheetView.name = QStringLiteral("Furniture Drawing Set / 傢俬整套工程圖");
    sheetView.type = DrawingTop;
    sheetView.frameGroupId.clear();
    sheetView.dimensions = false;
    sheetView.include3DDimensions = false;
    sheetView.notes.clear();
    sheetView.symbols.clear();
    sheetView.dimensionEdits.clear();
    sheetView.autoDimensions.clear();
    sheetView.sources.clear();

    const double sheetScale = first.scale;
    double band = 80.0;
    double gap = 150.0;
    std::vector<Extent> extents;
    QByteArray signatures;
    QSet<QString> sourceIds;
    int sourceSum = 0;
    for (const DrawingDocument& drawing : views) {
        if (drawing.view.sourceProjectId != first.sourceProjectId)
            throw std::runtime_error("Cannot combine drawings from different projects");
        extents.push_back(drawingExtent(drawing, sheetScale));
        // The caption band and the gap follow the largest view scale, with fixed minimums. At
        // scale 50 the band is 200 and the gap 400; at scale 10 the minimums 80 and 150 apply.
        band = std::max(band, 4.0 * drawing.view.scale);
        gap = std::max(gap, 8.0 * drawing.view.scale);
        signatures += drawing.sourceSignature;
        for (const QString& id : drawing.sourceIds)
            sourceIds.insert(id);
        sourceSum += drawing.sourceCount;
        for (const QString& source : drawing.view.sources)
            if (!sheetView.sources.contains(source))
                sheetView.sources.append(source);
    }

    double rowTop = 0.0;
    // A row takes consecutive views of the same frame group until it is full. With three columns,
    // groups A A A A B give the rows AAA, A and B.
    for (std::size_t k = 0; k < views.size();) {
        std::size_t end = k + 1;
        while (end < views.size() && end - k < columns && views[end].view.frameGroupId == views[k].view.frameGroupId)
            ++end;
        double rowHeight = 0.0;
        for (std::size_t i = k; i < end; ++i)
            rowHeight = std::max(rowHeight, extents[i].height() + band);
        double x = 0.0;
        for (std::size_t i = k; i < end; ++i) {
            const DrawingView& v = views[i].view;
            // The cell must also hold its caption: the name plus six characters, which covers the
            // number and the two spaces before it.
            const double width = std::max({extents[i].width(), 500.0, (v.name.size() + 6) * 0.7 * sheetScale});
            // The offset puts the extent's left edge at the cell's left edge and its bottom one
            // band above the cell's bottom, leaving the band free for the caption.
            sheet.placements.push_back({v.id, v.name, v.frameGroupId, QRectF(x, rowTop - rowHeight, width, rowHeight),
                                        QPointF(x - extents[i].left, rowTop - rowHeight + band - extents[i].bottom)});
            x += width + gap;
        }
        rowTop -= rowHeight + gap;
        k = end;
    }
    // The lowest row ends at y = 0.
    const double lift = -rowTop - gap;
    // Cell and offset must move together. With rows 500 and 300 high and a gap of 150, rowTop ends
    // at -1100, so the lift is 950 and the lower row's bottom moves from -950 to 0.
    for (SheetPlacement& placement : sheet.placements) {
        placement.cell.translate(0.0, lift);
        placement.offset += QPointF(0.0, lift);
    }

    DrawingDocument& out = sheet.drawing;
    for (std::size_t k = 0; k < views.size(); ++k) {
        const DrawingDocument& drawing = views[k];
        const SheetPlacement& placement = sheet.placements[k];
        const QPointF o = placement.offset;
        const QString prefix = QStringLiteral("V%1_").arg(k + 1, 3, 10, QLatin1Char('0'));
        for (DrawingCurve c : drawing.curves) {
            c.start += o;
            c.end += o;
            c.center += o;
            movePoints(c.points, o);
            c.layer = prefix + c.layer;
            out.curves.push_back(std::move(c));
        }
        for (DrawingHatch h : drawing.hatches) {
            for (std::vector<QPointF>& loop : h.boundaries)
                movePoints(loop, o);
            h.layer = prefix + h.layer;
            out.hatches.push_back(std::move(h));
        }
        // Block geometry is not moved, because the offset goes to the inserts that place it. Block
        // and insert get the same prefix, which keeps the reference intact.
        for (DrawingBlock b : drawing.blocks) {
            b.name = prefix + b.name;
            out.blocks.push_back(std::move(b));
        }
        for (DrawingInsert i : drawing.inserts) {
            i.position += o;
            i.blockName = prefix + i.blockName;
            i.layer = prefix + i.layer;
            out.inserts.push_back(std::move(i));
        }
        for (DrawingDimension d : drawing.dimensions) {
            d.p1 += o;
            d.p2 += o;
            d.p3 += o;
            d.arcPoint += o;
            d.source = prefix + dimensionKey(d);
            out.dimensions.push_back(std::move(d));
        }
        for (DrawingNote n : drawing.view.notes) {
            n.x += o.x();
            n.y += o.y();
            n.id = prefix + n.id;
            sheetView.notes.push_back(std::move(n));
        }
        const QPointF caption = placement.cell.topLeft() + QPointF(0.0, 0.35 * band); // the cell's lower-left corner
        sheetView.notes.push_back(
            {prefix + QStringLiteral("TITLE"),
             QStringLiteral("%1  %2").arg(k + 1, 2, 10, QLatin1Char('0')).arg(drawing.view.name), QString(),
             caption.x(), caption.y()});
        out.conversionErrors += drawing.conversionErrors;
        out.warnings += drawing.warnings;
    }

    // A set has no fixed iteration order, so the ids are sorted to give the same list on each run.
    QList<QString> ids(sourceIds.cbegin(), sourceIds.cend());
    std::sort(ids.begin(), ids.end());
    out.sourceIds = ids;
    // A source seen in several views counts once. The plain sum of counts serves only when no view
    // lists ids.
    out.sourceCount = sourceIds.isEmpty() ? sourceSum : int(sourceIds.size());
    // The signatures are joined in view order, so reordering the views changes the sheet's
    // signature.
    out.sourceSignature = QCryptographicHash::hash(signatures, QCryptographicHash::Sha256);
    out.warnings.removeDuplicates();
    sheetView.validate();
    buildCadModel(out).validate();
    return sheet;
}

} // namespace ruvo

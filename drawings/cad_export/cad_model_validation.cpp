// Whether a CAD model may be exported, and whether a written file says what
// was meant.
#include "drawings/cad_export/cad_model.h"

#include "drawings/cad_export/cad_error.h"

#include <algorithm>
#include <cmath>

namespace ruvo {
namespace {

// In drawing units, millimetres; used both for fitting the opening view and for matching the
// bounds.
constexpr double boundsTolerance = 0.02;
constexpr double valueTolerance = 0.001;

// Takes copies so that both lists can be sorted, which makes the order of dimensions in the file
// irrelevant. Expected {10, 20} matches {20.0004, 10}, but {50, 50} against {50} is reported as
// lost.
void compareValues(std::vector<double> expected, std::vector<double> actual, const char* lost, const char* mismatch)
{
    std::sort(expected.begin(), expected.end());
    std::sort(actual.begin(), actual.end());
    if (expected.size() != actual.size())
        throwRuntimeError(QString::fromUtf8(lost));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Written as a negated comparison so that a NaN difference fails too.
        if (!(std::fabs(expected[i] - actual[i]) <= valueTolerance))
            throwRuntimeError(QString::fromUtf8(mismatch));
    }
}

} // namespace

void CadModel::validate() const
{
    // Checked first, so a drawing without visible geometry gets this message even when conversion
    // errors were also recorded.
    if (!boundsValid || visibleGeometryCount == 0)
        throwRuntimeError(QStringLiteral("DWG 匯出失敗：沒有成功輸出任何可見 CAD 幾何，請檢查模型及投影設定。"));
    if (units != 4)
        throwRuntimeError(QStringLiteral("CAD units must be millimetres"));
    if (!conversionErrors.isEmpty())
        throwRuntimeError(conversionErrors.join(QStringLiteral("; ")));
    if (!unsupportedGeometry.isEmpty())
        throwRuntimeError(QStringLiteral("Unsupported CAD entities: ") + unsupportedGeometry.join(QStringLiteral(", ")));
    if (paperSpaceCount != 0)
        throwRuntimeError(QStringLiteral("Unexpected Paper Space content"));
}

void CadModel::compareReadBack(const CadModel& readBack) const
{
    // Both sides must be valid before anything is compared, since the bounds mean nothing until a
    // point has been included.
    validate();
    readBack.validate();

    const CadOpeningView& view = readBack.openingView;
    if (!view.present || !(view.height > 0.0) || !(view.aspect > 0.0))
        throwRuntimeError(QStringLiteral("CAD opening viewport is missing/invalid"));
    // Edge by edge and inclusive: the bounds of a drawing that is one straight
    // horizontal or vertical line have no area and must still fit.
    const double halfWidth = 0.5 * view.aspect * view.height + boundsTolerance;
    // The aspect is width over height: height 100 and aspect 1.5 allow 50.02 above and below the
    // centre and 75.02 to either side.
    const double halfHeight = 0.5 * view.height + boundsTolerance;
    const QRectF& b = readBack.drawingBounds;
    if (!(b.left() >= view.center.x() - halfWidth && b.left() + b.width() <= view.center.x() + halfWidth
          && b.top() >= view.center.y() - halfHeight && b.top() + b.height() <= view.center.y() + halfHeight))
        throwRuntimeError(QStringLiteral("CAD geometry lies outside the opening viewport"));

    if (exportedEntityCount != readBack.exportedEntityCount || visibleGeometryCount != readBack.visibleGeometryCount)
        throwRuntimeError(QStringLiteral("CAD read-back entity count mismatch"));

    const QRectF& e = drawingBounds;
    const double edges[4][2] = {{e.left(), b.left()},
                                {e.left() + e.width(), b.left() + b.width()},
                                {e.top(), b.top()},
                                {e.top() + e.height(), b.top() + b.height()}};
    // Edges are compared rather than sizes, so a drawing that was shifted but kept its size is
    // caught as well. A left edge off by 0.015 passes, one off by 0.03 fails.
    for (const auto& edge : edges) {
        if (!(std::fabs(edge[0] - edge[1]) <= boundsTolerance))
            throwRuntimeError(QStringLiteral("CAD read-back geometry bounds mismatch"));
    }

    // Exact in both directions: an extra entity type in the file fails just as a missing one does.
    if (entityTypes != readBack.entityTypes)
        throwRuntimeError(QStringLiteral("CAD read-back entity types mismatch"));

    // One direction only: layers that exist just in the file are accepted, while an expected layer
    // that is absent counts as hidden.
    for (auto it = layerVisibility.cbegin(); it != layerVisibility.cend(); ++it) {
        if (!readBack.layerVisibility.value(it.key(), false))
            throwRuntimeError(QStringLiteral("CAD read-back missing/hidden layer: ") + it.key());
    }

    // Equal entity counts do not show that the dimensions still measure the same, so the values
    // are matched separately, lengths first and then angles.
    compareValues(dimensionMeasurements, readBack.dimensionMeasurements, "CAD dimensions lost",
                  "CAD read-back dimension mismatch");
    compareValues(dimensionAngles, readBack.dimensionAngles, "CAD angular dimensions lost",
                  "CAD angular measurement mismatch");
}

} // namespace ruvo

/*
 * Builds a wall as a group of plain boxes that leave its openings free, without cutting any solid.
 * The edges of the openings split the length into columns, and each column is filled from the
 * floor up with boxes between the openings that cross it. Input values are checked before the
 * group is added, so a bad number, name or colour leaves the draft as it was.
 */
#include "ai/photo_draft/photo_draft_result.h"
#include "ai/photo_draft/plan_schema.h"
#include "mesh/subd/profile_loft.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace ruvo {
namespace {

constexpr double planReach = 100'000.0;
// Columns narrower and gaps lower than this get no box, which also drops the zero-width columns
// made by repeated edges.
constexpr double minimumStep = 0.01;

[[noreturn]] void refuse(const char* message)
{
    throw std::runtime_error(message);
}

double wallNumber(const QJsonValue& value, double lowest, double highest)
{
    const double number = value.toDouble();
    if (!value.isDouble() || !std::isfinite(number) || number < lowest || number > highest)
        refuse("A generated size, coordinate or angle is outside the supported range.");
    return number;
}

// An opening in the wall's own plane: `from` and `to` run along the centreline from its start,
// `bottom` and `top` upwards from its base.
struct OpeningSpan {
    double from = 0.0;
    double to = 0.0;
    double bottom = 0.0;
    double top = 0.0;
};

} // namespace

void PhotoDraftResult::addWall(const QJsonObject& part, const QString& parentId)
{
    const Vec3 start = readPlanVector(part.value(QLatin1String("start")), -planReach, planReach);
    const Vec3 end = readPlanVector(part.value(QLatin1String("end")), -planReach, planReach);
    const double dx = end.x - start.x;
    const double dy = end.y - start.y;
    const double length = std::hypot(dx, dy);
    // The lower length limit also keeps the divisions below away from zero.
    if (!(std::abs(end.z - start.z) < 0.01) || !(length >= 1.0 && length <= 80'000.0))
        refuse("Wall endpoints must form a horizontal centreline.");
    const double ux = dx / length;
    const double uy = dy / length;
    const double thickness = wallNumber(part.value(QLatin1String("thickness")), 1.0, 10'000.0);
    const double height = wallNumber(part.value(QLatin1String("height")), 1.0, 80'000.0);
    const QJsonValue openingsValue = part.value(QLatin1String("openings"));
    // An empty list is a solid wall, but a missing one is refused; toArray alone could not tell
    // them apart.
    if (!openingsValue.isArray() || openingsValue.toArray().size() > 8)
        refuse("A wall must specify a list of up to eight openings.");

    std::vector<OpeningSpan> openings;
    std::vector<double> breaks{0.0, length};
    for (const QJsonValue& value : openingsValue.toArray()) {
        const QJsonObject opening = value.toObject();
        if (!planFieldsKnown(opening, QStringLiteral("#opening")))
            refuse("Invalid generated plan structure.");
        const double offset = wallNumber(opening.value(QLatin1String("offset")), 0.0, length);
        const double width = wallNumber(opening.value(QLatin1String("width")), 1.0, length);
        const double sill = wallNumber(opening.value(QLatin1String("sill")), 0.0, height);
        const double rise = wallNumber(opening.value(QLatin1String("height")), 1.0, height);
        if (sill + rise > height + 0.01 || offset + width > length + 0.01)
            refuse("A door or window extends beyond its wall.");
        // The check above lets an opening overshoot by up to 0.01, and the clamping here takes
        // that back: on a wall of 4000, offset 3000 with width 1000.005 ends at 4000.
        OpeningSpan span{offset, std::min(offset + width, length), sill, std::min(sill + rise, height)};
        openings.push_back(span);
        breaks.push_back(span.from);
        breaks.push_back(span.to);
    }
    const QString name = planName(part.value(QLatin1String("name")));
    const QString colour = part.value(QLatin1String("color")).toString();
    if (name.isEmpty() || !isPlanColour(colour))
        refuse("A wall needs a name and an RGB colour.");
    std::sort(breaks.begin(), breaks.end());

    const QString wallGroup = addDraftGroup(*this, name, parentId);
    const double angle = std::atan2(uy, ux) * 180.0 / std::numbers::pi;
    int pieces = 0;
    for (std::size_t i = 0; i + 1 < breaks.size(); ++i) {
        const double a = breaks[i];
        const double b = breaks[i + 1];
        if (b - a < minimumStep)
            continue;
        // Each opening edge is also a break, so an opening spans a column completely or not at
        // all, and testing the middle decides it without comparing equal edges.
        const double middle = (a + b) / 2.0;
        std::vector<OpeningSpan> covering;
        for (const OpeningSpan& span : openings)
            if (span.from < middle && middle < span.to)
                covering.push_back(span);
        std::stable_sort(covering.begin(), covering.end(),
                         [](const OpeningSpan& l, const OpeningSpan& r) { return l.bottom < r.bottom; });
        // A closing span of no height at the wall's top makes the loop add the box above the last
        // opening, or a full-height box where there is none. It must come after the sort to stay
        // last. A 4000 x 2500 wall with a door at offset 1000, 900 wide and 2100 high gives three
        // boxes: 1000 wide, 900 wide and 400 high at level 2100, then 2100 wide.
        covering.push_back(OpeningSpan{a, b, height, height});
        double level = 0.0;
        for (const OpeningSpan& span : covering) {
            if (span.bottom - level >= minimumStep) {
                Entity piece(EntityKind::Rectangle);
                piece.name = name + QLatin1Char(' ') + QString::number(++pieces);
                piece.parentId = wallGroup;
                piece.layer = QStringLiteral("MODEL");
                piece.color = QColor(colour);
                // Steps half the thickness to the right of the wall's direction, because the box
                // grows to the left from its corner. A wall along +x with thickness 200 starts at
                // y = -100 and reaches +100, centred on its line.
                piece.position = {start.x + a * ux + thickness / 2.0 * uy, start.y + a * uy - thickness / 2.0 * ux,
                                  start.z + level};
                piece.rotation = {0.0, 0.0, angle};
                piece.width = b - a;
                piece.depth = thickness;
                piece.height = span.bottom - level;
                entities.push_back(piece);
                checkDraftSize(*this);
            }
            // Overlapping openings need the maximum: after one from 500 to 1500, another from 1000
            // to 1200 must not lower the level again.
            level = std::max(level, span.top);
        }
    }
    if (pieces == 0)
        refuse("The openings remove the entire wall.");
}

} // namespace ruvo

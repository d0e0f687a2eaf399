/*
 * Builds the floor and walls of a room as boxes under one group, either from a list of sides or
 * from a plan of wall runs. Both builders check the sizes, append the slab first and then add
 * walls through appendDraftBox. In a plan, the perimeter sides are first rewritten as ordinary
 * runs, so given and perimeter walls pass through the same bounds checks, opening cuts and object
 * limit in buildRun. Input that does not fit ends in an exception carrying a message.
 */
#include "ai/scene_draft/draft_rooms.h"

#include "ai/scene_draft/draft_entity.h"
#include "ai/scene_draft/json_short_text.h"
#include "ai/scene_draft/material_palette.h"
#include "model/records/entity.h"
#include "model/records/reply_numbers.h"

#include <QJsonArray>
#include <QLocale>
#include <QMap>
#include <QStringList>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace ruvo {

namespace {

// Slack in mm for comparing lengths, so that rounding in a sum such as offset plus width neither
// rejects a wall that just fits nor leaves a sliver of a box.
constexpr double kTolerance = 1e-7;
// Compared with the project's whole object list, so the slab and each run's group count as well as
// the wall pieces.
constexpr std::size_t kObjectLimit = 240;

const QStringList& sideWords()
{
    static const QStringList words{QStringLiteral("front"), QStringLiteral("rear"), QStringLiteral("left"),
                                   QStringLiteral("right")};
    return words;
}

// A missing finish, or one that is not text, becomes oak, but an unknown word still throws in the
// palette. Only the finish is passed on, so a colour in the command does not reach the floor.
DraftMaterial floorMaterial(SceneDraftResult& result, const QJsonObject& command)
{
    const QJsonValue finish = command.value(QStringLiteral("floorFinish"));
    return aiMaterialPalette(result.project,
                             QJsonObject{{QStringLiteral("finish"), finish.isString() ? finish : QJsonValue("oak")}});
}

// As QString::arg writes a double by default: the shortest text that reads back.
QString number(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// One pass over all arguments, so a run name holding "%2" stays as written.
[[noreturn]] void failRun(const QJsonObject& run, const Vec3& at, double length, double thickness, const Vec3& size)
{
    const QString message =
        QStringLiteral("Wall ‘%1’ (%2, %3), axis %4, length %5 and thickness %6 mm exceeds floor %7 × %8 mm or "
                       "has invalid dimensions.")
            .arg(jsonShortText(run.value(QStringLiteral("name")), 80), number(at.x), number(at.y),
                 run.value(QStringLiteral("axis")).toString(), number(length), number(thickness), number(size.x),
                 number(size.y));
    throw std::runtime_error(message.toStdString());
}

[[noreturn]] void failOpening(const QJsonObject& run, double length, double wallHeight, const WallOpening& opening)
{
    const QString message =
        QStringLiteral("Wall ‘%1’ length %2 and height %3 mm cannot contain opening with offset %4, width %5, "
                       "bottom %6 and top %7 mm.")
            .arg(jsonShortText(run.value(QStringLiteral("name")), 80), number(length), number(wallHeight),
                 number(opening.offset), number(opening.width), number(opening.bottom), number(opening.top));
    throw std::runtime_error(message.toStdString());
}

// Returns the openings sorted by offset, the order buildRun's sweep along the wall needs. An
// absent key gives an empty list; a key holding something other than an array, or more than eight
// entries, throws.
std::vector<WallOpening> readOpenings(const QJsonObject& run, double length, double wallHeight)
{
    const QJsonValue value = run.value(QStringLiteral("openings"));
    if (run.contains(QStringLiteral("openings")) && (!value.isArray() || value.toArray().size() > 8))
        throw std::runtime_error("牆段開口設定無效。 / Invalid wall opening list.");
    std::vector<WallOpening> openings;
    for (const QJsonValue& element : value.toArray()) {
        const QJsonObject o = element.toObject();
        // Asks for all four keys first, so a missing measure is reported as missing and not read
        // as a number.
        for (const char* key : {"offset", "width", "bottom", "top"})
            if (!o.contains(QLatin1String(key)))
                throw std::runtime_error("門窗洞口資料不完整。 / A wall opening is missing dimensions.");
        WallOpening opening;
        opening.offset = boundedNumber(o, QStringLiteral("offset"), 0.0, 0.0, 20000.0);
        opening.width = boundedNumber(o, QStringLiteral("width"), 0.0, 1.0, 20000.0);
        opening.bottom = boundedNumber(o, QStringLiteral("bottom"), 0.0, 0.0, 20000.0);
        opening.top = boundedNumber(o, QStringLiteral("top"), 0.0, 0.0, 20000.0);
        // In a run 3000 long, offset 2200 with width 800 ends at exactly 3000 and passes, while
        // width 900 ends at 3100 and throws. Overlap between openings is left to buildRun, which
        // sees them in order.
        if (opening.top <= opening.bottom + kTolerance || opening.offset + opening.width > length + kTolerance
            || opening.top > wallHeight + kTolerance)
            failOpening(run, length, wallHeight, opening);
        openings.push_back(opening);
    }
    std::stable_sort(openings.begin(), openings.end(),
                     [](const WallOpening& a, const WallOpening& b) { return a.offset < b.offset; });
    return openings;
}

// The run objects of the perimeter sides, after the given runs.
QJsonArray perimeterRuns(const QJsonArray& perimeter, const Vec3& size)
{
    // Collected in a pass of its own, because the length of a side wall depends on the front and
    // rear thickness, and those may come later in the list. The map also reveals a side given
    // twice.
    QMap<QString, double> thickness;
    for (const QJsonValue& element : perimeter) {
        const QJsonObject side = element.toObject();
        const QString word = side.value(QStringLiteral("side")).toString();
        if (!sideWords().contains(word) || thickness.contains(word))
            throw std::runtime_error("外牆方向不明或重複。 / Unknown or duplicate perimeter wall.");
        thickness.insert(word, boundedNumber(side, QStringLiteral("thickness"), 120.0, 25.0, 1000.0));
    }
    const double tf = thickness.value(QStringLiteral("front"), 0.0);
    const double tr = thickness.value(QStringLiteral("rear"), 0.0);
    QJsonArray runs;
    for (const QJsonValue& element : perimeter) {
        const QJsonObject side = element.toObject();
        const QString word = side.value(QStringLiteral("side")).toString();
        const double t = thickness.value(word);
        QJsonObject run{{QStringLiteral("name"), word}, {QStringLiteral("thickness"), t}};
        if (word == QLatin1String("front") || word == QLatin1String("rear")) {
            run.insert(QStringLiteral("axis"), QStringLiteral("x"));
            run.insert(QStringLiteral("at"), QJsonArray{0.0, word == QLatin1String("front") ? 0.0 : size.y - t});
            run.insert(QStringLiteral("length"), size.x);
        } else {
            run.insert(QStringLiteral("axis"), QStringLiteral("y"));
            // Side walls fit between front and rear, so corners are not filled twice. With size.y
            // 4000, front 200 and rear 100, the left wall starts at y 200 and is 3700 long. An
            // absent front or rear counts as 0.
            run.insert(QStringLiteral("at"), QJsonArray{word == QLatin1String("left") ? 0.0 : size.x - t, tf});
            run.insert(QStringLiteral("length"), size.y - tf - tr);
        }
        // Copied unchecked, since readOpenings checks them later as it does for a given run.
        if (side.contains(QStringLiteral("openings")))
            run.insert(QStringLiteral("openings"), side.value(QStringLiteral("openings")));
        runs.append(run);
    }
    return runs;
}

// Adds one group for the run and, under it, the boxes left once the openings are cut out. Since
// the boxes are axis-aligned, a run along Y is made by swapping the extents, not by turning the
// group.
void buildRun(SceneDraftResult& result, const QString& groupId, const QJsonObject& run, const Vec3& size,
              double slab, double wallHeight, const DraftMaterial& walls)
{
    const QString axis = run.value(QStringLiteral("axis")).toString();
    if (axis != QLatin1String("x") && axis != QLatin1String("y"))
        throw std::runtime_error("牆段方向必須為 X 或 Y。 / Wall runs must be parallel to X or Y.");
    const QJsonValue atValue = run.value(QStringLiteral("at"));
    if (!atValue.isArray() || atValue.toArray().size() != 2)
        throw std::runtime_error("牆段缺少平面座標。 / A wall run is missing its plan location.");
    const QJsonArray xy = atValue.toArray();
    const Vec3 at = jsonVec3(QJsonArray{xy.at(0), xy.at(1), 0.0}, 0.0, 20000.0);
    const double length = boundedNumber(run, QStringLiteral("length"), 0.0, 1.0, 20000.0);
    const double t = boundedNumber(run, QStringLiteral("thickness"), 0.0, 25.0, 1000.0);
    const bool alongX = axis == QLatin1String("x");
    const double extentX = alongX ? length : t;
    const double extentY = alongX ? t : length;
    // The start is read with a lower bound of 0, so only the far edges are compared with the
    // floor. The thickness counts across the run: along X it takes up Y, along Y it takes up X.
    if (!(length > 0.0) || !(t > 0.0) || at.x + extentX > size.x + kTolerance || at.y + extentY > size.y + kTolerance)
        failRun(run, at, length, t, size);

    Entity group(EntityKind::Group);
    group.name = jsonShortText(run.value(QStringLiteral("name")), 80);
    if (group.name.isEmpty())
        group.name = QStringLiteral("牆段");
    group.parentId = groupId;
    // Raised to the top of the slab, so the heights of openings and pieces below start from 0
    // there.
    group.position = Vec3{at.x, at.y, slab};
    result.project.objects.push_back(group);

    const std::vector<WallOpening> openings = readOpenings(run, length, wallHeight);
    // Makes one box from a stretch s0 to s1 along the run and a height range z0 to z1, at full
    // wall thickness. The axis is chosen here alone, so the sweep below works for both directions.
    auto piece = [&](const QString& name, double s0, double s1, double z0, double z1) {
        const Vec3 position = alongX ? Vec3{s0, 0.0, z0} : Vec3{0.0, s0, z0};
        const Vec3 extent = alongX ? Vec3{s1 - s0, t, z1 - z0} : Vec3{t, s1 - s0, z1 - z0};
        appendDraftBox(result, group.id, name, position, extent, walls);
    };
    // The cursor marks how far along the wall is already dealt with. For a wall 4000 long and 2600
    // high with a door at offset 1000, width 900, bottom 0 and top 2100, the pieces are 0 to 1000
    // at full height, 1000 to 1900 from 2100 up to 2600, and 1900 to 4000 at full height.
    double cursor = 0.0;
    for (const WallOpening& opening : openings) {
        // Works only on sorted openings. Two that merely touch are allowed and get no wall between
        // them.
        if (opening.offset < cursor - kTolerance)
            throw std::runtime_error("門窗洞口互相重疊。 / Wall openings overlap.");
        if (opening.offset - cursor > kTolerance)
            piece(QStringLiteral("牆身"), cursor, opening.offset, 0.0, wallHeight);
        cursor = opening.offset + opening.width;
        if (opening.bottom > kTolerance)
            piece(QStringLiteral("窗台下牆"), opening.offset, cursor, 0.0, opening.bottom);
        if (wallHeight - opening.top > kTolerance)
            piece(QStringLiteral("門窗上牆"), opening.offset, cursor, opening.top, wallHeight);
    }
    if (length - cursor > kTolerance)
        piece(QStringLiteral("牆身"), cursor, length, 0.0, wallHeight);
    // The group was the last object before the cutting, so if it is still last, no piece was made,
    // as when one opening covers the full length and height.
    if (result.project.objects.back().id == group.id)
        throw std::runtime_error("洞口移除了整段牆。 / An opening removed the whole wall run.");
    if (result.project.objects.size() > kObjectLimit)
        throw std::runtime_error("AI 建議嘅物件太多，請拆開幾部分生成。 / Split this design into smaller parts.");
}

} // namespace

void appendDraftBox(SceneDraftResult& result, const QString& parentId, const QString& name, const Vec3& position,
                    const Vec3& size, const DraftMaterial& material)
{
    result.project.objects.push_back(draftBox(EntityKind::Rectangle, name, parentId, position, 0.0, size, material));
}

void buildDraftRoomShell(SceneDraftResult& result, const QString& groupId, const QJsonObject& command,
                         const Vec3& size, const DraftMaterial& walls)
{
    const double a = boundedNumber(command, QStringLiteral("floorThickness"), 120.0, 5.0, 1000.0);
    const double b = boundedNumber(command, QStringLiteral("wallThickness"), 120.0, 25.0, 1000.0);
    const double w = size.x;
    const double d = size.y;
    // Room for two walls is required in both directions whichever sides are chosen, so each wall
    // box keeps a positive length.
    if (!(w > 2.0 * b + kTolerance) || !(d > 2.0 * b + kTolerance) || !(size.z > a + kTolerance))
        throw std::runtime_error("房間尺寸不足以容納地台同牆身。 / The room is too small for the floor and walls.");

    QStringList sides{QStringLiteral("rear"), QStringLiteral("left")};
    if (command.contains(QStringLiteral("walls"))) {
        const QJsonValue list = command.value(QStringLiteral("walls"));
        if (!list.isArray())
            throw std::runtime_error("牆身設定無效。 / Invalid wall list.");
        // A given list replaces the default rear and left walls. An empty one leaves just the
        // floor, and a repeated side is built once.
        sides.clear();
        for (const QJsonValue& element : list.toArray()) {
            const QString side = element.toString();
            if (!sideWords().contains(side))
                throw std::runtime_error("未知牆身位置。 / Unknown wall side.");
            if (!sides.contains(side))
                sides.append(side);
        }
    }
    appendDraftBox(result, groupId, QStringLiteral("地台"), Vec3{}, Vec3{w, d, a}, floorMaterial(result, command));

    // Only walls that are really built shorten the side walls. With the default sides, a depth of
    // 4000 and 120 walls, the left wall starts at y 0 and is 3880 long.
    const double tf = sides.contains(QStringLiteral("front")) ? b : 0.0;
    const double tr = sides.contains(QStringLiteral("rear")) ? b : 0.0;
    // The height in size includes the slab: 2520 with a 120 floor leaves walls of 2400.
    const double h = size.z - a;
    // Front and rear run the full width; the side walls fit between them.
    if (sides.contains(QStringLiteral("front")))
        appendDraftBox(result, groupId, QStringLiteral("前牆"), Vec3{0.0, 0.0, a}, Vec3{w, b, h}, walls);
    if (sides.contains(QStringLiteral("rear")))
        appendDraftBox(result, groupId, QStringLiteral("後牆"), Vec3{0.0, d - b, a}, Vec3{w, b, h}, walls);
    if (sides.contains(QStringLiteral("left")))
        appendDraftBox(result, groupId, QStringLiteral("左牆"), Vec3{0.0, tf, a}, Vec3{b, d - tf - tr, h}, walls);
    if (sides.contains(QStringLiteral("right")))
        appendDraftBox(result, groupId, QStringLiteral("右牆"), Vec3{w - b, tf, a}, Vec3{b, d - tf - tr, h}, walls);
}

void buildDraftFloorPlan(SceneDraftResult& result, const QString& groupId, const QJsonObject& command,
                         const Vec3& size, const DraftMaterial& walls)
{
    const double a = boundedNumber(command, QStringLiteral("floorThickness"), 120.0, 5.0, 1000.0);
    const double h = size.z - a;
    if (!(h > kTolerance))
        throw std::runtime_error("牆身高度不足。 / Wall height must be above the slab.");
    QJsonArray runs = command.value(QStringLiteral("runs")).toArray();
    const QJsonArray perimeter = command.value(QStringLiteral("perimeter")).toArray();
    // The limits apply before the two lists are joined, so up to 24 runs can follow. A value that
    // is not an array reads as an empty list.
    if ((runs.isEmpty() && perimeter.isEmpty()) || runs.size() > 20 || perimeter.size() > 4)
        throw std::runtime_error("請提供有效的平面圖牆段。 / Supply valid floor plan wall runs.");
    // Once joined, the perimeter walls need no separate handling below.
    for (const QJsonValue& run : perimeterRuns(perimeter, size))
        runs.append(run);

    appendDraftBox(result, groupId, QStringLiteral("地台"), Vec3{}, Vec3{size.x, size.y, a},
                   floorMaterial(result, command));
    for (const QJsonValue& run : runs)
        buildRun(result, groupId, run.toObject(), size, a, h, walls);
}

} // namespace ruvo

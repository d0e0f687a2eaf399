/*
 * Turns a JSON modelling plan into a fresh project: a root group first, then each command's
 * objects beneath it. The optional layout is rewritten as a floor_plan command and put in front,
 * so one loop handles both. In that loop the tool and fields are checked, placement and material
 * are read, buildCommand appends the entities, and reportEntry measures what was appended. Faults
 * are thrown as exceptions; because the result is a local value and the report is filled last, a
 * failed plan leaves the caller with nothing half built.
 */
#include "ai/scene_draft/scene_draft_interpreter.h"

#include "ai/scene_draft/corner_cut.h"
#include "ai/scene_draft/draft_boards.h"
#include "ai/scene_draft/draft_cabinets.h"
#include "ai/scene_draft/draft_entity.h"
#include "ai/scene_draft/draft_primitives.h"
#include "ai/scene_draft/draft_rooms.h"
#include "ai/scene_draft/json_short_text.h"
#include "ai/scene_draft/material_palette.h"
#include "geometry/exact/entity_shape.h"
#include "model/document/project_validation.h"
#include "model/document/selection_transforms.h"
#include "model/records/reply_numbers.h"
#include "model/records/scene_hierarchy.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace ruvo {

namespace {

// Counted on the received commands before the layout is put in front, so a full plan can run 33
// steps.
constexpr qsizetype kCommandLimit = 32;
// Counts the root group and nested groups too. Tested after a command has finished, so the list
// may briefly pass 240 before the throw.
constexpr std::size_t kObjectLimit = 240;
// Caps the part list of one report entry; the entry's overall bounds still cover parts beyond it.
constexpr int kReportedParts = 12;

// The extra fields each tool admits beside the common ones.
const QHash<QString, QStringList>& vocabulary()
{
    // Built once, on the first call, then shared. The caller compares constFind with constEnd of
    // this same table, so it is returned by reference. An empty list, as for panel, admits the
    // common fields only. A tool absent here is refused, so a new one needs a row here as well as
    // a branch in buildCommand.
    static const QHash<QString, QStringList> tools{
        {QStringLiteral("room_shell"),
         {QStringLiteral("floorThickness"), QStringLiteral("wallThickness"), QStringLiteral("floorFinish"),
          QStringLiteral("walls")}},
        {QStringLiteral("floor_plan"),
         {QStringLiteral("floorThickness"), QStringLiteral("floorFinish"), QStringLiteral("runs"),
          QStringLiteral("perimeter")}},
        {QStringLiteral("niche_cabinet"),
         {QStringLiteral("lowerFront"), QStringLiteral("lowerShelves"), QStringLiteral("thickness"),
          QStringLiteral("frameFinish"), QStringLiteral("upperFront"), QStringLiteral("upperShelves"),
          QStringLiteral("lowerHeight"), QStringLiteral("nicheHeight"), QStringLiteral("upperDepth"),
          QStringLiteral("counterFinish")}},
        {QStringLiteral("cabinet"),
         {QStringLiteral("lowerFront"), QStringLiteral("lowerShelves"), QStringLiteral("thickness"),
          QStringLiteral("frameFinish")}},
        {QStringLiteral("pedestal_table"),
         {QStringLiteral("topThickness"), QStringLiteral("columnDiameter"), QStringLiteral("footDiameter"),
          QStringLiteral("footHeight"), QStringLiteral("baseFinish")}},
        {QStringLiteral("panel"), {}},
        {QStringLiteral("cylinder"), {}},
        {QStringLiteral("box"), {}},
        {QStringLiteral("subtract_box"), {QStringLiteral("cutSize"), QStringLiteral("cutAt"), QStringLiteral("anchor")}},
        {QStringLiteral("circle"), {QStringLiteral("radius"), QStringLiteral("height")}},
        {QStringLiteral("sphere"), {QStringLiteral("radius")}},
        {QStringLiteral("profile"), {QStringLiteral("points"), QStringLiteral("height")}},
        {QStringLiteral("path"), {QStringLiteral("points")}},
    };
    return tools;
}

const QStringList& commonFields()
{
    // Admitted for every tool, even where the interpreter does not read one: a sphere may carry a
    // size, which interpretSceneDraft then leaves unread.
    static const QStringList fields{QStringLiteral("tool"), QStringLiteral("name"), QStringLiteral("at"),
                                    QStringLiteral("size"), QStringLiteral("yaw"), QStringLiteral("finish"),
                                    QStringLiteral("colour")};
    return fields;
}

bool isPrimitive(const QString& tool)
{
    // These tools give their dimensions through fields such as radius, points and height, so size
    // is neither required nor range-checked for them.
    return tool == QLatin1String("path") || tool == QLatin1String("profile") || tool == QLatin1String("circle")
        || tool == QLatin1String("sphere");
}

// The layout object as the floor-plan command placed before all others.
QJsonObject layoutCommand(const QJsonValue& layoutValue)
{
    QJsonObject layout = layoutValue.toObject();
    // take() removes the three keys as it reads them. They are not among the fields of floor_plan,
    // so left in place they would be refused later as unknown. The other keys stay and go through
    // that check.
    const QJsonValue width = layout.take(QStringLiteral("width"));
    const QJsonValue depth = layout.take(QStringLiteral("depth"));
    const QJsonValue wallHeight = layout.take(QStringLiteral("wallHeight"));
    // The slab is part of the total height: wallHeight 2600 with the default slab of 120 gives a
    // size z of 2720.
    const double slab = boundedNumber(layout, QStringLiteral("floorThickness"), 120.0, 5.0, 1000.0);
    // A missing height gives a zero total, which the size check then refuses.
    const double walls = wallHeight.isDouble() ? wallHeight.toDouble() : -slab;
    // insert() replaces an existing key, so a tool or size given inside the layout has no effect.
    layout.insert(QStringLiteral("tool"), QStringLiteral("floor_plan"));
    layout.insert(QStringLiteral("size"),
                  QJsonArray{width.isUndefined() ? QJsonValue() : width, depth.isUndefined() ? QJsonValue() : depth,
                             walls + slab});
    return layout;
}

// An empty parentId makes a top-level group, as for the plan's root. Only the turn about z can be
// set.
Entity placedGroup(const QString& name, const QString& parentId, const Vec3& at, double yaw)
{
    Entity group(EntityKind::Group);
    group.name = name;
    group.parentId = parentId;
    group.position = at;
    group.rotation = Vec3{0.0, 0.0, yaw};
    return group;
}

QJsonObject boundsEntry(const Bounds& bounds)
{
    return QJsonObject{{QStringLiteral("min_mm"), toJsonArray(bounds.min)},
                       {QStringLiteral("max_mm"), toJsonArray(bounds.max)}};
}

// Measures the objects from index `first` to the end. These are exactly the command's own as long
// as builders only append and this runs before the next command.
QJsonObject reportEntry(const SceneDraftResult& result, std::size_t first, const QString& name, const QString& tool,
                        double yaw)
{
    const std::vector<Entity>& objects = result.project.objects;
    QList<QString> roots;
    QJsonArray parts;
    for (std::size_t i = first; i < objects.size(); ++i) {
        const Entity& entity = objects[i];
        // Only direct children of the plan's root are collected: a cabinet contributes its one
        // group, a loose box contributes itself. This test comes before the part cap, so a root
        // past the twelfth part still counts towards the overall bounds.
        if (entity.parentId == result.groupId)
            roots.append(entity.id);
        if (entity.kind == EntityKind::Group || parts.size() >= kReportedParts)
            continue;
        // The entity is placed in world space first, so a part's bounds include the turn and
        // position of its group.
        QJsonObject part = boundsEntry(shapeBounds(entityWorldShape(worldPlacedEntity(objects, entity))));
        part.insert(QStringLiteral("name"), entity.name);
        parts.append(part);
    }
    QJsonObject entry = boundsEntry(selectionBounds(objects, roots));
    entry.insert(QStringLiteral("name"), name);
    entry.insert(QStringLiteral("tool"), tool);
    entry.insert(QStringLiteral("parts"), parts);
    // The yaw is compared with zero alone, so a box turned by 90 reports false, as does a
    // subtract_box without any turn.
    const bool boxLike = tool == QLatin1String("box") || tool == QLatin1String("panel");
    entry.insert(QStringLiteral("is_axis_aligned_box"), boxLike && std::fabs(yaw) <= 1e-7);
    return entry;
}

// Expects a command already checked against vocabulary(), which is why the last branch can take
// panel without testing for it.
void buildCommand(SceneDraftResult& result, const QJsonObject& command, const QString& tool, const QString& name,
                  const Vec3& at, const Vec3& size, double yaw, const DraftMaterial& material)
{
    // A reference to the vector stays good while builders append; a pointer to one of its elements
    // may not survive a reallocation.
    std::vector<Entity>& objects = result.project.objects;
    const QString& root = result.groupId;
    if (isPrimitive(tool)) {
        objects.push_back(buildDraftPrimitive(command, root, name, tool, at, yaw, material));
    } else if (tool == QLatin1String("room_shell") || tool == QLatin1String("floor_plan")
               || tool == QLatin1String("niche_cabinet") || tool == QLatin1String("cabinet")) {
        // These tools make several parts, so place and yaw go on a group and the builder receives
        // only the size. The group is appended before its parts.
        Entity group = placedGroup(name, root, at, yaw);
        // Matches both cabinet and niche_cabinet.
        const bool cabinet = tool.endsWith(QLatin1String("cabinet"));
        group.furniture = cabinet;
        // Copied before the move, because the moved-from group cannot be relied on for its id and
        // the builder needs it as the parent.
        const QString groupId = group.id;
        objects.push_back(std::move(group));
        if (tool == QLatin1String("room_shell"))
            buildDraftRoomShell(result, groupId, command, size, material);
        else if (tool == QLatin1String("floor_plan"))
            buildDraftFloorPlan(result, groupId, command, size, material);
        else
            buildDraftCabinet(result, groupId, command, size, material, tool == QLatin1String("niche_cabinet"));
    } else if (tool == QLatin1String("pedestal_table")) {
        buildDraftPedestalTable(result, root, command, at, size, material);
    } else if (tool == QLatin1String("box")) {
        objects.push_back(draftBox(EntityKind::Rectangle, name, root, at, yaw, size, material));
    } else if (tool == QLatin1String("subtract_box")) {
        Entity part = draftBox(EntityKind::Brep, name, root, at, yaw, size, material);
        // The box supplies name, placement and material; its stored geometry is then the cut
        // shape, computed from the same size.
        part.geometryData = cornerCutBrep(command, size);
        objects.push_back(std::move(part));
    } else if (tool == QLatin1String("cylinder")) {
        // 1e-7 mm, with room for the rounding of the decimal values themselves.
        const double slack = 4.0 * std::numeric_limits<double>::epsilon() * std::max(size.x, size.y);
        // Negated so that a NaN difference is refused too. At 20000 mm the extra slack is about
        // 1.8e-11, far below the 1e-7 it is added to. Only size.x is passed on as the diameter, so
        // the two have to agree.
        if (!(std::fabs(size.x - size.y) <= 1e-7 + slack))
            throw std::runtime_error("圓柱的兩個直徑須相同。 / Cylinder diameters must match.");
        addDraftCylinder(result.project, root, name, at, size.x, size.z, material);
    } else {
        // "panel": built at the origin, then placed by the command's turn and corner.
        const QString id = addDraftBoard(result, root, name, QStringLiteral("Custom Panel"), Vec3{}, size, material);
        // Looked up by id after the append, which could have moved the entities in memory.
        Entity* panel = findEntity(objects, id);
        Entity placement;
        placement.position = at;
        placement.rotation = Vec3{0.0, 0.0, yaw};
        // The placement stands on the left, so the board's own transform acts first, then the yaw,
        // then the shift. With `at` (100, 0, 0) and yaw 180, a point the board's own transform
        // puts at (50, 0, 0) turns to (-50, 0, 0) and ends at (50, 0, 0). Overwriting position and
        // rotation instead would lose the transform the board already has.
        setLocalTransform(*panel, localTransform(placement).Multiplied(localTransform(*panel)));
    }
}

} // namespace

SceneDraftResult interpretSceneDraft(const QJsonObject& plan, QJsonArray* report)
{
    QJsonArray commands = plan.value(QStringLiteral("commands")).toArray();
    if (commands.size() > kCommandLimit)
        throw std::runtime_error("AI 建議嘅建模步驟太多。 / Too many modelling steps.");
    // Has to run before the layout is put in front, as that command is itself a floor_plan and
    // would be refused.
    for (const QJsonValue& command : commands)
        if (command.toObject().value(QStringLiteral("tool")).toString() == QLatin1String("floor_plan"))
            throw std::runtime_error("請將全張平面圖放入同一佈局。 / Place the entire floor plan in the layout object.");
    if (plan.contains(QStringLiteral("layout")))
        commands.prepend(layoutCommand(plan.value(QStringLiteral("layout"))));
    // Tested after the layout is added, so a layout on its own is enough to go on.
    if (commands.isEmpty())
        throw std::runtime_error("AI 未提供可執行的建模步驟。 / AI did not return a usable modelling plan.");

    SceneDraftResult result;
    result.assumptions = jsonShortText(plan.value(QStringLiteral("assumptions")), 450);
    QString rootName = jsonShortText(plan.value(QStringLiteral("name")), 90);
    if (rootName.isEmpty())
        rootName = QStringLiteral("AI 設計");
    const Entity root = placedGroup(rootName, QString(), Vec3{}, 0.0);
    result.groupId = root.id;
    result.project.objects.push_back(root);

    // Entries reach the caller's report only with a plan that built whole.
    QJsonArray entries;
    for (const QJsonValue& value : commands) {
        const QJsonObject command = value.toObject();
        const QString tool = command.value(QStringLiteral("tool")).toString();
        // A command that is not an object, or has no tool, arrives here with an empty name and is
        // refused as well.
        const auto accepted = vocabulary().constFind(tool);
        if (accepted == vocabulary().constEnd())
            throw std::runtime_error("未支援 AI 要使用的建模工具。 / The proposed modelling tool is not supported.");
        for (auto it = command.begin(); it != command.end(); ++it)
            if (!commonFields().contains(it.key()) && !accepted->contains(it.key()))
                throw std::runtime_error("AI 回覆包含未知工具設定。 / The AI command contains an unknown field.");
        const Vec3 at = jsonVec3(command.value(QStringLiteral("at")), -30000.0, 30000.0);
        const Vec3 size = isPrimitive(tool) ? Vec3{} : jsonVec3(command.value(QStringLiteral("size")), 1.0, 20000.0);
        const double yaw = boundedNumber(command, QStringLiteral("yaw"), 0.0, -360.0, 360.0);
        QString name = jsonShortText(command.value(QStringLiteral("name")), 80);
        if (name.isEmpty())
            name = tool;
        const DraftMaterial material = aiMaterialPalette(result.project, command);

        const std::size_t first = result.project.objects.size();
        buildCommand(result, command, tool, name, at, size, yaw, material);
        if (result.project.objects.size() > kObjectLimit)
            throw std::runtime_error("AI 建議嘅物件太多，請拆開幾部分生成。 / Split this design into smaller parts.");
        if (report)
            entries.append(reportEntry(result, first, name, tool, yaw));
    }
    // Checks the finished project before the report is touched, so a throw here leaves the
    // caller's array unchanged. With a null report, `entries` is empty and the loop below does not
    // run.
    validateProjectData(result.project);
    for (const QJsonValue& entry : entries)
        report->append(entry);
    return result;
}

} // namespace ruvo

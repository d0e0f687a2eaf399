/*
 * Builds a wardrobe-kind quick cabinet in place of a plain box and restyles what the generator
 * returns. buildBoxCabinet checks the bay count, fills the generator's parameters from the front's
 * sizes and the layout, then gives each generated object its finish, layer and phase. Objects with
 * a hinge record pass on to applyDoorProfile, which cuts the door's exact shape and stores the
 * result on the door.
 */
#include "furniture/generators/box_cabinet.h"

#include "geometry/exact/entity_shape.h"
#include "model/records/entity.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <TopTools_ListOfShape.hxx>

#include <algorithm>
#include <stdexcept>

namespace ruvo {

namespace {

TopoDS_Shape cutter(double x, double y, double z, double dx, double dy, double dz)
{
    return BRepPrimAPI_MakeBox(gp_Pnt(x, y, z), dx, dy, dz).Shape();
}

QString number(double value)
{
    return QString::number(value, 'g', 6);
}

} // namespace

void applyDoorProfile(Entity& door, int profile)
{
    if (profile != 1 && profile != 2)
        return;
    const double w = door.width, h = door.depth, t = door.height;
    // The recess is a third of the thickness, at most 4 mm: a 9 mm door gets 3 mm, an 18 mm door 4
    // mm.
    const double r = std::min(t / 3.0, 4.0);
    TopTools_ListOfShape tools;
    QString suffix, notes;
    if (profile == 1) {
        // The border is 18 % of the shorter side, at most 60 mm, so the pocket stays open on small
        // doors: 300 × 700 gives 54 mm.
        const double b = std::min({60.0, 0.18 * w, 0.18 * h});
        // The cutter rises 1 mm above the face so that the cut has no coincident top faces.
        tools.Append(cutter(b, b, t - r, w - 2 * b, h - 2 * b, r + 1));
        suffix = QStringLiteral(" · 內凹框面");
        notes = QStringLiteral("Recessed frame, %1 mm border, %2 mm recess.").arg(number(b), number(r));
    } else {
        // A 450 mm door gets 16 grooves; 100 mm falls back to 3 and 600 mm stops at 18.
        int n = int(w / 28.0);
        if (n < 4)
            n = 3;
        n = std::min(n, 18);
        const double pitch = w / (n + 1);
        const double gw = std::min(0.27 * pitch, 6.0);
        for (int i = 1; i <= n; ++i)
            tools.Append(cutter(i * pitch - gw / 2, -1, t - r, gw, h + 2, r + 1));
        suffix = QStringLiteral(" · 直紋");
        notes = QStringLiteral("%1 routed vertical grooves, %2 mm wide, %3 mm deep.").arg(n).arg(number(gw), number(r));
    }
    TopTools_ListOfShape arguments;
    arguments.Append(entityShape(door));
    BRepAlgoAPI_Cut cut;
    cut.SetArguments(arguments);
    cut.SetTools(tools);
    cut.Build();
    if (!cut.IsDone() || cut.Shape().IsNull())
        throw std::runtime_error("未能建立所選門板造型。 / Could not build the selected door profile.");

    // Store on a copy so a shape the writer refuses leaves the door as it was.
    std::vector<Entity> stored{door};
    setLocalShape(stored, door.id, cut.Shape());
    Entity& result = stored.front();
    result.width = w;
    result.depth = h;
    result.height = t;
    result.name += suffix;
    if (result.panel)
        result.panel->notes = notes;
    door = std::move(result);
}

QuickCabinetResult buildBoxCabinet(const Entity& box, const BoxFront& front, const BoxCabinetLayout& layout)
{
    if (layout.shelves.empty() || layout.shelves.size() > 7)
        throw std::runtime_error("請使用 1 至 7 格。 / Use 1–7 bays.");
    QuickCabinetParameters spec;
    spec.kind = int(QuickCabinetKind::Wardrobe);
    spec.name = box.name;
    spec.material = QStringLiteral("Plywood");
    spec.width = front.width;
    spec.depth = front.depth;
    spec.height = front.height;
    spec.thickness = layout.thickness;
    spec.backThickness = 9.0;
    spec.gap = 2.0;
    // Three bays need two dividers.
    spec.dividers = int(layout.shelves.size()) - 1;
    spec.shelves = 2;
    spec.doors = layout.doors;
    spec.back = layout.back;
    const QList<int> shelves(layout.shelves.begin(), layout.shelves.end());
    QuickCabinetResult result = generateQuickCabinet(spec, shelves, true);

    // A valid finish also clears the render material, so the box's own is not carried over.
    const bool named = layout.finish.isValid();
    for (Entity& object : result.project.objects) {
        object.color = named ? layout.finish : box.color;
        object.renderMaterial = named ? QString() : box.renderMaterial;
        object.layer = box.layer;
        object.phase = box.phase;
        if (object.doorHinge)
            applyDoorProfile(object, layout.frontStyle);
    }
    return result;
}

} // namespace ruvo

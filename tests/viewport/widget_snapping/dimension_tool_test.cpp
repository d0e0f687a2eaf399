// Aligned dimensions placed with the Dimension tool by real clicks, measured
// again after the object they were snapped to was moved and scaled.
#include "tests/viewport/widget/viewport_input_support.h"
#include "viewport/widget/viewport_dimension_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_snap_state.h"

#include "model/document/dimension_anchors.h"
#include "viewport/tools/tool_kind.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Builder.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Circ.hxx>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cmath>
#include <optional>

using namespace ruvo;

namespace {

class DimensionToolTest : public wt::ViewportInput<> {
protected:
    // A 400 × 300 × 20 plate below the work plane with a through hole of radius 40 at (100, 150), a
    // ring and a half arc of radius 120, and two lines crossing at (300, -250).
    static std::vector<Entity> scene()
    {
        const TopoDS_Shape hole
            = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(100, 150, -30), gp::DZ()), 40, 40).Shape();
        const TopoDS_Shape plate = BRepAlgoAPI_Cut(BRepPrimAPI_MakeBox(gp_Pnt(0, 0, -20), 400, 300, 20).Shape(), hole).Shape();
        const gp_Circ ring(gp_Ax2(gp_Pnt(750, 150, 0), gp::DZ()), 120);
        const gp_Circ arc(gp_Ax2(gp_Pnt(750, -250, 0), gp::DZ()), 120);
        TopoDS_Compound cross;
        BRep_Builder builder;
        builder.MakeCompound(cross);
        builder.Add(cross, BRepBuilderAPI_MakeEdge(gp_Pnt(200, -350, 0), gp_Pnt(450, -100, 0)).Edge());
        builder.Add(cross, BRepBuilderAPI_MakeEdge(gp_Pnt(200, -150, 0), gp_Pnt(400, -350, 0)).Edge());
        std::vector<Entity> objects;
        auto add = [&](const TopoDS_Shape& shape, const char* id) {
            Entity e = makeBrepEntity(shape, QString::fromLatin1(id), QString(), objects);
            e.id = QString::fromLatin1(id);
            objects.push_back(e);
        };
        add(plate, "plate");
        add(BRepBuilderAPI_MakeEdge(ring).Edge(), "ring");
        add(BRepBuilderAPI_MakeEdge(arc, 0, M_PI).Edge(), "arc");
        add(cross, "cross");
        return objects;
    }
};

} // namespace

// Each end clicked with a snap naming an object's own point follows that
// object when it is moved and then scaled (or, where the scale changed the
// edge or planar face it lies on, shows a missing reference), the centre of a
// ring, an arc or a hole too, though it lies off the object's shape; an end
// that a parallel or an alignment only took a direction from stays a point in
// space, even over the object.
TEST_F(DimensionToolTest, EachSnapKindDecidesWhetherTheEndFollowsItsObject)
{
    enum class After { Follows, Missing, Stays };
    struct Case {
        const char* name;
        const char* subject;
        Vec3 first; // a free point in open space
        Vec3 at;    // the second end, snapped
        const char* kind;
        After moved;
        After scaled;
        std::optional<Vec3> rested = std::nullopt; // the cursor rests here first, for an alignment
    };
    // The tangent from (1117.7, 347.9) touches the ring at 315 degrees.
    const Vec3 tangentAt{750 + 120 * std::cos(-M_PI / 4), 150 + 120 * std::sin(-M_PI / 4), 0};
    const Vec3 tangentFrom = tangentAt + Vec3{1, 1, 0} * (400 / std::sqrt(2.0));
    const Vec3 open{-300, 600, 0};
    const Case cases[] = {
        {"endpoint", "plate", open, {400, 300, 0}, "Endpoint", After::Follows, After::Follows},
        {"midpoint", "plate", open, {400, 150, 0}, "Midpoint", After::Follows, After::Missing},
        {"centre of a hole", "plate", open, {100, 150, 0}, "Center", After::Follows, After::Follows},
        {"centre of a ring", "ring", open, {750, 150, 0}, "Center", After::Follows, After::Follows},
        {"centre of an arc", "arc", open, {750, -250, 0}, "Center", After::Follows, After::Follows},
        {"quadrant", "ring", open, {750, 270, 0}, "Quadrant", After::Follows, After::Missing},
        {"on an edge", "plate", open, {320, 0, 0}, "On Edge", After::Follows, After::Missing},
        {"on a face", "plate", open, {300, 220, 0}, "On Face", After::Follows, After::Missing},
        {"intersection", "cross", open, {300, -250, 0}, "Intersection", After::Follows, After::Missing},
        {"tangent", "ring", tangentFrom, tangentAt, "Tangent", After::Follows, After::Missing},
        {"perpendicular", "plate", {250, 600, 0}, {250, 300, 0}, "Perpendicular", After::Follows, After::Missing},
        {"parallel in open space", "plate", open, {400, 600, 0}, "Parallel", After::Stays, After::Stays},
        {"parallel over the plate", "plate", {-300, 220, 0}, {300, 220, 0}, "Parallel", After::Stays, After::Stays},
        {"alignment over the plate", "plate", open, {300, 150, 0}, "自動對位 / From Point", After::Stays,
         After::Stays, Vec3{400, 150, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setObjects(scene());
        lookTop({425, 125, 0}, 1400);
        viewport->setTool(int(Tool::Dimension));
        viewport->dimensionState->dimensionKind = 0;

        click(screen(c.first));
        ASSERT_EQ(viewport->dimensionState->dimensionAnchors.size(), 1u) << lastMessage.toStdString();
        ASSERT_TRUE(viewport->dimensionState->dimensionAnchors[0].objectId.isEmpty());
        const Vec3 first = *viewport->previewState->firstPoint;
        if (c.rested) {
            // The cursor rests on the point long enough to take it as a reference.
            hover(screen(*c.rested));
            QElapsedTimer rest;
            rest.start();
            while (rest.elapsed() < 260)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            hover(screen(*c.rested));
            ASSERT_FALSE(viewport->snapState->inferenceReferences.empty());
        }
        hover(screen(c.at));
        ASSERT_TRUE(viewport->snapState->snapped);
        EXPECT_EQ(viewport->snapState->snapLabel.section(QStringLiteral(" · "), 0, 0), QString::fromUtf8(c.kind));
        EXPECT_EQ(viewport->snapState->currentSnapObjectId, QString::fromLatin1(c.subject));
        click(screen(c.at));
        ASSERT_EQ(viewport->dimensionState->dimensionAnchors.size(), 2u) << lastMessage.toStdString();
        const Vec3 end = *viewport->previewState->firstPoint;
        EXPECT_NEAR(end.x, c.at.x, 5);
        EXPECT_NEAR(end.y, c.at.y, 5);
        click(screen(first + Vec3{0, 100, 0}));
        ASSERT_EQ(document->data().dimensions.size(), 1u) << lastMessage.toStdString();
        const ModelDimension& dimension = document->data().dimensions.front();
        const std::optional<double> placed = measureDimension(objects(), dimension);
        ASSERT_TRUE(placed);
        EXPECT_NEAR(*placed, length(end - first), 1e-6);

        const QList<QString> subject{QString::fromLatin1(c.subject)};
        auto subjectBounds = [&] { return shapeBounds(worldShape(*findEntity(objects(), subject.front()))); };
        const Bounds unmoved = subjectBounds();
        const Vec3 shift{0, 0, 500};
        viewport->selectObjects(subject);
        viewport->setTool(int(Tool::Move));
        type(QStringLiteral("0,0,500"));
        ASSERT_NEAR(subjectBounds().min.z, unmoved.min.z + 500, 1e-6);
        const Vec3 movedEnd = c.moved == After::Follows ? end + shift : end;
        const std::optional<double> moved = measureDimension(objects(), dimension);
        EXPECT_NEAR(moved.value_or(-1), length(movedEnd - first), 1e-6) << "moved";

        // Scaled 2, 2, 1 about the middle of the moved object.
        const Bounds box = viewport->visibleBounds(subject);
        const Vec3 pivot = (box.min + box.max) * 0.5;
        viewport->selectObjects(subject);
        viewport->setTool(int(Tool::Scale));
        type(QStringLiteral("2,2,1"));
        ASSERT_NEAR(subjectBounds().max.x - subjectBounds().min.x, 2 * (unmoved.max.x - unmoved.min.x), 1e-3);
        const Vec3 scaledEnd = c.scaled == After::Stays ? end
                                                        : Vec3{pivot.x + 2 * (movedEnd.x - pivot.x),
                                                               pivot.y + 2 * (movedEnd.y - pivot.y), movedEnd.z};
        const std::optional<double> scaled = measureDimension(objects(), dimension);
        if (c.scaled == After::Missing) {
            EXPECT_FALSE(scaled) << "scaled";
            EXPECT_EQ(dimensionLabel(objects(), dimension), QStringLiteral("⚠ Missing reference"));
        } else {
            EXPECT_NEAR(scaled.value_or(-1), length(scaledEnd - first), 1e-6) << "scaled";
        }
    }
}

// An end picked on a curved face lies on the cylinder and follows it when the
// cylinder is scaled.
TEST_F(DimensionToolTest, AnEndPickedOnACurvedFaceFollowsTheObject)
{
    Entity cylinder(EntityKind::Circle);
    cylinder.id = cylinder.name = QStringLiteral("cylinder");
    cylinder.radius = 100;
    cylinder.height = 200;
    setObjects({cylinder});
    look(5, {0, 0, 100}, 1200);
    viewport->setTool(int(Tool::Dimension));
    viewport->dimensionState->dimensionKind = 0;

    // Away from the seam and the rims, on the side facing the camera.
    const double angle = -70.0 * M_PI / 180.0;
    const QPointF onSide = screen({100 * std::cos(angle), 100 * std::sin(angle), 100});
    hover(onSide);
    ASSERT_EQ(viewport->snapState->snapLabel, QStringLiteral("On Face"));
    click(onSide);
    click(screen({500, -500, 0}));
    ASSERT_EQ(viewport->dimensionState->dimensionAnchors.size(), 2u) << lastMessage.toStdString();
    const std::optional<Vec3> picked = resolveDimensionAnchor(objects(), viewport->dimensionState->dimensionAnchors[0]);
    const std::optional<Vec3> free = resolveDimensionAnchor(objects(), viewport->dimensionState->dimensionAnchors[1]);
    ASSERT_TRUE(picked && free);
    click(screen({500, 0, 0}));
    ASSERT_EQ(document->data().dimensions.size(), 1u) << lastMessage.toStdString();

    viewport->selectObjects({QStringLiteral("cylinder")});
    viewport->setTool(int(Tool::Scale));
    type(QStringLiteral("2,1,1"));
    // Scaled about the cylinder's centre (0, 0, 100).
    const Vec3 moved{2 * picked->x, picked->y, picked->z};
    const std::optional<double> after = measureDimension(objects(), document->data().dimensions.front());
    ASSERT_TRUE(after);
    EXPECT_GT(std::abs(moved.x - picked->x), 20);
    EXPECT_NEAR(*after, length(*free - moved), 1e-2);
}

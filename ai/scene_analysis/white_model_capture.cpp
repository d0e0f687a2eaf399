/*
 * Turns selected model items into what the AI is shown: a numbered part table and one composite
 * picture. sectionsForItems divides a selection by position, captureWhiteModel captures one
 * section, and splitSection replaces a section that proved too heavy with smaller ones. Within a
 * capture, triangles are summed per object, objects become parts, and two views plus thumbnails
 * are rendered from the same scene. The part number, which is the position in capture.parts plus
 * one, ties table, labels and captions together, so they must change together.
 */
#include "ai/scene_analysis/white_model_capture.h"

#include "ai/observation/labelled_image.h"
#include "ai/observation/observation_scene.h"
#include "ai/observation/view_frame.h"
#include "ai/scene_answers/scene_prompts.h"
#include "model/records/project_data.h"
#include "model/records/scene_hierarchy.h"

#include <QJsonObject>
#include <QPainter>
#include <QSet>

#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <stdexcept>

namespace ruvo::ai_scene {

namespace {

// One object with all its selected items. Splitting moves whole groups, which is what keeps an
// object from being spread over two sections.
struct ItemGroup {
    QString id;
    Vec3 centre;
    std::vector<SelectionItem> items;
};

double axisOf(const Vec3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// Halves the groups at the median until each piece holds at most maximum groups, appending the
// pieces to out in spatial order. Nine groups with a maximum of 4 become 4 and 5, and the 5 become
// 2 and 3. The maximum must be at least 1: with 0, a single group would be split into nothing and
// itself without end.
void splitGroups(std::vector<ItemGroup> groups, std::size_t maximum, std::vector<std::vector<SelectionItem>>& out)
{
    if (groups.size() <= maximum) {
        std::vector<SelectionItem> section;
        for (const ItemGroup& group : groups)
            section.insert(section.end(), group.items.begin(), group.items.end());
        out.push_back(std::move(section));
        return;
    }
    int axis = 0;
    // Starting below zero lets x win even when all centres coincide and every spread is 0. The
    // strict comparison further down keeps the earlier axis on a tie.
    double widest = -1.0;
    for (int a = 0; a < 3; ++a) {
        double low = std::numeric_limits<double>::infinity();
        double high = -std::numeric_limits<double>::infinity();
        for (const ItemGroup& group : groups) {
            low = std::min(low, axisOf(group.centre, a));
            high = std::max(high, axisOf(group.centre, a));
        }
        if (high - low > widest) {
            widest = high - low;
            axis = a;
        }
    }
    const std::size_t middle = groups.size() / 2;
    std::nth_element(groups.begin(), groups.begin() + std::ptrdiff_t(middle), groups.end(),
                     [axis](const ItemGroup& a, const ItemGroup& b) {
                         const double ca = axisOf(a.centre, axis);
                         const double cb = axisOf(b.centre, axis);
                         // Equal coordinates fall back to the object id, so the same selection
                         // splits the same way whatever order its groups arrive in.
                         return ca != cb ? ca < cb : a.id < b.id;
                     });
    // The upper half is moved out before the resize drops the emptied tail. Both halves are
    // non-empty here, because at least two groups reach this point.
    std::vector<ItemGroup> upper(std::make_move_iterator(groups.begin() + std::ptrdiff_t(middle)),
                                 std::make_move_iterator(groups.end()));
    groups.resize(middle);
    splitGroups(std::move(groups), maximum, out);
    splitGroups(std::move(upper), maximum, out);
}

// Running sums over the triangles of one face. Normal and centroid are weighted by area, so they
// mean nothing until the normal is made unit length and the centroid is divided by the area.
struct FaceSums {
    Vec3 normal;
    Vec3 centroid;
    double area = 0.0;
};

// What one scene object gathers from the triangle pass. The box starts inside out so that the
// first triangle sets it, triangles holds indices into scene.triangles, and the map keeps faces in
// ascending number.
struct ObjectTriangles {
    Bounds bounds{{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::infinity()},
                  {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity()}};
    std::vector<std::int32_t> triangles;
    std::map<int, FaceSums> faces;
};

Vec3 unit(const Vec3& v)
{
    const double l = length(v);
    // A vector of practically no length gives the zero vector instead of a division by zero.
    // Degenerate triangles need this, and so do closed curved faces whose normals cancel out in
    // the sum.
    return l > 1e-15 ? v / l : Vec3{};
}

QString geometryName(EntityKind kind)
{
    switch (kind) {
    case EntityKind::Rectangle:
        return QStringLiteral("rectangular");
    case EntityKind::Circle:
        return QStringLiteral("circular");
    case EntityKind::Mesh:
        return QStringLiteral("mesh");
    default:
        return QStringLiteral("solid");
    }
}

Vec3 extents(const Bounds& b)
{
    return b.max - b.min;
}

// The fixture measures of a part: its long horizontal extent in its own
// frame, the cross extent and the heading of the long axis.
void measureFixture(const model_observation::Scene& scene, const model_observation::SceneObject& object,
                    const ObjectTriangles& triangles, CapturePart& part)
{
    // Corners are measured in the object's own frame, so turning a fixture does not change its
    // size. A bar of 1200 by 100 turned by 45 degrees still measures 1200 by 100 here, while its
    // world box would be about 919 by 919.
    double low[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    double high[2] = {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    bool any = false;
    for (const std::int32_t index : triangles.triangles) {
        const model_observation::SceneTriangle& t = scene.triangles[std::size_t(index)];
        for (const Vec3& corner : {t.a, t.b, t.c}) {
            const gp_Pnt local = gp_Pnt(corner.x, corner.y, corner.z).Transformed(object.inverseTransform);
            low[0] = std::min(low[0], local.X());
            high[0] = std::max(high[0], local.X());
            low[1] = std::min(low[1], local.Y());
            high[1] = std::max(high[1], local.Y());
            any = true;
        }
    }
    if (!any)
        return;
    const double dx = high[0] - low[0];
    const double dy = high[1] - low[1];
    // The longer local side becomes the axis, with x winning a tie. Inverting the inverse
    // transform brings that direction back to world space, where the heading is needed.
    const gp_Vec localAxis = dx >= dy ? gp_Vec(1, 0, 0) : gp_Vec(0, 1, 0);
    const gp_Vec world = localAxis.Transformed(object.inverseTransform.Inverted());
    // For a unit axis, a vertical share of 0.25 is a tilt of about 14.5 degrees. A steeper part
    // has no useful horizontal heading, so its three measures keep their defaults.
    if (std::abs(world.Z()) >= 0.25)
        return;
    part.horizontalLength = std::max(dx, dy);
    part.crossLength = std::min(dx, dy);
    // Degrees from world x towards y, between -180 and 180: an axis along +y gives 90.
    part.heading = std::atan2(world.Y(), world.X()) * 180.0 / std::numbers::pi;
}

// One row of the part table. The number is the one the AI must quote back, and the faces written
// here are the ones parseMaterialAssignments later accepts, so the part must already be sorted and
// cut to its final face list.
QJsonObject partObject(int number, const CapturePart& part, EntityKind kind)
{
    QJsonArray faces;
    for (const CaptureFace& face : part.faces)
        faces.append(QJsonObject{{QStringLiteral("face"), face.face}, {QStringLiteral("centre"), pointJson(face.centre)},
            {QStringLiteral("outward"), pointJson(face.outward)},
            {QStringLiteral("area"), std::round(face.area)}});
    return QJsonObject{{QStringLiteral("part"), number}, {QStringLiteral("name"), part.name},
        {QStringLiteral("group"), part.group},
        {QStringLiteral("centre"), pointJson((part.bounds.min + part.bounds.max) * 0.5)},
        {QStringLiteral("dimensionsMm"), pointJson(extents(part.bounds))},
        {QStringLiteral("geometry"), geometryName(kind)}, {QStringLiteral("wholeAllowed"), part.wholeAllowed},
        {QStringLiteral("horizontalLengthMm"), std::round(part.horizontalLength)}, {QStringLiteral("faces"), faces}};
}

QFont captionFont()
{
    QFont font(QStringLiteral("Arial"), 14);
    font.setWeight(QFont::Bold);
    return font;
}

} // namespace

std::vector<std::vector<SelectionItem>> sectionsForItems(const std::vector<SelectionItem>& items,
                                                         const QHash<QString, Bounds>& visibleBounds,
                                                         std::size_t maximum)
{
    std::vector<ItemGroup> groups;
    QHash<QString, std::size_t> index;
    for (const SelectionItem& item : items) {
        auto found = index.constFind(item.objectId);
        if (found == index.constEnd()) {
            const auto box = visibleBounds.constFind(item.objectId);
            // An object without known bounds is placed at the origin. It still lands in a section,
            // just not necessarily beside its neighbours.
            const Vec3 centre = box == visibleBounds.constEnd() ? Vec3{} : (box->min + box->max) * 0.5;
            found = index.insert(item.objectId, groups.size());
            groups.push_back({item.objectId, centre, {}});
        }
        // The hash stores a position rather than a pointer, so it stays valid while the vector of
        // groups grows.
        groups[*found].items.push_back(item);
    }
    std::vector<std::vector<SelectionItem>> sections;
    // The lower limit of 1 is what guarantees that the recursion in splitGroups ends. An empty
    // selection gives no sections at all.
    if (!groups.empty())
        splitGroups(std::move(groups), std::max<std::size_t>(maximum, 1), sections);
    return sections;
}

void splitSection(std::vector<std::vector<SelectionItem>>& sections, std::size_t index,
                  const QHash<QString, Bounds>& visibleBounds)
{
    QSet<QString> ids;
    for (const SelectionItem& item : sections[index])
        ids.insert(item.objectId);
    // Counts distinct objects, not items. Five objects give a piece size of 2 and end up as
    // sections of 2, 1 and 2; a section with one object comes back as a single section, so
    // splitting it again gains nothing.
    const std::size_t piece = std::max<std::size_t>(1, std::size_t(ids.size()) / 2);
    // The pieces are built before the erase because they read sections[index].
    const std::vector<std::vector<SelectionItem>> pieces = sectionsForItems(sections[index], visibleBounds, piece);
    sections.erase(sections.begin() + std::ptrdiff_t(index));
    sections.insert(sections.begin() + std::ptrdiff_t(index), pieces.begin(), pieces.end());
}

WhiteModelCapture captureWhiteModel(const ProjectData& project, const std::vector<SelectionItem>& items,
                                    const QString& editContext, const CameraPose& camera, int mode,
                                    const std::atomic<bool>& cancel, bool severalSections)
{
    const bool fixtures = mode == 1;
    QList<QString> ids;
    QSet<QString> whole;
    QHash<QString, QSet<int>> chosenFaces;
    for (const SelectionItem& item : items) {
        if (!ids.contains(item.objectId))
            ids.append(item.objectId);
        // Kind 0 selects the whole object and kind 1 a single face. An item of another kind still
        // brings its object into the scene, but by itself allows neither the whole object nor a
        // face.
        if (item.kind == 0)
            whole.insert(item.objectId);
        else if (item.kind == 1)
            chosenFaces[item.objectId].insert(item.index);
    }
    if (ids.isEmpty())
        throw std::runtime_error("Select visible model geometry for analysis.");

    model_observation::SceneOptions options;
    options.exactIds = true;
    // Only a selection of several objects gets a real budget, since going over it is answered by
    // splitting the section, and one object cannot be split.
    options.triangleBudget = ids.size() > 1 ? 1'500'000 : 0;
    const model_observation::Scene scene = model_observation::buildScene(project, ids, editContext, true, cancel, options);

    std::vector<ObjectTriangles> perObject(scene.objects.size());
    for (std::size_t i = 0; i < scene.triangles.size(); ++i) {
        const model_observation::SceneTriangle& t = scene.triangles[i];
        ObjectTriangles& target = perObject[std::size_t(t.object)];
        const model_observation::SceneObject& object = scene.objects[std::size_t(t.object)];
        // Box and triangle list take in every triangle of the object, before the face filters
        // below. A part with one chosen face is therefore still measured and drawn as a complete
        // object.
        target.bounds.unite(triangleBounds({t.a, t.b, t.c}));
        target.triangles.push_back(std::int32_t(i));
        if (object.kind == std::int32_t(EntityKind::Mesh) || t.face < 1)
            continue;
        if (!whole.contains(object.id) && !chosenFaces.value(object.id).contains(t.face))
            continue;
        // The cross product is twice the triangle's area long, so legs of 3 and 4 give length 12
        // and area 6. Weighting by area keeps many tiny triangles from outvoting a few large ones.
        const Vec3 normal = cross(t.b - t.a, t.c - t.a);
        const double area = length(normal) / 2.0;
        FaceSums& sums = target.faces[t.face];
        sums.normal += area * unit(normal);
        sums.centroid += area / 3.0 * (t.a + t.b + t.c);
        sums.area += area;
    }

    WhiteModelCapture capture;
    // Holds one entry per scene object, in scene order. Skipped objects get 0 rather than no
    // entry, because a missing one would shift the labels of all later objects.
    QList<std::int32_t> labels;
    for (std::size_t o = 0; o < scene.objects.size(); ++o) {
        const model_observation::SceneObject& object = scene.objects[o];
        const Entity* entity = perObject[o].triangles.empty() ? nullptr : findEntity(project.objects, object.id);
        if (!entity) {
            labels.append(0);
            continue;
        }
        CapturePart part;
        part.id = object.id;
        part.name = entity->name.left(100);
        if (const Entity* parent = entity->parentId.isEmpty() ? nullptr : findEntity(project.objects, entity->parentId))
            part.group = parent->name.left(100);
        part.bounds = perObject[o].bounds;
        part.wholeAllowed = whole.contains(object.id);
        if (fixtures)
            measureFixture(scene, object, perObject[o], part);
        for (const auto& [face, sums] : perObject[o].faces)
            if (sums.area > 0.0)
                part.faces.push_back({face, unit(sums.normal), sums.centroid / sums.area, sums.area});
        // Largest faces come first, so the cut below drops the smallest. The stable sort leaves
        // equal areas in ascending face number.
        std::stable_sort(part.faces.begin(), part.faces.end(),
                         [](const CaptureFace& a, const CaptureFace& b) { return a.area > b.area; });
        // The limit of 18 applies only where the whole part may be assigned, as face 0 then still
        // covers what was cut. Otherwise the full list stays, since an unlisted face would be
        // refused in the answer.
        if (part.faces.size() > 18 && part.wholeAllowed)
            part.faces.resize(18);
        const int number = int(capture.parts.size()) + 1;
        // The table row must be written before the part is moved into the capture.
        capture.partData.append(partObject(number, part, entity->kind));
        capture.parts.push_back(std::move(part));
        labels.append(number);
    }
    if (capture.parts.empty())
        throw std::runtime_error("No visible surfaces were captured for analysis.");

    // With several sections the view keeps the user's angles but not the distance and target,
    // which belong to the full model rather than to this section. A single section passes them on,
    // the distance in a different argument for perspective and parallel views.
    const model_observation::ViewFrame current = severalSections
        ? model_observation::viewFrame(scene, 640, 450, camera.yaw, camera.pitch, camera.perspective,
                                       camera.fieldOfView, 0.0, 0.0, std::nullopt)
        : model_observation::viewFrame(scene, 640, 450, camera.yaw, camera.pitch, camera.perspective,
                                       camera.fieldOfView, camera.perspective ? camera.distance : 0.0,
                                       camera.perspective ? 0.0 : camera.distance, camera.target);
    const model_observation::ViewFrame overview
        = model_observation::viewFrame(scene, 640, 450, 35.0, 23.0, false, 42.0, 0.0, 0.0, std::nullopt);
    const QImage currentImage = model_observation::renderLabelledImage(scene, current, labels, cancel);
    const QImage overviewImage = model_observation::renderLabelledImage(scene, overview, labels, cancel);

    std::vector<int> thumbnails;
    for (std::size_t p = 0; p < capture.parts.size(); ++p) {
        const Vec3 size = extents(capture.parts[p].bounds);
        const double largest = std::max({size.x, size.y, size.z});
        // In fixture mode a thumbnail goes to plausible sizes only. A panel of 1200 by 300 by 80
        // passes, a beam 4000 long is too large, and a slab of 900 by 900 fails because its
        // smaller plan side exceeds 650. Parts left out remain in the table and both main views.
        if (!fixtures || (largest >= 15.0 && largest <= 3600.0 && std::min(size.x, size.y) <= 650.0))
            thumbnails.push_back(int(p));
    }
    // Fixtures are ordered by their top edge, highest first, so the limit of 24 drops the lowest.
    // In material mode, more than 36 parts give no thumbnails, and 25 to 36 give the first 24.
    if (fixtures)
        std::stable_sort(thumbnails.begin(), thumbnails.end(), [&capture](int a, int b) {
            return capture.parts[std::size_t(a)].bounds.max.z > capture.parts[std::size_t(b)].bounds.max.z;
        });
    else if (capture.parts.size() > 36)
        thumbnails.clear();
    if (thumbnails.size() > 24)
        thumbnails.resize(24);

    // Rounds up to rows of eight: 9 thumbnails need 2 rows and a height of 712. The base height of
    // 476 is the 26 pixel caption strip plus the 450 pixel views.
    const int rows = int((thumbnails.size() + 7) / 8);
    QImage image(1280, 476 + 118 * rows, QImage::Format_RGB32);
    image.fill(QColor(QStringLiteral("#202631")));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    painter.setFont(captionFont());
    painter.drawText(QPoint(12, 20), QStringLiteral("WHITE MODEL - CURRENT VIEW"));
    painter.drawText(QPoint(652, 20), QStringLiteral("WHITE MODEL - OVERVIEW"));
    painter.drawImage(0, 26, currentImage);
    painter.drawImage(640, 26, overviewImage);

    // Object numbers of the scene by part, to find each part's triangles.
    std::vector<std::size_t> objectOfPart;
    for (std::size_t o = 0; o < scene.objects.size(); ++o)
        if (labels[qsizetype(o)] > 0)
            objectOfPart.push_back(o);
    for (std::size_t i = 0; i < thumbnails.size(); ++i) {
        const std::size_t p = std::size_t(thumbnails[i]);
        const CapturePart& part = capture.parts[p];
        model_observation::Scene single;
        single.objects.push_back(scene.objects[objectOfPart[p]]);
        std::vector<Bounds> boxes;
        for (const std::int32_t index : perObject[objectOfPart[p]].triangles) {
            model_observation::SceneTriangle t = scene.triangles[std::size_t(index)];
            // The single scene has one object, so each copied triangle must point to index 0
            // instead of its old object number.
            t.object = 0;
            Bounds box = triangleBounds({t.a, t.b, t.c});
            // The small margin gives flat, axis-aligned triangles a box with some thickness. Boxes
            // and triangles are filled in step, so both share the same index.
            box.min -= Vec3{1e-7, 1e-7, 1e-7};
            box.max += Vec3{1e-7, 1e-7, 1e-7};
            boxes.push_back(box);
            single.triangles.push_back(t);
        }
        single.tree.build(boxes);
        single.focusBounds = part.bounds;
        single.bounds = part.bounds;
        const model_observation::ViewFrame frame
            = model_observation::viewFrame(single, 160, 118, 37.0, -20.0, false, 42.0, 0.0, 0.0, std::nullopt);
        const int number = int(p) + 1;
        const QImage thumbnail = model_observation::renderLabelledImage(single, frame, {number}, cancel);
        // Thumbnail 10 goes to column 2 of row 1, at x 320 and y 594. The caption shows the part
        // number, not the thumbnail's place, because filtering and sorting may have changed the
        // order.
        const int column = int(i % 8);
        const int row = int(i / 8);
        painter.drawImage(160 * column, 476 + 118 * row, thumbnail);
        painter.drawText(QPoint(160 * column + 5, 493 + 118 * row), QStringLiteral("P%1").arg(number));
    }
    painter.end();
    capture.image = image;
    return capture;
}

} // namespace ruvo::ai_scene

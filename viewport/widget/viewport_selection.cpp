// Selection outlines, sub-element batches, context targets, selection bounds and the gizmo.
#include "viewport/widget/viewport.h"
#include "viewport/widget/view_geometry.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_gl_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_transform_state.h"

#include "geometry/exact/entity_shape.h"
#include "model/records/performance_log.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"

#include <BRepBuilderAPI_Transform.hxx>
#include <Standard_Failure.hxx>
#include <Standard_OutOfRange.hxx>

#include <algorithm>

namespace ruvo {

namespace {

// 24-byte batch vertex: position, section member and two trailing floats.
struct BatchVertex {
    float x, y, z;
    float member;
    float tail0, tail1;
};
// The draw code passes the stride 24 and the offset 12 as plain numbers, so the layout must stay
// six packed floats of 4 bytes, with member right after x, y and z.
static_assert(sizeof(BatchVertex) == 24);

void count(const char* name, double value = 1.0)
{
    PerformanceLog& log = PerformanceLog::instance();
    if (log.isEnabled())
        log.add(QString::fromLatin1(name), value);
}

// The section flag takes the place of the normal's first component. The other two fill the tail,
// which the attribute pointers set here do not read.
BatchVertex batchVertex(const MeshVertex& v, float member)
{
    return {v.position[0], v.position[1], v.position[2], member, v.normal[1], v.normal[2]};
}

bool sameItems(const std::vector<SelectionItem>& a, const std::vector<SelectionItem>& b)
{
    return a == b;
}

} // namespace

// Compares element by element, so the same objects in another order count as a change and cause a
// new upload.
bool sameOutlineKeys(const std::vector<OutlineBatchKey>& a, const std::vector<OutlineBatchKey>& b)
{
    return a == b;
}

// Climbs from an entity to the ancestor, or itself, that sits directly inside the edit context.
// With context A and the chain part, B, A, the answer for the part is B. The memo is keyed by id
// alone, so its entries hold for one edit context and one state of the scene.
QString Viewport::contextTarget(const QString& id)
{
    const auto memo = displayState->contextTargetMemo.constFind(id);
    if (memo != displayState->contextTargetMemo.cend())
        return *memo;
    const std::vector<Entity>& objects = sceneObjects();
    // The index is filled on first use and stores pointers into the scene's entity vector, so it
    // must be emptied whenever that vector changes.
    if (displayState->contextEntityIndex.isEmpty()) {
        displayState->contextEntityIndex.reserve(static_cast<qsizetype>(objects.size()));
        for (const Entity& e : objects)
            displayState->contextEntityIndex.insert(e.id, &e);
    }
    const Entity* e = displayState->contextEntityIndex.value(id, nullptr);
    // The step limit ends the walk if parent links form a loop, since a proper chain cannot be
    // longer than the number of objects.
    for (std::size_t step = 0; e && step < objects.size(); ++step) {
        if (e->parentId == selection.editContext) {
            displayState->contextTargetMemo.insert(id, e->id);
            return e->id;
        }
        // Comes after the context test, so with an empty edit context a root entity is returned
        // instead of ending the walk.
        if (e->parentId.isEmpty())
            break;
        e = displayState->contextEntityIndex.value(e->parentId, nullptr);
    }
    // Failures are remembered too, as an empty string, so a later query for the same id does not
    // climb again.
    displayState->contextTargetMemo.insert(id, QString());
    return {};
}

void Viewport::drawSelectionOutlines()
{
    // With nothing selected the buffers are freed and the batches reset. Their keys go as well, so
    // the next selection is uploaded afresh.
    if (displayState->selectedObjects.isEmpty()) {
        for (OutlineBatch& batch : glState->selectionOutlineBatches) {
            if (batch.buffer != 0) {
                glDeleteBuffers(1, &batch.buffer);
                batch = OutlineBatch{};
            }
        }
        return;
    }
    glState->selectionLineProgram.bind();
    glState->selectionLineProgram.setUniformValue("viewport",
                                                  QVector2D(static_cast<float>(width()), static_cast<float>(height())));
    glState->selectionLineProgram.setUniformValue("strokeWidth", 2.0f);
    glBindVertexArray(glState->vertexArray);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    // Pass 0 draws the selected objects that stay in place, pass 1 those in the transform preview.
    // The preview matrix is applied through the uniform, so a drag that changes just the transform
    // needs no new vertex upload.
    for (int p = 0; p < 2; ++p) {
        if (p == 1 && !transformState->transformPreview.active)
            break;
        const QMatrix4x4 model = p == 0 ? QMatrix4x4() : gtrsfMatrix(transformState->transformPreview.transform);
        glState->selectionLineProgram.setUniformValue("mvp", cameraState->viewProjectionMatrix * model);
        setSectionUniforms(glState->selectionLineProgram, model, true);
        std::vector<const DisplayObject*> collected;
        std::vector<OutlineBatchKey> keys;
        for (const DisplayObject& s : sceneRenderer.objects) {
            if (s.infiniteGuide || s.mesh.lineVertices.empty())
                continue;
            // Mesh entities get an outline in display modes 1 and 2 only.
            if (s.entity.kind == EntityKind::Mesh && displayState->displayMode != 1 && displayState->displayMode != 2)
                continue;
            if (!selectedForDisplay(s))
                continue;
            const bool moving
                = transformState->transformPreview.active && transformState->transformPreview.ids.contains(s.id);
            // Sends each object to exactly one pass, so a moving object is not outlined at its old
            // place as well.
            if (moving != (p == 1))
                continue;
            collected.push_back(&s);
            keys.push_back({s.id, s.meshSerial});
        }
        OutlineBatch& batch = glState->selectionOutlineBatches[static_cast<std::size_t>(p)];
        // The upload is skipped while ids and mesh serials match those of the last one. If the
        // last object leaves a pass, the keys differ once more, and the empty upload sets
        // vertexCount to 0, which stops the drawing below.
        if (!sameOutlineKeys(keys, batch.keys)) {
            if (batch.buffer == 0)
                glGenBuffers(1, &batch.buffer);
            std::vector<BatchVertex> vertices;
            for (const DisplayObject* s : collected) {
                const float member = isSectioned(s->id) ? 1.0f : 0.0f;
                for (const MeshVertex& v : s->mesh.lineVertices)
                    vertices.push_back(batchVertex(v, member));
            }
            const auto bytes = static_cast<GLsizeiptr>(vertices.size() * sizeof(BatchVertex));
            glBindBuffer(GL_ARRAY_BUFFER, batch.buffer);
            glBufferData(GL_ARRAY_BUFFER, bytes, vertices.data(), GL_STATIC_DRAW);
            count("selection_gpu_upload_bytes", static_cast<double>(bytes));
            batch.keys = std::move(keys);
            batch.vertexCount = static_cast<int>(vertices.size());
        }
        if (batch.vertexCount > 0) {
            glBindBuffer(GL_ARRAY_BUFFER, batch.buffer);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
            glVertexAttribPointer(1, 1, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(12));
            glDrawArrays(GL_LINES, 0, batch.vertexCount);
            count("draw_calls");
            // GL_LINES uses two vertices per segment, so 48 vertices count as 24 segments.
            count("gpu_selection_segments", static_cast<double>(batch.vertexCount / 2));
        }
    }
    // Once the preview is over, the loop above leaves before pass 1, so the moving batch has to be
    // freed here.
    if (!transformState->transformPreview.active && glState->selectionOutlineBatches[1].buffer != 0) {
        glDeleteBuffers(1, &glState->selectionOutlineBatches[1].buffer);
        glState->selectionOutlineBatches[1] = OutlineBatch{};
    }
    glBindVertexArray(0);
    glState->selectionLineProgram.release();
}

void Viewport::drawSubElementSelection()
{
    // The keys cover each object in the scene, not just those with selected parts, so a changed
    // mesh anywhere triggers a rebuild of the batches.
    std::vector<OutlineBatchKey> keys;
    keys.reserve(sceneRenderer.objects.size());
    for (const DisplayObject& object : sceneRenderer.objects)
        keys.push_back({object.id, object.meshSerial});
    const QSet<QString> moving
        = transformState->transformPreview.active ? transformState->transformPreview.ids : QSet<QString>();
    // The batches depend on the selected items, the meshes and the set of moving ids. The
    // transform itself is left out because bindBatch() applies it at draw time.
    if (!sameItems(selection.items, glState->subElementSelection) || !sameOutlineKeys(glState->subElementKeys, keys)
        || moving != glState->subElementMovingIds) {
        QHash<QString, QSet<int>> faces;
        QHash<QString, QSet<int>> edges;
        QHash<QString, QList<int>> vertices;
        for (const SelectionItem& item : selection.items) {
            // Kind 1 is a face, 2 an edge and 3 a vertex. Sets drop repeated faces and edges,
            // while the vertex list needs its own check so that a point is not drawn twice.
            if (item.kind == 1)
                faces[item.objectId].insert(item.index);
            else if (item.kind == 2)
                edges[item.objectId].insert(item.index);
            else if (item.kind == 3 && !vertices[item.objectId].contains(item.index))
                vertices[item.objectId].append(item.index);
        }
        // Lists 0 and 1 hold the borders of selected faces and the directly selected edges, lists
        // 2 and 3 the same for moving objects. Lists 4 and 5 hold points, resting and moving. The
        // draw loops below rely on this order.
        std::array<std::vector<BatchVertex>, 6> lists;
        for (const DisplayObject& object : sceneRenderer.objects) {
            if (object.infiniteGuide)
                continue;
            const bool hasFaces = faces.contains(object.id);
            const bool hasEdges = edges.contains(object.id);
            const bool hasVertices = vertices.contains(object.id);
            if (!hasFaces && !hasEdges && !hasVertices)
                continue;
            const QSet<int> explicitEdges = edges.value(object.id);
            QSet<int> allEdges = explicitEdges;
            if (object.topology) {
                // A selected face is shown by its border. faceEdges gives positions in edgeRanges,
                // which are translated to the edge's own index, because the loop over the ranges
                // below compares indices rather than positions.
                for (int f : faces.value(object.id)) {
                    const auto it = object.topology->faceEdges.constFind(f);
                    if (it == object.topology->faceEdges.cend())
                        continue;
                    for (std::int32_t position : *it)
                        if (position >= 0 && static_cast<std::size_t>(position) < object.mesh.edgeRanges.size())
                            allEdges.insert(object.mesh.edgeRanges[static_cast<std::size_t>(position)].index);
                }
            }
            const std::size_t m = moving.contains(object.id) ? 1 : 0;
            const float member = isSectioned(object.id) ? 1.0f : 0.0f;
            if (object.topology) {
                for (int v : vertices.value(object.id)) {
                    // Vertex indices count from 1, so index 1 reads vertexPoints[0]. Zero,
                    // negative and too large indices are skipped.
                    if (v >= 1 && static_cast<std::size_t>(v) <= object.topology->vertexPoints.size()) {
                        const Vec3& p = object.topology->vertexPoints[static_cast<std::size_t>(v - 1)];
                        lists[4 + m].push_back({static_cast<float>(p.x), static_cast<float>(p.y),
                                                static_cast<float>(p.z), member, 0.0f, 1.0f});
                    }
                }
            }
            for (const MeshRange& range : object.mesh.edgeRanges) {
                if (!allEdges.contains(range.index))
                    continue;
                // On a moving object a directly selected edge goes to 2 * 1 + 1 = 3 and a mere
                // face border to 2. An edge that is both counts as directly selected, so it is
                // drawn once, with the wider stroke.
                const std::size_t batch = 2 * m + (explicitEdges.contains(range.index) ? 1 : 0);
                // Clamps the range to the vertices present, so a range that runs past the end is
                // cut short instead of read out of bounds.
                const std::size_t last = std::min<std::size_t>(range.first + range.count, object.mesh.lineVertices.size());
                for (std::size_t i = range.first; i < last; ++i)
                    lists[batch].push_back(batchVertex(object.mesh.lineVertices[i], member));
            }
        }
        for (std::size_t i = 0; i < 6; ++i) {
            OutlineBatch& batch = glState->subElementBatches[i];
            // An empty list gives up its buffer, and the reset sets the vertex count the draw
            // loops test, so they pass over the batch.
            if (lists[i].empty()) {
                if (batch.buffer != 0)
                    glDeleteBuffers(1, &batch.buffer);
                batch = OutlineBatch{};
                continue;
            }
            if (batch.buffer == 0)
                glGenBuffers(1, &batch.buffer);
            const auto bytes = static_cast<GLsizeiptr>(lists[i].size() * sizeof(BatchVertex));
            glBindBuffer(GL_ARRAY_BUFFER, batch.buffer);
            glBufferData(GL_ARRAY_BUFFER, bytes, lists[i].data(), GL_STATIC_DRAW);
            batch.vertexCount = static_cast<int>(bytes / 24);
            count("subselection_gpu_upload_bytes", static_cast<double>(bytes));
        }
        // Stores what the rebuild test compares. It has to follow the uploads, so that the stored
        // values describe what the buffers now hold.
        glState->subElementSelection = selection.items;
        glState->subElementKeys = std::move(keys);
        glState->subElementMovingIds = moving;
        count("subselection_batch_builds");
    }

    // Points the current program and vertex array at one batch. Batches 2, 3 and 5 take the
    // preview transform, while 0, 1 and 4 stay in place. The program must already be bound, since
    // uniforms go to the bound program, and the attribute pointers take their data from the buffer
    // bound just before them.
    const auto bindBatch = [this](QOpenGLShaderProgram& program, std::size_t i) {
        const QMatrix4x4 model = (i >= 2 && (i != 4) && transformState->transformPreview.active)
            ? gtrsfMatrix(transformState->transformPreview.transform)
            : QMatrix4x4();
        program.setUniformValue("mvp", cameraState->viewProjectionMatrix * model);
        setSectionUniforms(program, model, true);
        glBindBuffer(GL_ARRAY_BUFFER, glState->subElementBatches[i].buffer);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
        glVertexAttribPointer(1, 1, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(12));
    };
    glState->selectionLineProgram.bind();
    glState->selectionLineProgram.setUniformValue("viewport",
                                                  QVector2D(static_cast<float>(width()), static_cast<float>(height())));
    glBindVertexArray(glState->vertexArray);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    for (std::size_t i = 0; i < 4; ++i) {
        const OutlineBatch& batch = glState->subElementBatches[i];
        if (batch.vertexCount <= 0)
            continue;
        bindBatch(glState->selectionLineProgram, i);
        // Odd batches hold the directly selected edges and get twice the stroke of face borders.
        glState->selectionLineProgram.setUniformValue("strokeWidth", (i % 2 == 1) ? 4.0f : 2.0f);
        glDrawArrays(GL_LINES, 0, batch.vertexCount);
        count("draw_calls");
        count("gpu_subselection_segments", static_cast<double>(batch.vertexCount / 2));
    }
    glState->selectionLineProgram.release();
    glState->selectionPointProgram.bind();
    // Scaled by the device pixel ratio so that points keep their apparent size: a ratio of 2 gives
    // 24.
    glState->selectionPointProgram.setUniformValue("pointSize", static_cast<float>(devicePixelRatioF() * 12.0));
    // Lets the shader set the point size. It is switched off again after the loop so that later
    // point drawing is not affected.
    glEnable(GL_PROGRAM_POINT_SIZE);
    for (std::size_t i = 4; i < 6; ++i) {
        const OutlineBatch& batch = glState->subElementBatches[i];
        if (batch.vertexCount <= 0)
            continue;
        bindBatch(glState->selectionPointProgram, i);
        glDrawArrays(GL_POINTS, 0, batch.vertexCount);
        count("draw_calls");
        count("gpu_selected_points", static_cast<double>(batch.vertexCount));
    }
    glDisable(GL_PROGRAM_POINT_SIZE);
    glBindVertexArray(0);
    glState->selectionPointProgram.release();
}

// ---- selection bounds, gizmo, live edit ----

void Viewport::addSelectionBounds(const TopoDS_Shape& shape, std::optional<Bounds> box)
{
    Bounds b;
    // A box handed in is taken as it is, so the caller must already have measured it in the
    // selection frame.
    if (box) {
        b = *box;
    } else if (transformState->selectionFrame.Form() != gp_Identity) {
        // Moving the shape by the inverse frame makes the box align with the frame's axes instead
        // of the world's. The false asks for no copy of the geometry.
        BRepBuilderAPI_Transform moved(shape, transformState->selectionFrame.Inverted(), false);
        b = shapeBounds(moved.Shape());
    } else {
        b = shapeBounds(shape);
    }
    // The first box replaces the bounds and later ones extend them. updateGizmo() clears the flag
    // before measuring, so a box from the previous selection is not mixed in.
    if (!transformState->selectionBoundsValid) {
        transformState->selectionBounds = b;
        transformState->selectionBoundsValid = true;
    } else {
        transformState->selectionBounds.unite(b);
    }
    count("selection_bounds_shapes");
}

void Viewport::updateGizmo()
{
    // While a handle is being dragged the gizmo is left untouched, so the handles are not rebuilt
    // in the middle of the drag.
    if (transformState->activeGizmoHandle)
        return;
    const std::vector<Entity>& scene = sceneObjects();
    // The gizmo is needed when it is enabled, for tool 11, or when a group is selected as a whole.
    // Otherwise its handles are removed.
    bool needed = transformState->gizmo.enabled || toolState->tool == 11;
    if (!needed) {
        for (const SelectionItem& item : selection.items) {
            if (item.kind != 0)
                continue;
            const Entity* e = findEntity(scene, item.objectId);
            if (e && e->kind == EntityKind::Group) {
                needed = true;
                break;
            }
        }
    }
    if (!needed) {
        transformState->gizmo.handles.clear();
        return;
    }
    try {
        const auto revision = static_cast<std::int64_t>(sceneRenderer.version);
        // Measuring is repeated only when the scene version, the selection, the orientation mode
        // or the edit context changes. A camera move or a new preview transform reuses the bounds
        // and goes straight to the rebuild below.
        if (transformState->gizmoSceneRevision != revision
            || !sameItems(transformState->gizmoSelection, selection.items)
            || transformState->gizmoBoundsLocal != transformState->gizmoLocalOrientation
            || transformState->gizmoEditContext != selection.editContext) {
            ScopedTimer timer("selection_bounds");
            transformState->selectionBoundsValid = false;
            transformState->selectionFrame = gp_Trsf();
            // During a preview the roots and the frame come from the entities as they were before
            // the edit, because the preview transform is put on top of the frame further down.
            const std::vector<Entity>& list
                = transformState->transformPreview.active ? transaction.baseEntities : scene;
            const QList<QString> roots = selectionRoots(list, selection.selectedIds());
            // Local axes need a single root to take them from. With several roots the frame stays
            // the identity and the box follows the world axes.
            if (transformState->gizmoLocalOrientation && roots.size() == 1)
                transformState->selectionFrame = worldTransform(list, roots.front());
            QSet<QString> whole;
            QHash<QString, std::vector<std::pair<int, int>>> parts;
            for (const SelectionItem& item : selection.items) {
                if (item.kind == 0) {
                    // Whole items are expanded to their descendants, so a selected group is
                    // measured through the drawn objects beneath it.
                    for (const QString& id : descendantIds(list, item.objectId, true))
                        whole.insert(id);
                } else {
                    parts[item.objectId].push_back({item.kind, item.index});
                }
            }
            for (const DisplayObject& object : sceneRenderer.objects) {
                if (!object.topology)
                    continue;
                if (whole.contains(object.id)) {
                    // With no frame the stored bounds can be used directly. A box turned with the
                    // object cannot be derived from them, so the other branches measure again.
                    if (transformState->selectionFrame.Form() == gp_Identity) {
                        addSelectionBounds(object.shape, object.topology->bounds);
                    } else if (object.entity.kind == EntityKind::Mesh) {
                        Entity copy = object.entity;
                        // The inverse frame goes on the left: it acts after the mesh's own
                        // placement and brings the result into the selection frame. The null shape
                        // below goes unread, because a box is passed with it.
                        setLocalTransform(copy, transformState->selectionFrame.Inverted() * localTransform(copy));
                        addSelectionBounds(TopoDS_Shape(), entityBounds(copy));
                    } else {
                        addSelectionBounds(object.shape, std::nullopt);
                    }
                    // An object selected as a whole already contains its parts, so parts of it
                    // that are selected too are not measured again.
                    continue;
                }
                const auto found = parts.constFind(object.id);
                if (found == parts.cend())
                    continue;
                for (const auto& [kind, index] : *found) {
                    const TopTools_IndexedMapOfShape& map = kind == 1 ? object.topology->faces
                        : kind == 2                                   ? object.topology->edges
                                                                      : object.topology->vertices;
                    // Map indices run from 1 to Extent(). An index outside, as after an edit that
                    // removed a face, ends the measuring through the handler below, which removes
                    // the handles.
                    if (index < 1 || index > map.Extent())
                        throw Standard_OutOfRange("NCollection_IndexedMap::FindKey");
                    addSelectionBounds(map.FindKey(index), std::nullopt);
                    count("selection_bounds_cached_refs");
                }
            }
            // Stored after the loop has finished, so a failure halfway does not mark the partial
            // bounds as current.
            transformState->gizmoSceneRevision = revision;
            transformState->gizmoSelection = selection.items;
            transformState->gizmoBoundsLocal = transformState->gizmoLocalOrientation;
            transformState->gizmoEditContext = selection.editContext;
        }
        if (transformState->selectionBoundsValid) {
            gp_GTrsf placement(transformState->selectionFrame);
            // The preview multiplies from the left: a point goes first from the selection frame to
            // the world and is then moved by the preview.
            if (transformState->transformPreview.active)
                placement = transformState->transformPreview.transform.Multiplied(placement);
            // The third argument grows with the camera distance, 13 at a distance of 100, which
            // offsets the shrinking of distant things on screen.
            transformState->gizmo.rebuild(
                transformState->selectionBounds, placement, cameraState->cameraDistance * 0.13,
                [this](const Vec3& p) { return projectToScreen(p); }, toolState->tool == 11);
        } else {
            transformState->gizmo.handles.clear();
            transformState->gizmo.boxCorners.clear();
        }
    } catch (const Standard_Failure&) {
        // Marks the bounds as unmeasured, so the next call tries again instead of reusing what the
        // failed attempt left.
        transformState->gizmoSceneRevision = -1;
        transformState->gizmo.handles.clear();
    } catch (const std::exception&) {
        transformState->gizmoSceneRevision = -1;
        transformState->gizmo.handles.clear();
    }
}

// Puts back the display object that was set aside for a live edit, and does nothing if there is
// none.
void Viewport::restoreLiveEdit()
{
    if (!transformState->liveEditOriginal)
        return;
    for (DisplayObject& object : sceneRenderer.objects) {
        if (object.id != transformState->liveEditOriginal->id)
            continue;
        forgetObjectUpload(object.id);
        for (OutlineBatch& batch : glState->selectionOutlineBatches) {
            // The restored mesh could carry the same id and serial as a stored key, so the keys
            // are cleared to force new vertices. The GL buffers stay and are filled again at the
            // next upload.
            batch.keys.clear();
            batch.vertexCount = 0;
        }
        // The scene holds at least this object, so its key list cannot be empty and the comparison
        // in drawSubElementSelection() is bound to fail.
        glState->subElementKeys.clear();
        // The stored original is moved from here, so the loop has to stop at once: its test reads
        // the original's id.
        object = std::move(*transformState->liveEditOriginal);
        break;
    }
    transformState->liveEditOriginal.reset();
}

} // namespace ruvo

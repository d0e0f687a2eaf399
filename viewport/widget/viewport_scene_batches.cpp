// The modelling display's static meshes merged into a few buffers per colour,
// kept in step with the display objects by their mesh serials.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_gl_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_overlay_state.h"
#include "viewport/widget/viewport_scene_batches.h"
#include "viewport/widget/viewport_section_state.h"
#include "viewport/widget/viewport_transform_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include "model/records/performance_log.h"

#include <QVector4D>

#include <algorithm>

namespace ruvo {

namespace {

// Packs the vertices of static objects into shared GL buffers and draws them in runs between the
// objects that are drawn one by one. updateSceneBatches sorts objects into batches, uploads what
// changed and resets the draw cursors. markOwnFaces and markOwnEdges read the tables it fills, so
// they must come after it, and drawBatchesBefore then moves the cursors forward through the scene.
// An id passed to forgetObjectUpload waits in a shared set until the next update.
std::uint32_t memberCount(const DisplayObject& object, bool faces)
{
    return static_cast<std::uint32_t>(faces ? object.mesh.vertices.size() : object.mesh.lineVertices.size());
}

// Returns a reference into the object, so it is good only until that mesh is changed or the object
// moves in memory.
const std::vector<MeshVertex>& memberVertices(const DisplayObject& object, bool faces)
{
    return faces ? object.mesh.vertices : object.mesh.lineVertices;
}

// Called once for each batch that uploads, with the sum of its bytes, so the last counter counts
// batches touched and not members.
void countUpload(double bytes)
{
    PerformanceLog& log = PerformanceLog::instance();
    if (!log.isEnabled())
        return;
    log.add(QStringLiteral("gpu_upload_bytes"), bytes);
    log.add(QStringLiteral("model_gpu_upload_bytes"), bytes);
    log.add(QStringLiteral("gpu_batch_uploads"));
}

} // namespace

// An object sits in at most one face batch, so none is counted twice. Objects with only their
// edges batched are left out.
std::size_t batchedObjectCount(const SceneBatches& batches)
{
    std::size_t count = 0;
    for (const SceneBatch& batch : batches.batches)
        if (batch.faces)
            count += batch.members.size();
    return count;
}

// The pointer goes into a batch's member list and lasts only until the batches are next updated or
// released. Null means that the object has no batched faces.
const SceneBatchMember* batchedFaces(const SceneBatches& batches, const QString& id)
{
    for (const SceneBatch& batch : batches.batches)
        if (batch.faces)
            for (const SceneBatchMember& member : batch.members)
                if (member.id == id)
                    return &member;
    return nullptr;
}

bool Viewport::sceneBatchesUsable() const
{
    // The x-ray mode blends in scene order, the presented frame and the
    // section draw few objects their own way, and the walk culls objects out
    // of sight one by one: those keep the per-object path.
    return glState->sceneBatches.enabled && !overlayState->presented && displayState->displayMode != 3
        && !sectionState->section.enabled && !walkState->walkMode;
}

// With deleteBuffers true the GL context that owns the buffers must be current. With false the
// buffer names are only forgotten, which suits a context that is already gone.
void Viewport::releaseSceneBatches(bool deleteBuffers)
{
    SceneBatches& state = glState->sceneBatches;
    if (deleteBuffers)
        for (SceneBatch& batch : state.batches)
            if (batch.buffer != 0)
                glDeleteBuffers(1, &batch.buffer);
    state.batches.clear();
    state.staleIds.clear();
}

void Viewport::forgetObjectUpload(const QString& id)
{
    // A batched object owns no buffer set of its own: none is made for it here.
    const auto set = glState->meshBuffers.find(id);
    if (set != glState->meshBuffers.end()) {
        set->uploadedRevision = 0;
        set->paintedRevision = 0;
    }
    // When the serials and the vertex count stay the same, this entry is what makes the next
    // update send the vertices again. An id that is in no batch does no harm: the update clears
    // the whole set.
    glState->sceneBatches.staleIds.insert(id);
}

void Viewport::updateSceneBatches()
{
    SceneBatches& state = glState->sceneBatches;
    const std::vector<DisplayObject>& objects = sceneRenderer.objects;
    const auto n = static_cast<std::int32_t>(objects.size());

    // Batches left empty by the last frame go now, so indexes stay dense.
    std::erase_if(state.batches, [](const SceneBatch& batch) { return !batch.used; });
    // Position p falls in chunk p / 1024, so this is always enough: 2500 objects give chunks 0 to
    // 2, and an empty scene still gets one chunk.
    const std::int32_t chunks = n / sceneBatchChunk + 1;
    std::vector<std::vector<std::int32_t>> byChunk(static_cast<std::size_t>(chunks));
    for (std::size_t i = 0; i < state.batches.size(); ++i) {
        SceneBatch& batch = state.batches[i];
        batch.positions.clear();
        batch.used = false;
        // A batch past the last chunk, after the scene has shrunk, is not listed. It gets no
        // positions and is emptied in the upload loop below.
        if (batch.chunk < chunks)
            byChunk[static_cast<std::size_t>(batch.chunk)].push_back(static_cast<std::int32_t>(i));
    }
    // Finds or adds the batch for a kind, colour and chunk. It returns an index because push_back
    // may move the batches and leave a reference dangling. Edges match whatever their object's
    // colour, since they are all drawn in the one edge colour.
    const auto batchFor = [&](bool faces, const QColor& colour, std::int32_t chunk) {
        std::vector<std::int32_t>& list = byChunk[static_cast<std::size_t>(chunk)];
        for (std::int32_t index : list) {
            const SceneBatch& batch = state.batches[static_cast<std::size_t>(index)];
            if (batch.faces == faces && (!faces || batch.colour == colour))
                return index;
        }
        SceneBatch batch;
        batch.faces = faces;
        batch.colour = faces ? colour : QColor();
        batch.chunk = chunk;
        state.batches.push_back(std::move(batch));
        const auto index = static_cast<std::int32_t>(state.batches.size() - 1);
        list.push_back(index);
        return index;
    };

    const bool materialPreview = displayState->materialPreview && displayState->displayMode == 0;
    state.faceBatch.assign(static_cast<std::size_t>(n), -1);
    state.edgeBatch.assign(static_cast<std::size_t>(n), -1);
    for (std::int32_t p = 0; p < n; ++p) {
        const DisplayObject& r = objects[static_cast<std::size_t>(p)];
        if (r.entity.kind == EntityKind::Mesh || r.hidden || r.guide || r.infiniteGuide)
            continue;
        const std::int32_t chunk = p / sceneBatchChunk;
        // A batch is drawn in a single colour, so objects with face colours, or with materials
        // while those are previewed, keep -1 here and are drawn by themselves. Their edges may
        // still be batched.
        if (r.faceColors.isEmpty() && !r.mesh.vertices.empty()
            && !(materialPreview && (!r.renderMaterial.isEmpty() || !r.renderFaceMaterials.isEmpty()))) {
            const std::int32_t index = batchFor(true, r.color, chunk);
            // Positions are added while p rises, so each list is in ascending order. The cursor
            // walk in drawBatchesBefore depends on that.
            state.batches[static_cast<std::size_t>(index)].positions.push_back(p);
            state.faceBatch[static_cast<std::size_t>(p)] = index;
        }
        if (!r.electrical && !r.mesh.lineVertices.empty()) {
            const std::int32_t index = batchFor(false, QColor(), chunk);
            state.batches[static_cast<std::size_t>(index)].positions.push_back(p);
            state.edgeBatch[static_cast<std::size_t>(p)] = index;
        }
    }

    std::vector<MeshVertex> staging;
    for (SceneBatch& batch : state.batches) {
        if (batch.positions.empty()) {
            // The buffer must be deleted here, because the erase at the start of the next update
            // drops the record without any GL call. The flag stays false so that the erase finds
            // it.
            if (batch.buffer != 0)
                glDeleteBuffers(1, &batch.buffer);
            batch.buffer = 0;
            batch.members.clear();
            continue;
        }
        batch.used = true;
        // Same objects with the same vertex counts: only changed members go up.
        bool rebuild = batch.buffer == 0 || batch.positions.size() != batch.members.size();
        std::vector<std::size_t> changed;
        // Stops at the first mismatch, so the changed list is complete only when no rebuild is
        // needed.
        for (std::size_t i = 0; !rebuild && i < batch.positions.size(); ++i) {
            const DisplayObject& r = objects[static_cast<std::size_t>(batch.positions[i])];
            const SceneBatchMember& member = batch.members[i];
            // A new count shifts every later member. With counts 12, 36 and 12 the third starts at
            // 48; if the second drops to 30 it must start at 42, so the whole buffer is laid out
            // again.
            if (member.id != r.id || member.count != memberCount(r, batch.faces))
                rebuild = true;
            else if (member.meshSerial != r.meshSerial || member.editSerial != r.editSerial
                     || (!state.staleIds.isEmpty() && state.staleIds.contains(r.id)))
                changed.push_back(i);
        }
        if (!rebuild) {
            if (changed.empty())
                continue;
            glBindBuffer(GL_ARRAY_BUFFER, batch.buffer);
            double bytes = 0.0;
            for (std::size_t i : changed) {
                const DisplayObject& r = objects[static_cast<std::size_t>(batch.positions[i])];
                SceneBatchMember& member = batch.members[i];
                const auto size = static_cast<GLsizeiptr>(member.count * sizeof(MeshVertex));
                // Overwrites just this member's range, which fits because its count was found
                // equal above. At 24 bytes a vertex, a member whose first vertex is 48 starts at
                // byte 1152.
                glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(member.first * sizeof(MeshVertex)), size,
                                memberVertices(r, batch.faces).data());
                member.meshSerial = r.meshSerial;
                member.editSerial = r.editSerial;
                bytes += static_cast<double>(size);
            }
            countUpload(bytes);
            continue;
        }
        batch.members.clear();
        batch.members.reserve(batch.positions.size());
        staging.clear();
        for (std::int32_t p : batch.positions) {
            const DisplayObject& r = objects[static_cast<std::size_t>(p)];
            const std::vector<MeshVertex>& vertices = memberVertices(r, batch.faces);
            // The start is the staging size before the append, so members follow each other
            // without gaps and a run of them can go out in one draw call.
            batch.members.push_back({r.id, r.meshSerial, r.editSerial, static_cast<std::uint32_t>(staging.size()),
                                     static_cast<std::uint32_t>(vertices.size())});
            staging.insert(staging.end(), vertices.begin(), vertices.end());
        }
        // A rebuild keeps the buffer name and glBufferData replaces its storage, so a name is
        // generated only for a batch that has none.
        if (batch.buffer == 0)
            glGenBuffers(1, &batch.buffer);
        batch.vertexCount = static_cast<std::uint32_t>(staging.size());
        const auto bytes = static_cast<GLsizeiptr>(staging.size() * sizeof(MeshVertex));
        glBindBuffer(GL_ARRAY_BUFFER, batch.buffer);
        glBufferData(GL_ARRAY_BUFFER, bytes, staging.data(), GL_STATIC_DRAW);
        countUpload(static_cast<double>(bytes));
    }
    // Cleared only after all batches were checked, since an object can be in both a face batch and
    // an edge batch.
    state.staleIds.clear();
    // One reset serves both passes, because faces and edges never share a batch and so have
    // cursors of their own.
    state.cursor.assign(state.batches.size(), 0);
}

bool Viewport::displacedThisFrame(const QString& id) const
{
    return transformState->transformPreview.active && transformState->transformPreview.ids.contains(id);
}

void Viewport::markOwnFaces()
{
    SceneBatches& state = glState->sceneBatches;
    const std::vector<DisplayObject>& objects = sceneRenderer.objects;
    // Starts at 1 so that an object without a batch counts as drawn by itself. Only batched
    // objects are examined below, and faceBatch must have an entry for each current object.
    state.ownFaces.assign(objects.size(), 1);
    const bool anyFaces = !displayState->selectedFaces.isEmpty();
    for (std::size_t p = 0; p < objects.size(); ++p) {
        if (state.faceBatch[p] < 0)
            continue;
        const DisplayObject& r = objects[p];
        bool own = selectedForDisplay(r) || hoveredForDisplay(r) || displacedThisFrame(r.id);
        if (!own && anyFaces) {
            const auto faces = displayState->selectedFaces.constFind(r.id);
            // An entry with an empty set of faces does not count as a selection.
            own = faces != displayState->selectedFaces.cend() && !faces->isEmpty();
        }
        if (!own && r.id == inputState->hoverPick.id && inputState->hoverPick.kind == 1
            && displayState->effectiveHover.kind == 1)
            own = true;
        state.ownFaces[p] = own ? 1 : 0;
    }
}

// Unlike the faces, edges are not taken out of their batch for a hover. The ids in pending come
// from the caller.
void Viewport::markOwnEdges(const QSet<QString>& pending)
{
    SceneBatches& state = glState->sceneBatches;
    const std::vector<DisplayObject>& objects = sceneRenderer.objects;
    state.ownEdges.assign(objects.size(), 1);
    for (std::size_t p = 0; p < objects.size(); ++p) {
        if (state.edgeBatch[p] < 0)
            continue;
        const DisplayObject& r = objects[p];
        const bool own = selectedForDisplay(r) || displacedThisFrame(r.id) || (!pending.isEmpty() && pending.contains(r.id));
        state.ownEdges[p] = own ? 1 : 0;
    }
}

// Draws the members below scene position end that no earlier call has passed, then steps over the
// object at end. Calls in a frame must use rising values, and each end must be an object drawn by
// itself or lie past the last one. With positions 0, 1, 2, 5 and 6, end 2 draws 0 and 1 and skips
// 2; end 7 then draws 5 and 6.
void Viewport::drawBatchesBefore(std::int32_t end, bool faces)
{
    SceneBatches& state = glState->sceneBatches;
    bool bound = false;
    for (std::size_t b = 0; b < state.batches.size(); ++b) {
        const SceneBatch& batch = state.batches[b];
        if (batch.faces != faces || batch.members.empty())
            continue;
        std::int32_t& cursor = state.cursor[b];
        const auto size = static_cast<std::int32_t>(batch.positions.size());
        std::int32_t last = cursor;
        while (last < size && batch.positions[static_cast<std::size_t>(last)] < end)
            ++last;
        if (last > cursor) {
            // The shared state is set up at the first run that has something to draw, so a call
            // with nothing to draw leaves the GL state alone.
            if (!bound) {
                // The same uniforms the object's own draw sets, so the pixels match.
                const QMatrix4x4 model;
                glState->modelProgram.bind();
                glState->modelProgram.setUniformValue(glState->modelUniforms.useFacePaint, 0);
                glState->modelProgram.setUniformValue(glState->modelUniforms.xrayPaint, 0);
                glState->modelProgram.setUniformValue(glState->modelUniforms.mvp,
                                                      cameraState->viewProjectionMatrix * model);
                // Passing false turns the section test off in the program, where an earlier draw
                // may have left it on.
                setSectionUniforms(glState->modelProgram, model, false);
                glState->modelProgram.setUniformValue(glState->modelUniforms.normalMatrix, model.normalMatrix());
                glBindVertexArray(glState->vertexArray);
                glEnableVertexAttribArray(0);
                glEnableVertexAttribArray(1);
                glDisableVertexAttribArray(2);
                bound = true;
            }
            QColor colour = displayState->edgeColor;
            bool lit = false;
            if (faces) {
                // Mode 2 replaces the batch's colour only while drawing; the batches stay grouped
                // by object colour.
                colour = displayState->displayMode == 2 ? displayState->backgroundColor : batch.colour;
                lit = displayState->displayMode != 2;
            }
            glState->modelProgram.setUniformValue(
                glState->modelUniforms.color,
                QVector4D(static_cast<float>(colour.redF()), static_cast<float>(colour.greenF()),
                          static_cast<float>(colour.blueF()), static_cast<float>(colour.alphaF())));
            glState->modelProgram.setUniformValue(glState->modelUniforms.lit, lit ? 1 : 0);
            glBindBuffer(GL_ARRAY_BUFFER, batch.buffer);
            // Each vertex is 24 bytes, with three floats at byte 0 and three more at byte 12. The
            // pointers take the buffer bound at the time of the call, so they are set again after
            // each bind.
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(12));
            const SceneBatchMember& first = batch.members[static_cast<std::size_t>(cursor)];
            const SceneBatchMember& back = batch.members[static_cast<std::size_t>(last - 1)];
            // The run spans from the first member's start to the last one's end. For members
            // starting at 12 and 48 with counts 36 and 12, that is 48 + 12 - 12 = 48 vertices from
            // vertex 12.
            glDrawArrays(faces ? GL_TRIANGLES : GL_LINES, static_cast<GLint>(first.first),
                         static_cast<GLsizei>(back.first + back.count - first.first));
            PerformanceLog& log = PerformanceLog::instance();
            if (log.isEnabled()) {
                log.add(QStringLiteral("draw_calls"));
                log.add(QStringLiteral("batch_draw_calls"));
            }
        }
        // The object at `end` is drawn by itself: the batch goes on after it.
        if (last < size && batch.positions[static_cast<std::size_t>(last)] == end)
            ++last;
        cursor = last;
    }
    if (bound) {
        glBindVertexArray(0);
        glState->modelProgram.release();
    }
}

} // namespace ruvo

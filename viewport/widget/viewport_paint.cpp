// GPU buffers, draw calls and the OpenGL frame with its face and edge passes.
#include "viewport/widget/viewport.h"
#include "viewport/widget/view_geometry.h"
#include "viewport/widget/viewport_overlay.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_drawing_job_state.h"
#include "viewport/widget/viewport_electrical_state.h"
#include "viewport/widget/viewport_gl_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_overlay_state.h"
#include "viewport/widget/viewport_paint_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_transform_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include "model/records/performance_log.h"
#include "model/records/scoped_timer.h"

#include <QVector4D>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace ruvo {

namespace {

// Adds to a named counter, by default one draw call; some callers pass a byte count instead.
// Nothing is recorded while the log is off.
void countDraw(double value = 1.0, const char* name = "draw_calls")
{
    PerformanceLog& log = PerformanceLog::instance();
    if (log.isEnabled())
        log.add(QString::fromLatin1(name), value);
}

// Puts red in the lowest byte. On a little-endian machine the bytes then lie in memory as r, g, b,
// a, the order in which drawObject() feeds them to attribute 2. Example: (255, 128, 0, 255) packs
// to 0xFF0080FF.
std::uint32_t packColour(const QColor& c)
{
    return static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8)
        | (static_cast<std::uint32_t>(c.blue()) << 16) | (static_cast<std::uint32_t>(c.alpha()) << 24);
}

QVector4D colourVector(const QColor& c)
{
    return QVector4D(static_cast<float>(c.redF()), static_cast<float>(c.greenF()), static_cast<float>(c.blueF()),
                     static_cast<float>(c.alphaF()));
}

bool isPolygonMesh(const DisplayObject& object)
{
    return object.entity.kind == EntityKind::Mesh;
}

} // namespace

// HVectorialPart() leaves the scale factor out, so it is multiplied back in. OCCT counts rows and
// columns from 1 and Qt from 0. The last row keeps the identity values set by the QMatrix4x4
// constructor.
QMatrix4x4 trsfMatrix(const gp_Trsf& t)
{
    QMatrix4x4 m;
    const double s = t.ScaleFactor();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            m(i, j) = static_cast<float>(s * t.HVectorialPart().Value(i + 1, j + 1));
        m(i, 3) = static_cast<float>(t.TranslationPart().Coord(i + 1));
    }
    return m;
}

// Counterpart of trsfMatrix() for transforms that may stretch axes unequally. It fills the upper
// three rows, translation included, and leaves the last row as identity.
QMatrix4x4 gtrsfMatrix(const gp_GTrsf& t)
{
    // Value() folds in the scale factor unless the form is gp_Other.
    QMatrix4x4 m;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j)
            m(i, j) = static_cast<float>(t.Value(i + 1, j + 1));
    }
    return m;
}

// Gives the matrix an object is shown with: identity unless it is a door in walk mode or part of
// the active transform preview. The preview replaces a door's matrix and is not combined with it.
QMatrix4x4 Viewport::objectMatrix(const QString& id) const
{
    QMatrix4x4 m;
    if (walkState->walkMode) {
        const auto door = walkState->walkDoors.constFind(id);
        if (door != walkState->walkDoors.cend())
            m = trsfMatrix(*door);
    }
    if (transformState->transformPreview.active && transformState->transformPreview.ids.contains(id))
        m = gtrsfMatrix(transformState->transformPreview.transform);
    return m;
}

// Brings an object's GPU buffers up to date and returns them. A new meshSerial uploads the mesh
// whole; a new editSerial sends just the vertices that moved. cornersNeeded asks for the unindexed
// corner buffer, and facePaint also for a colour at each corner. It makes GL calls, so the context
// must be current.
MeshBufferSet& Viewport::prepareGpuScene(const DisplayObject& object, bool facePaint, bool cornersNeeded)
{
    // The first lookup of an id creates an empty set, whose zero buffer names mean that nothing
    // has been generated yet.
    MeshBufferSet& set = glState->meshBuffers[object.id];
    if (set.faceBuffer == 0) {
        glGenBuffers(1, &set.faceBuffer);
        glGenBuffers(1, &set.edgeBuffer);
    }
    PerformanceLog& log = PerformanceLog::instance();
    const bool counting = log.isEnabled();
    // The mesh itself changed, so sizes may differ and the buffers are filled anew.
    if (set.uploadedRevision != object.meshSerial) {
        const auto upload = [&](GLuint buffer, const std::vector<MeshVertex>& vertices) {
            const auto bytes = static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex));
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
            glBufferData(GL_ARRAY_BUFFER, bytes, vertices.data(), GL_STATIC_DRAW);
            if (counting) {
                log.add(QStringLiteral("gpu_upload_bytes"), static_cast<double>(bytes));
                log.add(QStringLiteral("model_gpu_upload_bytes"), static_cast<double>(bytes));
            }
        };
        upload(set.edgeBuffer, object.mesh.lineVertices);
        upload(set.faceBuffer, object.mesh.vertices);
        uploadIndexedFaces(set, object);
        const std::vector<std::pair<float, float>>* uvs = object.topology ? &object.topology->uvs : nullptr;
        if (uvs && !uvs->empty()) {
            if (set.uvBuffer == 0)
                glGenBuffers(1, &set.uvBuffer);
            // The pairs are sent as they lie in memory, two floats to a corner.
            const auto bytes = static_cast<GLsizeiptr>(uvs->size() * 2 * sizeof(float));
            glBindBuffer(GL_ARRAY_BUFFER, set.uvBuffer);
            glBufferData(GL_ARRAY_BUFFER, bytes, uvs->data(), GL_STATIC_DRAW);
            if (counting)
                log.add(QStringLiteral("gpu_upload_bytes"), static_cast<double>(bytes));
        } else if (set.uvBuffer != 0) {
            // The mesh no longer has texture coordinates. Setting the name back to 0 marks the
            // buffer as absent, and a later mesh can generate a new one.
            glDeleteBuffers(1, &set.uvBuffer);
            set.uvBuffer = 0;
        }
        // A full upload already contains the edits made so far, so all three stamps move together.
        // Leaving one behind would send old runs again.
        set.uploadedRevision = object.meshSerial;
        set.uploadedEdit = object.editSerial;
        set.cornerEdit = object.editSerial;
        if (counting)
            log.add(QStringLiteral("gpu_object_uploads"));
    } else if (set.uploadedEdit != object.editSerial || (cornersNeeded && set.cornerEdit != object.editSerial)) {
        // Vertices moved in place: only their runs go up. An indexed mesh
        // leaves its corner buffer behind until a pass asks for it (or it
        // could not be indexed again).
        double bytes = 0.0;
        // follow() carries moved corners over to the shared vertices and collects which vertex and
        // index entries changed.
        if (set.indexed && set.uploadedEdit != object.editSerial) {
            std::vector<std::uint32_t> changed;
            std::vector<std::uint32_t> reindexed;
            bool follows = true;
            // Runs up to uploadedEdit are on the GPU already. After the first run that cannot be
            // followed, the rest are skipped, because the index is then rebuilt whole.
            for (const MovedVertexRun& run : object.movedRuns)
                if (run.edit > set.uploadedEdit && follows)
                    follows = set.indexed->follow(object.mesh.vertices, run.first, run.count, changed, reindexed);
            if (!follows) {
                uploadIndexedFaces(set, object);
            } else {
                // Entries closer than this go up as one range.
                constexpr std::uint32_t gap = 64;
                // Sends the listed entries, which must be in ascending order, with near neighbours
                // merged into one call. Entries 3, 10 and 200 become two ranges: 3 to 10, as the
                // step of 7 is within the gap, and 200 alone. The unchanged entries in between are
                // sent again with the values they already have.
                const auto sendRanges = [&](GLenum target, const std::vector<std::uint32_t>& at, const void* data,
                                            std::size_t stride) {
                    for (std::size_t i = 0; i < at.size();) {
                        std::size_t j = i + 1;
                        while (j < at.size() && at[j] - at[j - 1] <= gap)
                            ++j;
                        const std::uint32_t first = at[i];
                        const auto size = static_cast<GLsizeiptr>((at[j - 1] + 1 - first) * stride);
                        glBufferSubData(target, static_cast<GLintptr>(first * stride), size,
                                        static_cast<const char*>(data) + first * stride);
                        bytes += static_cast<double>(size);
                        i = j;
                    }
                };
                // Both branches below write to whatever is bound to GL_ARRAY_BUFFER, so this must
                // come first.
                glBindBuffer(GL_ARRAY_BUFFER, set.indexedVertexBuffer);
                if (set.indexed->vertices.size() > set.indexedVertexCapacity)
                    bytes += static_cast<double>(sendIndexedVertices(set)); // a crease outgrew the room left
                else
                    sendRanges(GL_ARRAY_BUFFER, changed, set.indexed->vertices.data(), sizeof(MeshVertex));
                if (!reindexed.empty()) {
                    // The element buffer binding is stored in the bound vertex array. The caller's
                    // array is remembered and bound again, or its own element binding would be
                    // overwritten.
                    GLint bound = 0;
                    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
                    glBindVertexArray(glState->vertexArray);
                    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, set.indexBuffer);
                    sendRanges(GL_ELEMENT_ARRAY_BUFFER, reindexed, set.indexed->indices.data(), sizeof(std::uint32_t));
                    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
                    glBindVertexArray(static_cast<GLuint>(bound));
                }
            }
        }
        // The corner buffer has a stamp of its own, because an indexed mesh may let it fall
        // several edits behind. With cornerEdit 3 and editSerial 5, the runs of edits 4 and 5 are
        // sent now. This relies on movedRuns still holding the runs newer than cornerEdit.
        if ((cornersNeeded || !set.indexed) && set.cornerEdit != object.editSerial) {
            glBindBuffer(GL_ARRAY_BUFFER, set.faceBuffer);
            for (const MovedVertexRun& run : object.movedRuns) {
                if (run.edit <= set.cornerEdit)
                    continue;
                // The sum is taken in size_t so that it cannot wrap at 32 bits, and is cut to the
                // vertex count; a run that starts past the end is skipped.
                const std::size_t end
                    = std::min<std::size_t>(run.first + std::size_t{run.count}, object.mesh.vertices.size());
                if (run.first >= end)
                    continue;
                const auto size = static_cast<GLsizeiptr>((end - run.first) * sizeof(MeshVertex));
                glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(run.first * sizeof(MeshVertex)), size,
                                object.mesh.vertices.data() + run.first);
                bytes += static_cast<double>(size);
            }
            set.cornerEdit = object.editSerial;
        }
        set.uploadedEdit = object.editSerial;
        if (counting) {
            log.add(QStringLiteral("gpu_upload_bytes"), bytes);
            log.add(QStringLiteral("model_gpu_upload_bytes"), bytes);
        }
    }
    if (!facePaint)
        return set;
    // Colours depend on the mesh, the object colour and the face colours. A moved vertex keeps its
    // colour, so editSerial plays no part in this check.
    if (set.paintBuffer != 0 && set.paintedRevision == object.meshSerial && set.paintedColor == object.color
        && set.paintedFaceColors == object.faceColors)
        return set;

    ScopedTimer timer("paint_gpu_prepare");
    const std::size_t n = object.mesh.vertices.size();
    // One packed colour for each corner. Corners outside the face ranges keep the object's colour,
    // as do faces without a colour of their own.
    std::vector<std::uint32_t> paint(n, packColour(object.color));
    for (const MeshRange& range : object.mesh.faceRanges) {
        const auto face = object.faceColors.constFind(range.index);
        const std::uint32_t value = packColour(face != object.faceColors.cend() ? *face : object.color);
        // Both ends are cut to the corner count, so a range reaching past the mesh cannot write
        // beyond the array.
        const std::size_t first = std::min<std::size_t>(range.first, n);
        const std::size_t last = std::min<std::size_t>(range.first + range.count, n);
        std::fill(paint.begin() + static_cast<std::ptrdiff_t>(first), paint.begin() + static_cast<std::ptrdiff_t>(last),
                  value);
    }
    if (set.paintBuffer == 0)
        glGenBuffers(1, &set.paintBuffer);
    const auto bytes = static_cast<GLsizeiptr>(n * 4);
    glBindBuffer(GL_ARRAY_BUFFER, set.paintBuffer);
    glBufferData(GL_ARRAY_BUFFER, bytes, paint.data(), GL_STATIC_DRAW);
    if (counting) {
        log.add(QStringLiteral("paint_gpu_upload_bytes"), static_cast<double>(bytes));
        log.add(QStringLiteral("gpu_upload_bytes"), static_cast<double>(bytes));
    }
    set.paintedRevision = object.meshSerial;
    set.paintedColor = object.color;
    set.paintedFaceColors = object.faceColors;
    return set;
}

// glDeleteBuffers() ignores names that are 0, so buffers that were never made need no test. The
// reset clears the names and stamps, and a set used again starts from scratch. The GL context must
// be current.
void Viewport::deleteMeshBuffers(MeshBufferSet& set)
{
    const GLuint names[6] = {set.faceBuffer, set.edgeBuffer, set.paintBuffer, set.uvBuffer, set.indexedVertexBuffer,
                             set.indexBuffer};
    glDeleteBuffers(6, names);
    set = MeshBufferSet();
}

// Builds shared vertices and an index list for a polygon mesh and uploads both. If the object is
// no polygon mesh, has no picker, or cannot be indexed, the indexed buffers are freed and
// set.indexed is left empty, which sends drawObject() back to the corner buffer.
void Viewport::uploadIndexedFaces(MeshBufferSet& set, const DisplayObject& object)
{
    const PolygonMeshPicker* picker = isPolygonMesh(object) && object.topology ? object.topology->meshPicker.get() : nullptr;
    auto indexed = picker ? std::make_shared<IndexedCorners>() : nullptr;
    if (!indexed || !indexed->build(object.mesh.vertices, picker->triangles(), picker->mesh.vertices.size())) {
        if (set.indexBuffer != 0) {
            const GLuint names[2] = {set.indexedVertexBuffer, set.indexBuffer};
            glDeleteBuffers(2, names);
            set.indexedVertexBuffer = set.indexBuffer = 0;
        }
        set.indexed.reset();
        return;
    }
    if (set.indexBuffer == 0) {
        glGenBuffers(1, &set.indexedVertexBuffer);
        glGenBuffers(1, &set.indexBuffer);
    }
    // The size is taken before the move below, after which indexed is empty.
    const auto indexBytes = static_cast<GLsizeiptr>(indexed->indices.size() * sizeof(std::uint32_t));
    // Must precede sendIndexedVertices(), which reads the vertices from the set.
    set.indexed = std::move(indexed);
    glBindBuffer(GL_ARRAY_BUFFER, set.indexedVertexBuffer);
    const GLsizeiptr vertexBytes = sendIndexedVertices(set);
    // The element binding belongs to a vertex array: fill it through ours and
    // give the caller back the one it had bound.
    GLint bound = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
    glBindVertexArray(glState->vertexArray);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, set.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, set.indexed->indices.data(), GL_STATIC_DRAW);
    // Our vertex array is left without an element buffer, as drawObject() binds the one it needs
    // on each indexed draw.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindVertexArray(static_cast<GLuint>(bound));
    countDraw(static_cast<double>(vertexBytes + indexBytes), "gpu_upload_bytes");
}

// Allocates the vertex buffer with spare room, fills its start and returns the bytes sent. The
// caller must have set.indexed filled and set.indexedVertexBuffer bound to GL_ARRAY_BUFFER.
GLsizeiptr Viewport::sendIndexedVertices(MeshBufferSet& set)
{
    // Room for creases a stroke brings: their corners get distinct vertices
    // at the end, sent without a new buffer.
    const std::size_t count = set.indexed->vertices.size();
    // A sixteenth more plus 1024: 16000 vertices get room for 16000 + 1000 + 1024 = 18024.
    // prepareGpuScene() calls again once this is exceeded.
    set.indexedVertexCapacity = count + count / 16 + 1024;
    // Passing no data reserves the storage alone; the part past count stays undefined until
    // vertices are sent there.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(set.indexedVertexCapacity * sizeof(MeshVertex)), nullptr,
                 GL_DYNAMIC_DRAW);
    const auto bytes = static_cast<GLsizeiptr>(count * sizeof(MeshVertex));
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, set.indexed->vertices.data());
    return bytes;
}

// Frees the buffers of objects that are no longer displayed. It first checks whether there are
// any, and builds the set of displayed ids only then, so the usual frame costs one index lookup
// for each buffer set.
void Viewport::releaseUndisplayedBuffers()
{
    // Batched objects have no buffers of their own: look the few up by the index.
    bool allShown = true;
    for (auto it = glState->meshBuffers.cbegin(); allShown && it != glState->meshBuffers.cend(); ++it) {
        const std::int32_t at = sceneRenderer.objectPosition(it.key());
        // The position is trusted only if it is within the list and the object there carries the
        // same id, which guards against an index that lags behind the list.
        allShown = at >= 0 && static_cast<std::size_t>(at) < sceneRenderer.objects.size()
            && sceneRenderer.objects[static_cast<std::size_t>(at)].id == it.key();
    }
    if (allShown)
        return;
    QSet<QString> displayed;
    displayed.reserve(static_cast<qsizetype>(sceneRenderer.objects.size()));
    for (const DisplayObject& object : sceneRenderer.objects)
        displayed.insert(object.id);
    for (auto it = glState->meshBuffers.begin(); it != glState->meshBuffers.end();) {
        if (displayed.contains(it.key())) {
            ++it;
            continue;
        }
        // The GL names must be deleted before the entry goes, since erasing it would lose them.
        // erase() returns the next entry, so the loop does not step again.
        deleteMeshBuffers(*it);
        it = glState->meshBuffers.erase(it);
    }
}

// Empties the displayed scene and gives its GPU memory back at once. The object list is cleared
// first, because releaseUndisplayedBuffers() frees whatever is missing from it.
void Viewport::releaseSceneDisplay()
{
    sceneRenderer.objects = {};
    sceneRenderer.hiddenCache = {};
    sceneRenderer.preparedObjects.clear();
    sceneRenderer.objectIndex.clear();
    // A new version tells holders of data made from the old scene that it is out of date;
    // paintGL() compares it with walkDoorsGeneration, for one.
    ++sceneRenderer.version;
    renderers.modelSceneRevision = unseenRevision;
    // Before the widget has a GL context there is nothing to free. This runs outside paintGL(), so
    // the context has to be made current by hand around the deletes.
    if (context()) {
        makeCurrent();
        releaseUndisplayedBuffers();
        releaseSceneBatches(true); // without waiting for a frame to find them unused
        doneCurrent();
    }
    update();
}

// Draws an object's faces or edge lines, whole or in part, in one colour or with its painted
// corners. first and count are counted in corners, and a count of 0 means the whole list.
void Viewport::drawObject(const DisplayObject& object, bool faces, const QColor& colour, bool lit, int first,
                          std::uint64_t count, bool facePaint)
{
    // Culling is done in walk mode only, from 301 objects up, and not during a transform preview.
    // The object's matrix is multiplied in so that an opened door is tested where it is shown.
    if (walkState->walkMode && sceneRenderer.objects.size() >= 301 && !transformState->transformPreview.active) {
        if (!object.intersectsFrustum(cameraState->viewProjectionMatrix * objectMatrix(object.id)))
            return;
    }
    const bool paint = facePaint && faces;
    // An indexed mesh's plain faces and its edges need no corner buffer.
    MeshBufferSet& set = prepareGpuScene(object, paint, paint);
    const std::vector<MeshVertex>& list = faces ? object.mesh.vertices : object.mesh.lineVertices;
    if (list.empty())
        return;
    // Because 0 stands for everything, a caller with an empty range must not call at all;
    // drawSelectedFaces() tests its counts for this reason.
    if (count == 0)
        count = list.size();

    glState->modelProgram.bind();
    glState->modelProgram.setUniformValue(glState->modelUniforms.useFacePaint, paint ? 1 : 0);
    glState->modelProgram.setUniformValue(glState->modelUniforms.xrayPaint, displayState->displayMode == 3 ? 1 : 0);
    const QMatrix4x4 model = objectMatrix(object.id);
    const bool sectioned = isSectioned(object.id);
    // The object's own matrix goes into both the projection and the section uniforms, so that the
    // cut stays in place while the object moves.
    glState->modelProgram.setUniformValue(glState->modelUniforms.mvp, cameraState->viewProjectionMatrix * model);
    setSectionUniforms(glState->modelProgram, model, sectioned);
    glState->modelProgram.setUniformValue(glState->modelUniforms.normalMatrix, model.normalMatrix());
    glState->modelProgram.setUniformValue(glState->modelUniforms.color, colourVector(colour));
    glState->modelProgram.setUniformValue(glState->modelUniforms.lit, lit ? 1 : 0);

    // Painted faces cannot use the index: the paint buffer has one colour for each corner, while
    // indexed vertices are shared between corners. first and count serve both ways of drawing, as
    // an index entry stands for the corner at the same position.
    const bool indexed = faces && !paint && set.indexed;
    glBindVertexArray(glState->vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, indexed ? set.indexedVertexBuffer : faces ? set.faceBuffer : set.edgeBuffer);
    if (indexed)
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, set.indexBuffer);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    // A vertex takes 24 bytes: three floats of position at offset 0 and three more floats at
    // offset 12 for attribute 1.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(12));
    if (paint) {
        glBindBuffer(GL_ARRAY_BUFFER, set.paintBuffer);
        glEnableVertexAttribArray(2);
        // GL_TRUE scales the bytes from 0..255 to 0..1 before the shader sees them.
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, 4, nullptr);
    } else {
        // The vertex array is shared between objects, so a colour attribute left enabled would
        // read another object's paint buffer.
        glDisableVertexAttribArray(2);
    }
    const GLenum mode = faces ? GL_TRIANGLES : GL_LINES;
    const auto draw = [&] {
        if (indexed)
            glDrawElements(mode, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(static_cast<std::uintptr_t>(first) * sizeof(std::uint32_t)));
        else
            glDrawArrays(mode, first, static_cast<GLsizei>(count));
    };
    // While a copy is previewed, the source is drawn first at its own place with identity
    // matrices. The uniforms are then set back, and the ordinary draw below shows the copy at the
    // preview position.
    if (transformState->transformPreview.active && transformState->transformPreview.copy
        && transformState->transformPreview.ids.contains(object.id)) {
        glState->modelProgram.setUniformValue(glState->modelUniforms.mvp, cameraState->viewProjectionMatrix);
        setSectionUniforms(glState->modelProgram, QMatrix4x4(), sectioned);
        glState->modelProgram.setUniformValue(glState->modelUniforms.normalMatrix, QMatrix3x3());
        draw();
        countDraw();
        countDraw(1.0, "copy_preview_source_draws");
        glState->modelProgram.setUniformValue(glState->modelUniforms.mvp, cameraState->viewProjectionMatrix * model);
        setSectionUniforms(glState->modelProgram, model, sectioned);
        glState->modelProgram.setUniformValue(glState->modelUniforms.normalMatrix, model.normalMatrix());
    }
    draw();
    countDraw();
    glDisableVertexAttribArray(2);
    // Must happen while our vertex array is still bound, as the element binding is part of it.
    if (indexed)
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
    glState->modelProgram.release();
}

// Draws loose vertices given in world coordinates, such as the grid and the axes. They are
// uploaded again on each call, so this suits short lists. The section cut is switched off, and the
// normal matrix is identity.
void Viewport::drawScenePass(const std::vector<MeshVertex>& vertices, GLenum mode, const QColor& colour, bool lit)
{
    if (vertices.empty())
        return;
    countDraw();
    countDraw(static_cast<double>(vertices.size() * sizeof(MeshVertex)), "gpu_upload_bytes");
    glState->modelProgram.bind();
    glState->modelProgram.setUniformValue(glState->modelUniforms.useFacePaint, 0);
    glState->modelProgram.setUniformValue(glState->modelUniforms.mvp, cameraState->viewProjectionMatrix);
    glState->modelProgram.setUniformValue(glState->modelUniforms.sectionEnabled, 0);
    glState->modelProgram.setUniformValue(glState->modelUniforms.normalMatrix, QMatrix3x3());
    glState->modelProgram.setUniformValue(glState->modelUniforms.color, colourVector(colour));
    glState->modelProgram.setUniformValue(glState->modelUniforms.lit, lit ? 1 : 0);
    glBindVertexArray(glState->vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, glState->vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)), vertices.data(),
                 GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(12));
    glDrawArrays(mode, 0, static_cast<GLsizei>(vertices.size()));
    glBindVertexArray(0);
    glState->modelProgram.release();
}

// The sizes passed in are not used; width() and height() give the widget's own units, which the
// overlay's geometry needs.
void Viewport::resizeGL(int, int)
{
    updateViewProjection();
    if (overlay)
        overlay->setGeometry(0, 0, width(), height());
}

// Works out once a frame what counts as selected and hovered. It must run before the batches and
// the face and edge passes, which read these sets, and it empties the memo of context targets so
// that no answer from an earlier frame is used.
void Viewport::prepareFrameSelection()
{
    displayState->contextTargetMemo.clear();
    displayState->contextEntityIndex.clear();
    displayState->selectedObjects.clear();
    displayState->selectedFaces.clear();
    // The object named by this property is left out, so it is not tinted as selected. In walk mode
    // nothing is tinted as selected, since both sets stay empty.
    const QString controlOwner = property("surfaceControlOwner").toString();
    if (!walkState->walkMode) {
        for (const SelectionItem& item : selection.items) {
            if (item.objectId == controlOwner)
                continue;
            if (item.kind == 0)
                displayState->selectedObjects.insert(item.objectId);
            else if (item.kind == 1)
                displayState->selectedFaces[item.objectId].insert(item.index);
        }
    }
    // Tool 25 works on faces, so the raw pick is taken as a face hover without going through
    // selectionTarget(), which might turn it into a whole object.
    if (toolState->tool == 25) {
        displayState->effectiveHover = ViewportPick{};
        displayState->effectiveHover.id = inputState->hoverPick.id;
        displayState->effectiveHover.kind = 1;
        displayState->effectiveHover.index = inputState->hoverPick.index;
    } else {
        displayState->effectiveHover = selectionTarget(inputState->hoverPick);
    }
}

// Paints one frame in a fixed order: background, underlays and grid, faces, edges, then the
// outlines that lie on top. Each step relies on the depth and blend state the one before it leaves
// behind, so moving a step means checking that state too.
void Viewport::paintGL()
{
    // Doors are worked out again once the scene version has moved on, before objectMatrix() is
    // asked for their matrices.
    if (walkState->walkMode && walkState->walkDoorsGeneration != sceneRenderer.version)
        prepareWalkDoors();
    PerformanceLog& log = PerformanceLog::instance();
    if (log.isEnabled()) {
        const double now = steadyMilliseconds();
        // A gap of 250 ms or more is taken as a pause in painting and not as a slow frame. The
        // first frame has no predecessor and records nothing.
        if (overlayState->lastFrameTime != 0.0 && now - overlayState->lastFrameTime < 250.0)
            log.record(QStringLiteral("frame_interval"), now - overlayState->lastFrameTime);
        overlayState->lastFrameTime = now;
    }
    ScopedTimer timer("render_cpu");
    countDraw(1.0, "frames");
    updateViewProjection();
    // Done here because the context is current during paintGL().
    releaseUndisplayedBuffers();
    beginGpuTiming();

    glClearColor(static_cast<float>(displayState->backgroundColor.redF()),
                 static_cast<float>(displayState->backgroundColor.greenF()),
                 static_cast<float>(displayState->backgroundColor.blueF()), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // Set afresh on each frame. When the presentation picture was painted, the later passes leave
    // out what it already shows.
    overlayState->presented = false;
    if (displayState->presentationMode && displayState->displayMode == 0)
        overlayState->presented = paintPresentation();

    // Underlays, grid and axes are drawn without writing depth, so model geometry drawn later
    // covers them even where it lies at the same depth.
    glDepthMask(GL_FALSE);
    if (!overlayState->presented) {
        drawPdfUnderlays();
        if (displayState->grid.visible)
            drawGrid();
        if (!walkState->walkMode)
            drawWorldAxes();
    }
    glDepthMask(GL_TRUE);

    // The order matters: the selection is settled first, then the choice to batch, then the
    // batches themselves.
    prepareFrameSelection();
    glState->sceneBatches.active = sceneBatchesUsable();
    if (glState->sceneBatches.active)
        updateSceneBatches();

    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushing faces back by 1.5 lets edges at the same depth win the depth test. Over a presented
    // picture the faces drawn are highlights, so the sign turns and pulls them in front of it.
    const float offset = overlayState->presented ? -1.5f : 1.5f;
    glPolygonOffset(offset, offset);
    if (displayState->displayMode != 1)
        drawFacePass();
    glDisable(GL_POLYGON_OFFSET_FILL);
    // A line width that is not finite becomes 1, and the result is held within the range the
    // driver reports. With a range of 1 to 10, a wish of 0.5 gives 1 and a wish of 20 gives 10.
    const float wanted = std::isfinite(displayState->lineWidth) ? static_cast<float>(displayState->lineWidth) : 1.0f;
    const float maxWidth = std::max(glState->lineWidthRange[0], glState->lineWidthRange[1]);
    const float minWidth = std::min(glState->lineWidthRange[0], glState->lineWidthRange[1]);
    glLineWidth(wanted > maxWidth ? maxWidth : std::max(wanted, minWidth));
    // In mode 3 edges show through the faces in front of them.
    if (displayState->displayMode == 3)
        glDisable(GL_DEPTH_TEST);
    drawEdgePass();
    if (directSurfaceToolActive())
        drawDirectSurfacePreview();

    // The preview is held back while a navigation button is down. GL_LEQUAL lets its lines show
    // where they coincide with something already drawn, and GL_LESS is put back after it.
    if (toolState->tool == 27 && cameraState->navigationButtons == Qt::NoButton
        && !electricalState->electricalPreview.empty()) {
        glDepthFunc(GL_LEQUAL);
        drawScenePass(
            electricalState->electricalPreview, GL_LINES,
            QColor(electricalState->electricalExisting ? QStringLiteral("#0066CC") : QStringLiteral("#E53935")), false);
        glDepthFunc(GL_LESS);
    }

    // Without the depth test, outlines and the section frame stay visible in front of the model.
    glDisable(GL_DEPTH_TEST);
    drawSelectionOutlines();
    if (!walkState->walkMode)
        drawSubElementSelection();
    drawSectionFrame();
    glDisable(GL_BLEND);
    endGpuTiming();

    // The overlay is a widget of its own. It is raised above the GL picture and asked to repaint,
    // so its 2D layers follow each new frame.
    if (overlay) {
        overlay->setGeometry(0, 0, width(), height());
        overlay->raise();
        overlay->update();
    }
}

// Draws 161 lines each way around the camera target, in the plane chosen for the grid or at floor
// height in walk mode. Plane 1 spans x and z, plane 2 spans y and z, and other values keep the
// frame's default axes.
void Viewport::drawGrid()
{
    FaceFrame frame;
    if (walkState->walkMode) {
        frame.origin = {0.0, 0.0, walkState->walkFloorZ};
    } else {
        const Vec3 origin{displayState->grid.originX, displayState->grid.originY, displayState->grid.originZ};
        frame.origin = origin;
        if (displayState->grid.plane == 1) {
            frame.xAxis = {1.0, 0.0, 0.0};
            frame.yAxis = {0.0, 0.0, 1.0};
            frame.normal = {0.0, -1.0, 0.0};
        } else if (displayState->grid.plane == 2) {
            frame.xAxis = {0.0, 1.0, 0.0};
            frame.yAxis = {0.0, 0.0, 1.0};
            frame.normal = {1.0, 0.0, 0.0};
        }
    }
    double cell = displayState->grid.spacing;
    // Doubles the cell until it is no smaller than an 80th of the camera distance, so that lines
    // do not crowd when zoomed out. Spacing 10 at distance 3000 has to reach 37.5 and goes 10, 20,
    // 40.
    while (static_cast<double>(cameraState->cameraDistance / 80.0f) > cell)
        cell *= 2.0;
    const Vec3 local
        = frame.toLocal({cameraState->cameraTarget[0], cameraState->cameraTarget[1], cameraState->cameraTarget[2]});
    // The centre is rounded to whole cells, so lines keep their places in the world while the
    // camera moves and just the outer ones come and go.
    const long long iu = std::llround(local.x / cell);
    const long long iv = std::llround(local.y / cell);
    std::vector<MeshVertex> minor;
    std::vector<MeshVertex> major;
    // 161 lines in two directions with two ends each make 644 vertices, the most this list can
    // hold.
    minor.reserve(644);
    const auto vertex = [&](double a, double b) {
        const Vec3 w = frame.toWorld({a, b, 0.0});
        MeshVertex v;
        v.position = {static_cast<float>(w.x), static_cast<float>(w.y), static_cast<float>(w.z)};
        return v;
    };
    // At least 1, as the value is used as a divisor below.
    const long long interval = std::max(1, displayState->grid.majorInterval);
    for (long long i = -80; i <= 80; ++i) {
        const long long u = iu + i;
        auto& uList = (u % interval == 0) ? major : minor;
        uList.push_back(vertex(static_cast<double>(u) * cell, static_cast<double>(iv - 80) * cell));
        uList.push_back(vertex(static_cast<double>(u) * cell, static_cast<double>(iv + 80) * cell));
        const long long v = iv + i;
        auto& vList = (v % interval == 0) ? major : minor;
        vList.push_back(vertex(static_cast<double>(iu - 80) * cell, static_cast<double>(v) * cell));
        vList.push_back(vertex(static_cast<double>(iu + 80) * cell, static_cast<double>(v) * cell));
    }
    QColor minorColour = displayState->grid.colour;
    // Minor lines get half the opacity; the clamp keeps a setting outside 0..1 from giving an
    // invalid alpha.
    minorColour.setAlphaF(static_cast<float>(std::clamp(displayState->grid.opacity * 0.5, 0.0, 1.0)));
    QColor majorColour = displayState->grid.colour;
    majorColour.setAlphaF(static_cast<float>(std::clamp(displayState->grid.opacity, 0.0, 1.0)));
    drawScenePass(minor, GL_LINES, minorColour, false);
    drawScenePass(major, GL_LINES, majorColour, false);
}

// Draws the positive half of each axis, 5000 units from the world origin, one draw call to an
// axis.
void Viewport::drawWorldAxes()
{
    const auto axis = [this](float x, float y, float z, const char* colour) {
        MeshVertex a;
        a.position = {0.0f, 0.0f, 0.0f};
        MeshVertex b;
        b.position = {x, y, z};
        drawScenePass({a, b}, GL_LINES, QColor(QString::fromLatin1(colour)), false);
    };
    axis(5000.0f, 0.0f, 0.0f, "#B64E59");
    axis(0.0f, 5000.0f, 0.0f, "#4E976A");
    axis(0.0f, 0.0f, 5000.0f, "#507AB9");
}

// ---- face and edge passes ----

bool Viewport::selectedForDisplay(const DisplayObject& object)
{
    // The object is compared through its context target, so a part shows as selected when the
    // thing it resolves to is. The empty test comes first and spares the lookup when nothing is
    // selected.
    return !displayState->selectedObjects.isEmpty() && displayState->selectedObjects.contains(contextTarget(object.id));
}

// Holds for each object that shares its context target with the hovered one, so parts that are
// picked together light up together. It needs a hover that resolves to a whole object (kind 0).
bool Viewport::hoveredForDisplay(const DisplayObject& object)
{
    return !inputState->hoverPick.id.isEmpty() && displayState->effectiveHover.kind == 0
        && contextTarget(object.id) == contextTarget(inputState->hoverPick.id);
}

// Says when the selection tint is to be left off so that the true surface colours stay visible:
// with tool 25, while painting materials, or for polygon meshes when their appearance is shown.
bool Viewport::plainForDisplay(const DisplayObject& object, bool polygonAppearance) const
{
    return toolState->tool == 25 || paintState->materialPaintMode || (polygonAppearance && isPolygonMesh(object));
}

void Viewport::drawFacePass()
{
    const bool polygonAppearance = property("showPolygonAppearance").toBool();
    if (displayState->displayMode == 3)
        glDepthMask(GL_FALSE);
    const bool batched = glState->sceneBatches.active;
    // Marks the objects that cannot go into a batch; the loop below then handles just those.
    if (batched)
        markOwnFaces();
    const auto n = static_cast<std::int32_t>(sceneRenderer.objects.size());
    for (std::int32_t p = 0; p < n; ++p) {
        const DisplayObject& r = sceneRenderer.objects[static_cast<std::size_t>(p)];
        if (batched) {
            if (!glState->sceneBatches.ownFaces[static_cast<std::size_t>(p)])
                continue;
            // Objects drawn by themselves keep their place in the scene's order.
            if (!r.mesh.vertices.empty())
                drawBatchesBefore(p, true);
        }
        drawFacesOf(r, polygonAppearance);
    }
    // Draws the batches that come after the last object drawn by itself.
    if (batched)
        drawBatchesBefore(n, true);
    glDepthMask(GL_TRUE);
}

// Picks the colour and the way to draw one object's faces, then lays its face highlights on top.
// The later colour tests override the earlier ones: display mode, selection, hover, then hidden.
void Viewport::drawFacesOf(const DisplayObject& r, bool polygonAppearance)
{
    const auto faces = displayState->selectedFaces.constFind(r.id);
    const bool hasSelectedFaces = faces != displayState->selectedFaces.cend() && !faces->isEmpty();
    // Both picks must be a face; a face pick that resolves to the whole object tints the object
    // instead.
    const bool faceHovered = r.id == inputState->hoverPick.id && inputState->hoverPick.kind == 1
        && displayState->effectiveHover.kind == 1;
    // The presentation picture already shows the faces, so only highlights are still to be drawn.
    if (overlayState->presented && !hasSelectedFaces && !faceHovered)
        return;
    const bool plain = plainForDisplay(r, polygonAppearance);
    const bool selected = selectedForDisplay(r);
    const bool hovered = hoveredForDisplay(r);
    // In mode 2 faces take the background colour and are drawn unlit. They look empty yet still
    // cover the edges behind them.
    QColor c = displayState->displayMode == 2 ? displayState->backgroundColor : r.color;
    if (selected && !plain)
        c = QColor(QStringLiteral("#4793C4"));
    if (!displayState->effectiveHover.id.isEmpty() && hovered && !selected)
        c = QColor(QStringLiteral("#4599A4"));
    if (displayState->displayMode == 3)
        c.setAlpha(80);
    // A hidden object is drawn as a faint veil. Depth writes are off for it, so it does not block
    // what lies behind and is drawn later.
    if (r.hidden) {
        c = QColor(145, 170, 190, 45);
        glDepthMask(GL_FALSE);
    }
    const bool tinted = (selected && !plain) || hovered;
    const bool hasTriangles = !r.mesh.vertices.empty();
    if (!overlayState->presented) {
        bool drawn = false;
        // Three ways are tried in turn: material preview, painted face colours, then a single
        // colour. drawMaterialPreview() reports whether it drew, so a refusal falls through to the
        // next. A tinted object goes straight to the single colour, or the tint would not show.
        if (displayState->materialPreview && displayState->displayMode == 0 && !r.hidden && !r.guide
            && !r.infiniteGuide && hasTriangles && (!r.renderMaterial.isEmpty() || !r.renderFaceMaterials.isEmpty())
            && !tinted)
            drawn = drawMaterialPreview(r);
        if (!drawn && !r.faceColors.isEmpty() && displayState->displayMode != 2 && !r.hidden && !tinted) {
            drawObject(r, true, r.color, true, 0, 0, true);
            drawn = true;
        }
        if (!drawn)
            drawObject(r, true, c, displayState->displayMode != 2, 0, 0, false);
    }
    if (r.hidden)
        glDepthMask(GL_TRUE);
    if (hasSelectedFaces || faceHovered)
        drawSelectedFaces(r, plain);
}

// Draws translucent layers over selected faces and the hovered one. Selected faces that follow
// each other in the vertex list are joined: ranges 0 + 6 and 6 + 12 become one draw of 18 corners.
void Viewport::drawSelectedFaces(const DisplayObject& r, bool plain)
{
    const auto found = displayState->selectedFaces.constFind(r.id);
    // Must outlive selectedSet, which refers to it when the object has no selected faces.
    const QSet<int> none;
    const QSet<int>& selectedSet = found != displayState->selectedFaces.cend() ? *found : none;
    std::uint64_t runFirst = 0;
    std::uint64_t runCount = 0;
    const auto drawRun = [&] {
        if (runCount == 0)
            return;
        // These triangles are already in the depth buffer at the same depth, so GL_LESS would
        // reject them. Depth writes are off, as the layer adds no new surface.
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        drawObject(r, true, QColor(54, 163, 255, 150), false, static_cast<int>(runFirst), runCount, false);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
        runCount = 0;
    };
    for (const MeshRange& face : r.mesh.faceRanges) {
        const bool isSelected = selectedSet.contains(face.index) && !plain;
        if (isSelected) {
            if (runCount != 0 && runFirst + runCount == face.first) {
                runCount += face.count;
            } else {
                drawRun();
                runFirst = face.first;
                runCount = face.count;
            }
        } else {
            // A face that is not selected ends the run; drawRun() does nothing if no run is open.
            drawRun();
        }
        // A selected face gets no hover layer. The count must be above zero, since drawObject()
        // would take 0 as the whole object.
        if (r.id == inputState->hoverPick.id && inputState->hoverPick.kind == 1
            && inputState->hoverPick.index == face.index && displayState->effectiveHover.kind == 1
            && !selectedSet.contains(face.index) && face.count > 0) {
            glDepthFunc(GL_LEQUAL);
            glDepthMask(GL_FALSE);
            drawObject(r, true, QColor(130, 210, 255, 95), false, static_cast<int>(face.first), face.count, false);
            if (r.topology) {
                const auto edges = r.topology->faceEdges.constFind(face.index);
                if (edges != r.topology->faceEdges.cend()) {
                    // The hovered face's boundary edges are drawn too. faceEdges holds positions
                    // in edgeRanges, and those out of range are skipped.
                    for (std::int32_t position : *edges) {
                        if (position < 0 || static_cast<std::size_t>(position) >= r.mesh.edgeRanges.size())
                            continue;
                        const MeshRange& edge = r.mesh.edgeRanges[static_cast<std::size_t>(position)];
                        if (edge.count > 0)
                            drawObject(r, false, QColor(QStringLiteral("#8ED8FF")), false,
                                       static_cast<int>(edge.first), edge.count, false);
                    }
                }
            }
            glDepthMask(GL_TRUE);
            glDepthFunc(GL_LESS);
        }
    }
    // The last run is still open when the loop ends on a selected face.
    drawRun();
}

// Draws edge lines in the scene's order, with batches slotted in between objects drawn by
// themselves. Infinite guides are left out here.
void Viewport::drawEdgePass()
{
    // The ids of objects still being worked on by drawing jobs; they are coloured like selected
    // ones.
    QSet<QString> pending;
    for (const DrawingJob& job : drawingJobState->drawingJobs)
        pending.insert(job.preview.id);
    const bool batched = glState->sceneBatches.active;
    if (batched)
        markOwnEdges(pending);
    const auto n = static_cast<std::int32_t>(sceneRenderer.objects.size());
    for (std::int32_t p = 0; p < n; ++p) {
        const DisplayObject& r = sceneRenderer.objects[static_cast<std::size_t>(p)];
        if (batched && !glState->sceneBatches.ownEdges[static_cast<std::size_t>(p)])
            continue;
        if (r.infiniteGuide)
            continue;
        // Polygon meshes show their edges in modes 1 and 2 only.
        if (isPolygonMesh(r) && displayState->displayMode != 1 && displayState->displayMode != 2)
            continue;
        const bool selected = selectedForDisplay(r);
        // Over a presented picture, objects with faces lose their edges unless they are selected
        // or electrical. Objects made of lines alone are still drawn.
        if (overlayState->presented && !r.electrical && !r.mesh.vertices.empty() && !selected)
            continue;
        if (batched && !r.mesh.lineVertices.empty())
            drawBatchesBefore(p, false);
        const bool preview = pending.contains(r.id);
        // Electrical lines and previews may run along edges at the same depth, and GL_LEQUAL lets
        // the later line win there.
        const bool raised = r.electrical || preview;
        if (raised)
            glDepthFunc(GL_LEQUAL);
        QColor c = displayState->edgeColor;
        // The first match decides: a selected object that is also hidden or a guide shows the
        // selection colour.
        if (preview || selected)
            c = QColor(QStringLiteral("#36A3FF"));
        else if (r.hidden)
            c = QColor(145, 170, 190, 100);
        else if (r.guide)
            c = QColor(QStringLiteral("#89929E"));
        else if (r.electrical)
            c = r.color;
        drawObject(r, false, c, false, 0, 0, false);
        if (raised)
            glDepthFunc(GL_LESS);
    }
    // Flushes the edge batches that follow the last object drawn by itself.
    if (batched)
        drawBatchesBefore(n, false);
}

} // namespace ruvo

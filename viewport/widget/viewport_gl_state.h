#pragma once

#include "model/document/selection_manager.h"
#include "viewport/display/indexed_corners.h"
#include "viewport/widget/viewport_scene_batches.h"

#include <QColor>
#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QMetaObject>
#include <QOpenGLShaderProgram>
#include <QSet>
#include <QString>
#include <qopengl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QOpenGLContext;

namespace ruvo {

// GL buffers of one display object and what they were filled from.
struct MeshBufferSet {
    GLuint faceBuffer = 0;
    GLuint edgeBuffer = 0;
    GLuint paintBuffer = 0;
    qint64 uploadedRevision = 0; // 0: nothing uploaded yet
    qint64 uploadedEdit = 0;     // the object's editSerial the face buffers hold
    qint64 cornerEdit = 0;       // the same for the per-corner face buffer alone
    qint64 paintedRevision = 0;
    QColor paintedColor;
    QMap<int, QColor> paintedFaceColors; // implicitly shared with the display object's map
    GLuint uvBuffer = 0;
    // A polygon mesh's faces also as distinct vertices and corner indices:
    // drawn indexed, and a moved vertex goes up once rather than per corner.
    std::shared_ptr<IndexedCorners> indexed;
    GLuint indexedVertexBuffer = 0;
    std::size_t indexedVertexCapacity = 0; // distinct vertices the buffer has room for
    GLuint indexBuffer = 0;
};

struct OutlineBatchKey {
    QString id;
    qint64 revision = 0;
    friend bool operator==(const OutlineBatchKey&, const OutlineBatchKey&) = default;
};

// One GL buffer of outline or sub-element vertices and the objects it holds.
struct OutlineBatch {
    GLuint buffer = 0;
    int vertexCount = 0;
    std::vector<OutlineBatchKey> keys;
};

bool sameOutlineKeys(const std::vector<OutlineBatchKey>& a, const std::vector<OutlineBatchKey>& b);

struct GpuQuerySlot {
    GLuint name = 0;
    bool pending = false; // ended, result not yet collected
    std::uint64_t generation = 0;
};

// Uniform locations looked up once per link: a frame sets thousands of them.
struct ProgramUniforms {
    int mvp = -1;
    int normalMatrix = -1;
    int sectionPlane = -1;
    int sectionEnabled = -1;
    int useFacePaint = -1;
    int xrayPaint = -1;
    int color = -1;
    int lit = -1;
};

// The viewport's GL resources: programs, buffers, textures, GPU timing queries
// and what the driver reported.
struct ViewportGlState {
    std::array<float, 2> lineWidthRange{1.0f, 1.0f};
    QOpenGLShaderProgram modelProgram;
    QOpenGLShaderProgram selectionLineProgram;
    QOpenGLShaderProgram selectionPointProgram;
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    QJsonObject graphicsInfo;
    std::array<GpuQuerySlot, 4> gpuQueries{};
    int activeGpuQuery = -1;
    using QueryResultGetter = void (*)(GLuint, GLenum, GLuint64*);
    QueryResultGetter queryResultGetter = nullptr;
    QOpenGLContext* queryContext = nullptr;
    QMetaObject::Connection contextTeardownConnection;
    QHash<QString, MeshBufferSet> meshBuffers;
    SceneBatches sceneBatches;
    std::array<OutlineBatch, 2> selectionOutlineBatches;
    std::array<OutlineBatch, 6> subElementBatches;
    std::vector<SelectionItem> subElementSelection;
    std::vector<OutlineBatchKey> subElementKeys;
    QSet<QString> subElementMovingIds;
    ProgramUniforms modelUniforms;
    ProgramUniforms lineUniforms;
    ProgramUniforms pointUniforms;
};

} // namespace ruvo

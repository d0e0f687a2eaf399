// GL initialisation, the core shader programs, the graphics probe and GPU timing.
#include "viewport/widget/viewport.h"
#include "viewport/widget/gl_driver.h"
#include "viewport/widget/viewport_gl_state.h"

#include "model/records/performance_log.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QOpenGLContext>
#include <QSysInfo>
#include <QThread>

#include <new>

#ifndef GL_TIME_ELAPSED
// Elapsed-time queries entered core OpenGL with 3.3, so headers for the 3.2 functions may lack
// this constant.
#define GL_TIME_ELAPSED 0x88BF
#endif

namespace ruvo {

namespace {

// The section distance is taken from the position before the view transform, so sectionPlane must
// be given in the same space as the vertices. Its sign tells the side; the fragment stage drops
// the negative one.
const char* const modelVertexShader = R"(#version 150
in vec3 position;
in vec3 normal;
in vec4 facePaint;
uniform mat4 mvp;
uniform mat3 normalMatrix;
uniform vec4 sectionPlane;
out vec4 paintedColor;
out float sectionDistance;
out vec3 n;
void main()
{
    paintedColor = facePaint;
    sectionDistance = dot(sectionPlane, vec4(position, 1.0));
    n = normalMatrix * normal;
    gl_Position = mvp * vec4(position, 1.0);
}
)";

const char* const modelFragmentShader = R"(#version 150
in vec4 paintedColor;
in float sectionDistance;
in vec3 n;
uniform bool sectionEnabled;
uniform bool useFacePaint;
uniform bool xrayPaint;
uniform vec4 color;
uniform bool lit;
out vec4 fragColor;
void main()
{
    if (sectionEnabled && sectionDistance < 0.0)
        discard;
    float a = 1.0;
    if (lit)
        a = 0.65 + 0.35 * abs(dot(normalize(n), normalize(vec3(0.4, -0.5, 0.8))));
    vec4 c = useFacePaint ? paintedColor : color;
    if (useFacePaint && xrayPaint)
        c.a = 80.0 / 255.0;
    fragColor = vec4(c.rgb * a, c.a);
}
)";

// Vertices whose sectionMember is 0 get a constant distance of 1.0, so the section plane never
// cuts them. The geometry stage finds the crossing from the two end values: -1 and 3 move the
// first end by 1/4 of the segment. It then shifts each end by half of strokeWidth to either side,
// since clip space spans two units across the viewport.
const char* const selectionLineVertexShader = R"(#version 150
in vec3 position;
in float sectionMember;
uniform mat4 mvp;
uniform vec4 sectionPlane;
out float cutDistance;
void main()
{
    cutDistance = sectionMember > 0.5 ? dot(sectionPlane, vec4(position, 1.0)) : 1.0;
    gl_Position = mvp * vec4(position, 1.0);
}
)";

// Widens each segment into a ribbon strokeWidth pixels across, after clipping
// it at the section plane and the near plane.
const char* const selectionLineGeometryShader = R"(#version 150
layout(lines) in;
layout(triangle_strip, max_vertices = 4) out;
in float cutDistance[];
uniform bool sectionEnabled;
uniform vec2 viewport;
uniform float strokeWidth;
void main()
{
    vec4 a = gl_in[0].gl_Position;
    vec4 b = gl_in[1].gl_Position;
    if (sectionEnabled) {
        float x = cutDistance[0];
        float y = cutDistance[1];
        if (x < 0.0 && y < 0.0)
            return;
        if (x < 0.0)
            a = mix(a, b, x / (x - y));
        else if (y < 0.0)
            b = mix(b, a, y / (y - x));
    }
    float da = a.z + a.w;
    float db = b.z + b.w;
    if (da < 0.0 && db < 0.0)
        return;
    if (da < 0.0)
        a = mix(a, b, da / (da - db));
    else if (db < 0.0)
        b = mix(b, a, db / (db - da));
    if (a.w <= 0.0 || b.w <= 0.0)
        return;
    vec2 delta = (b.xy / b.w - a.xy / a.w) * viewport;
    if (length(delta) < 0.00001)
        return;
    vec2 offset = normalize(vec2(-delta.y, delta.x)) * strokeWidth / viewport;
    gl_Position = a + vec4(offset * a.w, 0.0, 0.0);
    EmitVertex();
    gl_Position = a - vec4(offset * a.w, 0.0, 0.0);
    EmitVertex();
    gl_Position = b + vec4(offset * b.w, 0.0, 0.0);
    EmitVertex();
    gl_Position = b - vec4(offset * b.w, 0.0, 0.0);
    EmitVertex();
    EndPrimitive();
}
)";

const char* const selectionLineFragmentShader = R"(#version 150
out vec4 fragColor;
void main()
{
    fragColor = vec4(54.0 / 255.0, 163.0 / 255.0, 1.0, 1.0);
}
)";

// Uses the same sectionMember rule as the lines. The size written here takes effect in a core
// profile only while GL_PROGRAM_POINT_SIZE is enabled.
const char* const selectionPointVertexShader = R"(#version 150
in vec3 position;
in float sectionMember;
uniform mat4 mvp;
uniform vec4 sectionPlane;
uniform float pointSize;
out float cutDistance;
void main()
{
    cutDistance = sectionMember > 0.5 ? dot(sectionPlane, vec4(position, 1.0)) : 1.0;
    gl_Position = mvp * vec4(position, 1.0);
    gl_PointSize = pointSize;
}
)";

// Turns the square point sprite into a disc. Alpha falls off between 0.42 and 0.5 of the sprite's
// width from the centre, which is 0.8 pixels on a 10 pixel point, and needs blending to show as a
// soft rim.
const char* const selectionPointFragmentShader = R"(#version 150
in float cutDistance;
uniform bool sectionEnabled;
out vec4 fragColor;
void main()
{
    if (sectionEnabled && cutDistance < 0.0)
        discard;
    float d = distance(gl_PointCoord, vec2(0.5, 0.5));
    if (d > 0.5)
        discard;
    fragColor = vec4(54.0 / 255.0, 163.0 / 255.0, 1.0, 1.0 - smoothstep(0.42, 0.5, d));
}
)";

// Both marker lists are searched as substrings of lower-cased text, so entries must be lower case.
const char* const softwareMarkers[] = {"software", "llvmpipe", "softpipe", "swiftshader",
                                       "gdi generic", "basic render driver", "swrast"};
// Short entries can match by accident: a bare "ati" would be found in "corporation", whereas the
// longer form is not.
const char* const hardwareMarkers[] = {"nvidia", "radeon", "intel", "apple", "amd", "ati technologies"};

// glGetString returns null on failure, for instance without a current context; that becomes an
// empty string.
QString driverString(QOpenGLFunctions_3_2_Core& gl, GLenum name)
{
    const auto* text = reinterpret_cast<const char*>(gl.glGetString(name));
    return text ? QString::fromLatin1(text) : QString();
}

} // namespace

// A program object belongs to the context it was first used in and never
// re-creates its GL name; a new context needs new program objects.
void renewShaderProgram(QOpenGLShaderProgram& program)
{
    // Destroying and rebuilding in place keeps the object's address, so pointers to the program
    // held elsewhere, as in buildPrograms, stay usable.
    program.~QOpenGLShaderProgram();
    new (&program) QOpenGLShaderProgram();
}

// Looks at renderer and vendor together, since either may carry the telling word. Empty strings
// match nothing and give false.
bool softwareRendererSuspected(const QString& renderer, const QString& vendor)
{
    const QString identity = (renderer + QLatin1Char(' ') + vendor).toLower();
    for (const char* marker : softwareMarkers)
        if (identity.contains(QLatin1String(marker)))
            return true;
    return false;
}

// The software test must come first, because such a renderer can also carry a hardware maker's
// name: "Apple Software Renderer" contains both "software" and "apple" and is reported as
// software. Text that matches neither list gives "unknown".
QString graphicsAcceleration(const QString& renderer, const QString& vendor)
{
    if (softwareRendererSuspected(renderer, vendor))
        return QStringLiteral("software");
    const QString identity = (renderer + QLatin1Char(' ') + vendor).toLower();
    for (const char* marker : hardwareMarkers)
        if (identity.contains(QLatin1String(marker)))
            return QStringLiteral("hardware_driver");
    return QStringLiteral("unknown");
}

// Used when a new context starts. Outline buffer names are set to zero without a GL delete, since
// they belonged to the former context and the same number could name something else in the new
// one. The keys go with them, so no batch still describes contents it no longer has.
void Viewport::forgetGpuObjects()
{
    glState->meshBuffers.clear();
    releaseSceneBatches(false);
    for (OutlineBatch& batch : glState->selectionOutlineBatches) {
        batch.buffer = 0;
        batch.vertexCount = 0;
        batch.keys.clear();
    }
    for (OutlineBatch& batch : glState->subElementBatches) {
        batch.buffer = 0;
        batch.vertexCount = 0;
        batch.keys.clear();
    }
    glState->subElementSelection.clear();
    glState->subElementKeys.clear();
    glState->subElementMovingIds.clear();
}

// Qt calls this for each new context, so it has to work repeatedly and not just at startup. The GL
// functions are resolved first because the later steps call them, old names are dropped before new
// ones are made, and syncDocument comes last, when the programs exist.
void Viewport::initializeGL()
{
    if (!initializeOpenGLFunctions())
        qFatal("The viewport requires an OpenGL 3.2 core context.");
    forgetGpuObjects();
    probeGraphics();
    glGenVertexArrays(1, &glState->vertexArray);
    glGenBuffers(1, &glState->vertexBuffer);
    buildPrograms();
    initPdfUnderlayShader();
    glEnable(GL_DEPTH_TEST);
    syncDocument();
}

// Compiles and links the three programs from one table, then looks up their uniforms. A link
// failure ends the application through qFatal, using the entry's text as the format for the log.
void Viewport::buildPrograms()
{
    struct Source {
        QOpenGLShaderProgram* program;
        const char* vertex;
        const char* geometry;
        const char* fragment;
        const char* failure;
        // The position in this list becomes the attribute location, so "normal" is 1 in the model
        // program and "sectionMember" is 1 in the other two. Code that sets up vertex arrays
        // depends on this order.
        std::vector<const char*> attributes;
    };
    const Source sources[] = {
        {&glState->modelProgram,
         modelVertexShader,
         nullptr,
         modelFragmentShader,
         "OpenGL shader failed: %s",
         {"position", "normal", "facePaint"}},
        {&glState->selectionLineProgram,
         selectionLineVertexShader,
         selectionLineGeometryShader,
         selectionLineFragmentShader,
         "Selection shader failed: %s",
         {"position", "sectionMember"}},
        {&glState->selectionPointProgram,
         selectionPointVertexShader,
         nullptr,
         selectionPointFragmentShader,
         "Point selection shader failed: %s",
         {"position", "sectionMember"}},
    };
    for (const Source& source : sources) {
        QOpenGLShaderProgram& program = *source.program;
        renewShaderProgram(program);
        program.addShaderFromSourceCode(QOpenGLShader::Vertex, source.vertex);
        if (source.geometry)
            program.addShaderFromSourceCode(QOpenGLShader::Geometry, source.geometry);
        program.addShaderFromSourceCode(QOpenGLShader::Fragment, source.fragment);
        // Bound locations take effect at the next link, so this must come before link().
        for (std::size_t i = 0; i < source.attributes.size(); ++i)
            program.bindAttributeLocation(source.attributes[i], static_cast<int>(i));
        if (!program.link())
            qFatal(source.failure, program.log().toLocal8Bit().constData());
    }
    // The programs share one set of uniform names, though none declares them all. A missing name
    // yields location -1, which GL ignores when a value is set.
    for (auto [program, uniforms] : {std::pair{&glState->modelProgram, &glState->modelUniforms},
                                     std::pair{&glState->selectionLineProgram, &glState->lineUniforms},
                                     std::pair{&glState->selectionPointProgram, &glState->pointUniforms}}) {
        uniforms->mvp = program->uniformLocation("mvp");
        uniforms->normalMatrix = program->uniformLocation("normalMatrix");
        uniforms->sectionPlane = program->uniformLocation("sectionPlane");
        uniforms->sectionEnabled = program->uniformLocation("sectionEnabled");
        uniforms->useFacePaint = program->uniformLocation("useFacePaint");
        uniforms->xrayPaint = program->uniformLocation("xrayPaint");
        uniforms->color = program->uniformLocation("color");
        uniforms->lit = program->uniformLocation("lit");
    }
}

// Pass true only while the context that owns the queries is current, as the names mean nothing
// elsewhere. With false they are merely forgotten. Either way timing stays off afterwards, because
// beginGpuTiming needs the getter that probeGraphics looks up.
void Viewport::releaseGpuQueries(bool deleteObjects)
{
    if (deleteObjects) {
        // A query still running is ended before its name is deleted.
        if (glState->activeGpuQuery >= 0)
            glEndQuery(GL_TIME_ELAPSED);
        for (GpuQuerySlot& slot : glState->gpuQueries)
            if (slot.name != 0)
                glDeleteQueries(1, &slot.name);
    }
    glState->gpuQueries = {};
    glState->activeGpuQuery = -1;
    glState->queryResultGetter = nullptr;
    glState->queryContext = nullptr;
}

// Reads what the driver offers, decides whether GPU timing can be used and stores a report for the
// performance log. It also moves the query state and the teardown connection from the previous
// context to the present one.
void Viewport::probeGraphics()
{
    // Otherwise the end of the previous context would still trigger the teardown and release what
    // now belongs to the new one.
    disconnect(glState->contextTeardownConnection);
    QOpenGLContext* current = QOpenGLContext::currentContext();
    releaseGpuQueries(glState->queryContext && glState->queryContext == current);
    glState->queryContext = context();

    const QString renderer = driverString(*this, GL_RENDERER);
    const QString vendor = driverString(*this, GL_VENDOR);
    const QString version = driverString(*this, GL_VERSION);
    const QSurfaceFormat format = context()->format();
    GLint flags = 0;
    glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
    GLfloat range[2] = {1.0f, 1.0f};
    glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, range);
    glState->lineWidthRange = {range[0], range[1]};
    // Forward-compatible contexts reject line widths above 1, so the range is pinned to 1 whatever
    // the driver reported.
    const bool forwardCompatible = (flags & 1) != 0;
    if (forwardCompatible)
        glState->lineWidthRange = {1.0f, 1.0f};

    const bool software = softwareRendererSuspected(renderer, vendor);
    const bool gles = context()->isOpenGLES();
    const int major = format.majorVersion();
    const int minor = format.minorVersion();
    // Timer queries are core from 3.3 on: 3.3 and 4.0 pass by version, while 3.2 needs one of the
    // extensions.
    const bool timerVersion = major > 3 || (major == 3 && minor > 2)
        || context()->hasExtension(QByteArrayLiteral("GL_ARB_timer_query"))
        || context()->hasExtension(QByteArrayLiteral("GL_EXT_timer_query"));
    GLint counterBits = 0;
    if (timerVersion && !gles) {
        // The 64-bit result call is not part of the 3.2 function set and has to be looked up by
        // name, with the EXT name as second choice. A non-null pointer then doubles as the sign
        // that timing is available.
        auto getter
            = reinterpret_cast<ViewportGlState::QueryResultGetter>(context()->getProcAddress("glGetQueryObjectui64v"));
        if (!getter)
            getter = reinterpret_cast<ViewportGlState::QueryResultGetter>(
                context()->getProcAddress("glGetQueryObjectui64vEXT"));
        glState->queryResultGetter = getter;
        if (glState->queryResultGetter) {
            glGetQueryiv(GL_TIME_ELAPSED, GL_QUERY_COUNTER_BITS, &counterBits);
            // A driver may accept the query type yet have a counter of zero bits, which can
            // measure nothing, so timing is switched off.
            if (counterBits <= 0)
                glState->queryResultGetter = nullptr;
        }
    }

    QJsonObject info;
    info[QStringLiteral("os")] = QSysInfo::prettyProductName();
    info[QStringLiteral("arch")] = QSysInfo::currentCpuArchitecture();
    info[QStringLiteral("logical_processors")] = QThread::idealThreadCount();
    info[QStringLiteral("gl_vendor")] = vendor;
    info[QStringLiteral("gl_renderer")] = renderer;
    info[QStringLiteral("gl_version")] = version;
    info[QStringLiteral("gl_forward_compatible")] = forwardCompatible;
    info[QStringLiteral("gl_max_line_width")]
        = static_cast<double>(std::max(glState->lineWidthRange[0], glState->lineWidthRange[1]));
    info[QStringLiteral("graphics_api")] = gles ? QStringLiteral("OpenGL ES") : QStringLiteral("OpenGL");
    info[QStringLiteral("gl_context_version")] = QStringLiteral("%1.%2").arg(major).arg(minor);
    info[QStringLiteral("gl_context_profile")] = format.profile() == QSurfaceFormat::CoreProfile ? QStringLiteral("core")
        : format.profile() == QSurfaceFormat::CompatibilityProfile                              ? QStringLiteral("compatibility")
                                                                                                : QStringLiteral("none");
    info[QStringLiteral("graphics_acceleration")] = graphicsAcceleration(renderer, vendor);
    info[QStringLiteral("graphics_acceleration_source")] = QStringLiteral("OpenGL driver identity; not a utilization counter");
    info[QStringLiteral("software_renderer_suspected")] = software;
    info[QStringLiteral("gpu_timer_supported")] = glState->queryResultGetter != nullptr;
    info[QStringLiteral("gpu_timer_status")] = glState->queryResultGetter
        ? QStringLiteral("available")
        : QStringLiteral("unavailable: driver exposes no usable elapsed-time query");
    // Must agree with the number of slots searched in beginGpuTiming.
    info[QStringLiteral("gpu_query_capacity")] = 4;
    info[QStringLiteral("gpu_query_counter_bits")] = counterBits;
    info[QStringLiteral("gpu_timing_scope")] = QStringLiteral(
        "OpenGL elapsed time per CAD viewport 3D pass; app-wide samples may include multiple viewports; excludes Qt "
        "overlay/composition, not GPU utilization");
    info[QStringLiteral("high_performance_gpu_requested")] =
        qApp ? qApp->property("highPerformanceGpuRequested").toBool() : false;
    info[QStringLiteral("application_version")] = QCoreApplication::applicationVersion();
    info[QStringLiteral("surface_samples")] = format.samples();
    info[QStringLiteral("device_pixel_ratio")] = devicePixelRatioF();
    info[QStringLiteral("resource_settings")] = resourceSettingsReport();
    info[QStringLiteral("build")] = QStringLiteral("Release");
    glState->graphicsInfo = info;
    // The log keeps its own copy, so a later change of status has to be written to both, as
    // beginGpuTiming does when allocation fails.
    PerformanceLog::instance().hardware = info;

    // The direct connection runs the cleanup inside the signal, while the context still exists. A
    // queued call would arrive too late to free GL objects.
    glState->contextTeardownConnection = connect(
        context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] { handleContextTeardown(); },
        Qt::DirectConnection);

    qInfo("Viewport graphics: %s", QJsonDocument(info).toJson(QJsonDocument::Compact).constData());
    if (software)
        qWarning("Viewport uses a software OpenGL renderer (%s); hardware acceleration is not active.",
                 renderer.toLocal8Bit().constData());
}

// Releasing GL objects needs their context current, so it is made current first. The queries are
// deleted only if theirs really is the current one; otherwise their names are just forgotten.
void Viewport::handleContextTeardown()
{
    makeCurrent();
    releaseRenderResources();
    releaseGpuQueries(glState->queryContext && glState->queryContext == QOpenGLContext::currentContext());
    doneCurrent();
}

// Collects finished results from earlier passes, then starts a query for this one. Reading a
// result passes later keeps the CPU from waiting for the GPU. Must be followed by endGpuTiming,
// since GL allows one active elapsed-time query at a time.
void Viewport::beginGpuTiming()
{
    PerformanceLog& log = PerformanceLog::instance();
    if (!log.isEnabled() || !glState->queryResultGetter)
        return;
    for (GpuQuerySlot& slot : glState->gpuQueries) {
        if (!slot.pending)
            continue;
        GLuint available = 0;
        // Asking for availability first matters: fetching an unfinished result would block until
        // the GPU catches up.
        glGetQueryObjectuiv(slot.name, GL_QUERY_RESULT_AVAILABLE, &available);
        if (!available)
            continue;
        GLuint64 nanoseconds = 0;
        glState->queryResultGetter(slot.name, GL_QUERY_RESULT, &nanoseconds);
        // The slot is freed even when the result is then dropped because the log's generation
        // changed after the query began.
        slot.pending = false;
        if (slot.generation == log.generation.load()) {
            // Nanoseconds become milliseconds: 2,500,000 is logged as 2.5.
            log.record(QStringLiteral("render_gpu"), static_cast<double>(nanoseconds) / 1'000'000.0);
            log.add(QStringLiteral("gpu_queries_collected"));
        }
    }
    int free = -1;
    for (int i = 0; i < 4; ++i) {
        if (!glState->gpuQueries[static_cast<std::size_t>(i)].pending) {
            free = i;
            break;
        }
    }
    // With four results outstanding the pass goes untimed and is counted as skipped, instead of
    // stalling for a slot.
    if (free < 0) {
        log.add(QStringLiteral("gpu_queries_skipped"));
        return;
    }
    GpuQuerySlot& slot = glState->gpuQueries[static_cast<std::size_t>(free)];
    // Names are created on first use and then reused, so no query object is made while logging is
    // off.
    if (slot.name == 0)
        glGenQueries(1, &slot.name);
    if (slot.name == 0) {
        // Clearing the getter makes later passes return at the top, so the failed allocation is
        // not retried until the context is probed again.
        glState->queryResultGetter = nullptr;
        const QString status = QStringLiteral("unavailable: query allocation failed");
        glState->graphicsInfo[QStringLiteral("gpu_timer_supported")] = false;
        glState->graphicsInfo[QStringLiteral("gpu_timer_status")] = status;
        log.hardware[QStringLiteral("gpu_timer_supported")] = false;
        log.hardware[QStringLiteral("gpu_timer_status")] = status;
        return;
    }
    // Remembers which generation the measurement belongs to, for the check made on collection.
    slot.generation = log.generation.load();
    glState->activeGpuQuery = free;
    glBeginQuery(GL_TIME_ELAPSED, slot.name);
    log.add(QStringLiteral("gpu_queries_issued"));
}

// Does nothing when beginGpuTiming returned early, so callers can pair the two without testing
// whether a query was started.
void Viewport::endGpuTiming()
{
    if (glState->activeGpuQuery < 0)
        return;
    glEndQuery(GL_TIME_ELAPSED);
    // Marked pending only after the query has ended, as there is no result to poll before that.
    // The slot stays taken until a later beginGpuTiming collects it.
    glState->gpuQueries[static_cast<std::size_t>(glState->activeGpuQuery)].pending = true;
    glState->activeGpuQuery = -1;
}

} // namespace ruvo

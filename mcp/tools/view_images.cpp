#include "mcp/tools/view_images.h"

#include "mcp/tools/tool_arguments.h"
#include "mcp/tools/tool_replies.h"
#include "model/document/document.h"
#include "viewport/widget/viewport.h"

#include <QBuffer>
#include <QImage>
#include <QOpenGLContext>

#include <stdexcept>

namespace ruvo {

namespace {

bool showsItsView(Viewport& viewport)
{
    return viewport.isVisible() && viewport.context() && viewport.context()->isValid();
}

// What the path renderer is asked for.
struct PathOptions {
    int width = 480;
    int height = 360;
    int samples = 16;
    int bounces = 4;
    bool gpu = false;
    bool denoise = true;
};

// Neither path tracer is part of this build; the GPU one answers as it does
// on a device without ray tracing.
QString pathRenderUnavailable(const PathOptions& options)
{
    return options.gpu ? QStringLiteral("This device does not support DXR 1.1. Choose CPU path tracing.")
                       : QStringLiteral("Not available in this build: CPU path tracing");
}

} // namespace

QJsonObject mcpViewportScreenshot(const Document& document, Viewport& viewport)
{
    requireTrue(showsItsView(viewport), "Switch varno to its visible 3D modelling workspace.");
    QImage frame = viewport.grabFramebuffer();
    requireTrue(!frame.isNull(), "The 3D viewport has no frame available.");
    if (frame.width() > 1280 || frame.height() > 960)
        frame = frame.scaled(1280, 960, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    requireTrue(buffer.open(QIODevice::WriteOnly) && frame.save(&buffer, "PNG"), "Could not encode the viewport.");
    QJsonObject result = mcpProjectSummary(document);
    result.insert("image_png", QString::fromLatin1(png.toBase64()));
    return result;
}

QJsonObject mcpPathRender(const Document& document, Viewport& viewport, const QJsonObject& arguments)
{
    rejectUnknownParameters(arguments,
                            {"action", "project_id", "revision", "width", "height", "samples", "bounces", "backend", "denoise"});
    const QJsonObject summary = mcpProjectSummary(document);
    if (arguments.contains("project_id") || arguments.contains("revision"))
        requireTrue(arguments.value("project_id") == summary.value("project_id") &&
                        arguments.value("revision") == summary.value("revision"),
                    "The project or revision changed. Read varno_scene before rendering.");
    requireTrue(showsItsView(viewport), "Switch varno to its visible 3D workspace before rendering.");
    PathOptions options;
    options.gpu = mcpChoice(arguments, "backend", {"cpu", "dxr"}, 0) == 1;
    options.width = optionalWholeNumber(arguments, "width", 768, 480, 16);
    options.height = optionalWholeNumber(arguments, "height", 768, 360, 16);
    options.samples = optionalWholeNumber(arguments, "samples", 64, 16, 1);
    options.bounces = optionalWholeNumber(arguments, "bounces", 8, 4, 1);
    options.denoise = optionalBool(arguments, "denoise", true);
    throw std::runtime_error(pathRenderUnavailable(options).toStdString());
}

} // namespace ruvo

/*
 * Produces two kinds of picture of the 3D view: a copy of its framebuffer, and a path-traced
 * render run behind a cancellable progress dialog. Both need a visible viewport with a valid
 * OpenGL context, and both add base64 PNG data to the project summary. The render records the
 * summary and camera pose before it starts and compares them during and after the work, so the
 * image it returns belongs to the state its reply names.
 */
#include "mcp/tools/view_images.h"

#include "mcp/tools/tool_arguments.h"
#include "mcp/tools/tool_replies.h"
#include "model/document/document.h"
#include "model/document/held_keys.h"
#include "render/path_tracer/path_records.h"
#include "viewport/widget/viewport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QJsonArray>
#include <QProgressDialog>
#include <QImage>
#include <QOpenGLContext>

#include <atomic>
#include <stdexcept>

namespace ruvo {

namespace {

bool showsItsView(Viewport& viewport)
{
    return viewport.isVisible() && viewport.context() && viewport.context()->isValid();
}

} // namespace

QJsonObject mcpViewportScreenshot(const Document& document, Viewport& viewport)
{
    requireTrue(showsItsView(viewport), "Switch varno to its visible 3D modelling workspace.");
    QImage frame = viewport.grabFramebuffer();
    requireTrue(!frame.isNull(), "The 3D viewport has no frame available.");
    // Shrinks but does not enlarge: a 2560 x 1440 frame becomes 1280 x 720, a smaller one keeps
    // its pixels.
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
    // Naming the project is optional, but giving one of the two members makes both necessary,
    // since an absent one is undefined and differs from the summary's string.
    if (arguments.contains("project_id") || arguments.contains("revision"))
        requireTrue(arguments.value("project_id") == summary.value("project_id") &&
                        arguments.value("revision") == summary.value("revision"),
                    "The project or revision changed. Read varno_scene before rendering.");
    requireTrue(showsItsView(viewport), "Switch varno to its visible 3D workspace before rendering.");
    varno::render::PathOptions options;
    options.dxr = mcpChoice(arguments, "backend", {"cpu", "dxr"}, 0) == 1;
    const CameraPose pose = viewport.cameraPose();
    options.width = optionalWholeNumber(arguments, "width", 768, 480, 16);
    options.height = optionalWholeNumber(arguments, "height", 768, 360, 16);
    options.samples = std::uint32_t(optionalWholeNumber(arguments, "samples", 64, 16, 1));
    options.maxDepth = std::uint32_t(optionalWholeNumber(arguments, "bounces", 8, 4, 1));
    options.denoise = optionalBool(arguments, "denoise", true);

    // Declared before the dialog so that it outlives the handler connected to it. The dialog and
    // poll set it; the renderer receives it by reference.
    std::atomic<bool> cancel{false};
    QProgressDialog dialog(QStringLiteral("Rendering model / 正在渲染模型"), QStringLiteral("Cancel / 取消"), 0, 100,
                           &viewport);
    // Poll runs the event loop, so the dialog has to keep user input away from the viewport's
    // window meanwhile.
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(600);
    ignoreKeysHeldBeforeShowing(dialog);
    QObject::connect(&dialog, &QProgressDialog::canceled, [&cancel] { cancel = true; });
    const auto changed = [&] { return mcpProjectSummary(document) != summary || viewport.cameraPose() != pose; };
    const auto progress = [&dialog](int percent) { dialog.setValue(percent); };
    const auto poll = [&] {
        // Lets a click on Cancel arrive during the render. Other events can run here too and alter
        // the model or camera, hence the check straight after.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (changed())
            cancel = true;
    };
    const QImage image = viewport.renderPathImage(options, cancel, progress, poll);
    // Comes before the null test because a change also sets cancel, and would otherwise be
    // reported as a failed render.
    requireTrue(!changed(), "The project or camera changed during rendering.");
    if (image.isNull()) {
        const QString error = viewport.lastRenderError();
        throw std::runtime_error((error.isEmpty() ? QStringLiteral("Could not render the model.") : error).toStdString());
    }
    QJsonObject result = summary;
    result.insert("path_render", viewport.pathRenderStatus());
    result.insert("images_png", QJsonArray{encodeObservationPng(image)});
    result.insert("image_order", QJsonArray{"render"});
    return result;
}

} // namespace ruvo

/*
 * Builds the project summary that heads replies, compares a call's project id and revision with
 * it, and turns images into base64 PNG text.
 */
#include "mcp/tools/tool_replies.h"

#include "model/document/document.h"

#include <QBuffer>
#include <QImage>

#include <stdexcept>

namespace ruvo {

QJsonObject mcpProjectSummary(const Document& document)
{
    const ProjectData& project = document.data();
    // The revision goes out as text because a JSON number is commonly read as a double, which
    // stops being exact above 2^53.
    return {{"project_id", project.projectId},
            {"revision", QString::number(static_cast<qulonglong>(document.revision()))},
            {"units", "mm"},
            {"object_count", static_cast<qint64>(project.objects.size())}};
}

bool mcpRevisionMatches(const Document& document, const QJsonObject& arguments)
{
    // Comparing with a fresh summary keeps this check in step with the form the replies send.
    const QJsonObject summary = mcpProjectSummary(document);
    return arguments.value("project_id") == summary.value("project_id")
        && arguments.value("revision") == summary.value("revision");
}

QString encodeObservationPng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        throw std::runtime_error("Could not encode the observation image.");
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace ruvo

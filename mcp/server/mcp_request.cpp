/*
 * Turns one parsed JSON-RPC message into its reply object. The envelope is checked first, then
 * notifications are dropped, then the method is dispatched; tools/call alone leaves the process,
 * passing knownTool on the way to the desktop and toolResult on the way back. Failures take two
 * forms: protocol faults become a JSON-RPC error through mcpErrorReply, while an error reported by
 * the desktop is a normal result with isError set. Nothing is remembered between messages, so no
 * method here depends on an earlier initialize.
 */
#include "mcp/server/mcp_request.h"

#include "mcp/bridge/desktop_client.h"
#include "mcp/schemas/tool_list.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace ruvo {

namespace {

// The first entry doubles as the answer to a client that asks for an unlisted version or for none,
// so the preferred version must stay in front.
const char* const protocolVersions[] = {"2025-11-25", "2025-06-18", "2025-03-26"};

QJsonObject initializeResult(const QJsonObject& params)
{
    const QString asked = params.value("protocolVersion").toString();
    QString version = QString::fromLatin1(protocolVersions[0]);
    for (const char* supported : protocolVersions) {
        if (asked == QLatin1String(supported))
            version = asked;
    }
    return {{"protocolVersion", version},
            {"capabilities", QJsonObject{{"tools", QJsonObject{}}}},
            {"serverInfo", QJsonObject{{"name", "varno"}, {"version", "1.7.0"}}},
            {"instructions", "Controls the locally opened varno CAD project. Read varno_scene first. Dimensions are "
                             "millimetres. Draw and edit calls are undoable. Read the current revision after each "
                             "modification."}};
}

bool knownTool(const QString& name)
{
    // Searches the same array that tools/list returns, so a tool becomes callable as soon as it is
    // listed and there is no second list to maintain.
    for (const QJsonValue& tool : mcpToolList()) {
        if (tool.toObject().value("name") == QJsonValue(name))
            return true;
    }
    return false;
}

// The desktop's reply as an MCP tool result: errors flagged, images split out
// of the structured result into image contents.
QJsonObject toolResult(const QJsonObject& reply)
{
    if (reply.contains("error"))
        return {{"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", reply.value("error")}}}},
                {"isError", true}};
    QJsonObject structured = reply.value("result").toObject();
    // take removes the images from the structured result before it is serialized below. With a
    // plain read, the image data would be repeated in both the text block and structuredContent.
    const QString image = structured.take("image_png").toString();
    const QJsonArray images = structured.take("images_png").toArray();
    QJsonArray content{QJsonObject{
        {"type", "text"}, {"text", QString::fromUtf8(QJsonDocument(structured).toJson(QJsonDocument::Compact))}}};
    const auto addImage = [&](const QJsonValue& data) {
        content.append(QJsonObject{{"type", "image"}, {"mimeType", "image/png"}, {"data", data}});
    };
    if (!image.isEmpty())
        addImage(image);
    for (const QJsonValue& each : images)
        addImage(each);
    return {{"content", content}, {"structuredContent", structured}};
}

} // namespace

QJsonObject mcpErrorReply(const QJsonObject& request, int code, const char* message)
{
    // An absent id would read as undefined, and QJsonObject drops undefined members; the explicit
    // null keeps "id" in the reply, as JSON-RPC wants.
    const QJsonValue id = request.contains("id") ? request.value("id") : QJsonValue(QJsonValue::Null);
    return {{"jsonrpc", "2.0"}, {"id", id},
            {"error", QJsonObject{{"code", code}, {"message", QString::fromLatin1(message)}}}};
}

QJsonObject handleMcpRequest(const QJsonObject& message, const QString& socketPath)
{
    // Comes before the notification test, so a malformed message without an id is still answered,
    // with a null id.
    if (message.value("jsonrpc") != QJsonValue("2.0") || !message.value("method").isString())
        return mcpErrorReply(message, -32600, "Invalid request");
    // Tests for presence, not value: "id": null counts as a request and is answered. A tools/call
    // without an id ends here and is not run.
    if (!message.contains("id"))
        return {};
    const QJsonObject params = message.value("params").toObject();
    const QString method = message.value("method").toString();
    // The empty object is already the whole answer to ping, which is why its branch below has no
    // body.
    QJsonObject result;
    if (method == QLatin1String("initialize")) {
        result = initializeResult(params);
    } else if (method == QLatin1String("ping")) {
    } else if (method == QLatin1String("tools/list")) {
        result = {{"tools", mcpToolList()}};
    } else if (method == QLatin1String("tools/call")) {
        const QString name = params.value("name").toString();
        const QJsonValue arguments = params.value("arguments");
        // Leaving arguments out is allowed and becomes an empty object further down; an explicit
        // null or an array is refused. A name that is not a string reads as empty and is refused
        // too.
        if (name.isEmpty() || (params.contains("arguments") && !arguments.isObject()))
            return mcpErrorReply(message, -32602, "Invalid tool parameters");
        if (!knownTool(name))
            return mcpErrorReply(message, -32602, "Unknown tool");
        result = toolResult(callDesktopTool(socketPath, name, arguments.toObject()));
    } else {
        return mcpErrorReply(message, -32601, "Method not found");
    }
    return {{"jsonrpc", "2.0"}, {"id", message.value("id")}, {"result", result}};
}

} // namespace ruvo

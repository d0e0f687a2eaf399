#pragma once

// A desktop as the MCP tools see it: a document in a (never shown) 3D view,
// the dispatcher's callbacks, and calls that name the open project.
#include "mcp/tools/tool_dispatcher.h"
#include "model/document/document.h"
#include "model/records/project_data.h"
#include "viewport/widget/viewport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <ostream>

// Failed comparisons show the JSON.
inline void PrintTo(const QJsonValue& value, std::ostream* out)
{
    *out << QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}
inline void PrintTo(const QJsonArray& value, std::ostream* out)
{
    *out << QJsonDocument(value).toJson(QJsonDocument::Compact).toStdString();
}
inline void PrintTo(const QJsonObject& value, std::ostream* out)
{
    *out << QJsonDocument(value).toJson(QJsonDocument::Compact).toStdString();
}
inline void PrintTo(const QString& value, std::ostream* out)
{
    *out << value.toStdString();
}

namespace mcp_test {

// A box of `size` mm with its lower corner at `at`.
inline ruvo::Entity box(const QString& name, const ruvo::Vec3& at, double size = 100.0, const QString& parent = {})
{
    ruvo::Entity entity(ruvo::EntityKind::Rectangle);
    entity.name = name;
    entity.position = at;
    entity.width = entity.depth = entity.height = size;
    entity.parentId = parent;
    return entity;
}

inline ruvo::Entity group(const QString& name, const QString& parent = {})
{
    ruvo::Entity entity(ruvo::EntityKind::Group);
    entity.name = name;
    entity.parentId = parent;
    return entity;
}

struct Desktop {
    ruvo::Document document;
    ruvo::Viewport viewport{document};
    int refreshes = 0;
    std::function<void()> refresh = [this] {
        ++refreshes;
        viewport.syncDocument();
    };
    ruvo::McpWindowTool windowTool = [](const QString& tool, const QJsonObject&) {
        return QJsonObject{{"window_tool", tool}};
    };

    Desktop() = default;

    // Opens a project of these objects, with nothing to undo.
    explicit Desktop(std::vector<ruvo::Entity> objects)
    {
        ruvo::ProjectData project;
        project.objects = std::move(objects);
        document.reset(std::move(project));
        viewport.syncDocument();
    }

    const std::vector<ruvo::Entity>& objects() const { return document.data().objects; }
    const QString& id(std::size_t index) const { return objects().at(index).id; }
    const ruvo::Entity& entity(const QString& objectId) const { return *document.find(objectId); }

    // `arguments` with the open project's id and revision.
    QJsonObject current(QJsonObject arguments = {}) const
    {
        arguments.insert("project_id", document.data().projectId);
        arguments.insert("revision", QString::number(document.revision()));
        return arguments;
    }

    QJsonObject call(const QString& tool, const QJsonObject& arguments = {})
    {
        return ruvo::varnoMcpAction(document, viewport, tool, arguments, refresh, windowTool);
    }
};

} // namespace mcp_test

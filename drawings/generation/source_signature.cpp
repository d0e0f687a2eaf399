/*
 * Decides which entities a drawing view draws and condenses them, with the view's settings, into a
 * SHA-256 signature that shows whether a drawing still matches its model. drawingSignatureText
 * collects the input as JSON, drawingSourceSignature hashes it and drawingIsOutdated compares the
 * hash with the stored one. markGenerated stores a drawing's signature only if the model still
 * gives the same value. Changing what goes into the text changes the signatures, so drawings
 * already generated would count as outdated.
 */
#include "drawings/generation/source_signature.h"

#include "model/document/document.h"
#include "model/document/project_document.h"
#include "model/document/visibility.h"
#include "model/records/drawing_document.h"
#include "model/records/entity_json.h"
#include "model/records/project_data.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"

#include <QCryptographicHash>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <stdexcept>

namespace ruvo {
namespace {

// The lookup is a parameter so that a single check can search the list while the signature uses a
// hash index.
template <class Lookup>
bool eligible(const Entity& entity, const DrawingView& view, Lookup&& lookup)
{
    if (view.excludedIds.contains(entity.id))
        return false;
    if (entity.electrical && !symbolInPlan(view.electricalPlan, int(entity.electrical->kind)))
        return false;
    bool inSources = view.sources.isEmpty() || view.sources.contains(entity.id);
    QSet<QString> walked;
    // The climb goes on even after a source is found, because an excluded ancestor further up
    // still rules the entity out. With A above B above C and A as the source, C is drawn unless A,
    // B or C is excluded.
    for (QString id = entity.parentId; !id.isEmpty() && !walked.contains(id);) {
        walked.insert(id); // a damaged, cyclic chain ends here instead of looping
        if (view.excludedIds.contains(id))
            return false;
        if (!inSources)
            inSources = view.sources.contains(id);
        const Entity* parent = lookup(id);
        if (!parent)
            break;
        id = parent->parentId;
    }
    // A group is not drawn itself, but its id still counts for its descendants in the climb above.
    if (!entity.visible || entity.guide || entity.kind == EntityKind::Group)
        return false;
    return inSources && view.phases.contains(entity.phase);
}

} // namespace

bool isEligibleDrawingSource(const Entity& entity, const DrawingView& view, const std::vector<Entity>& entities)
{
    return eligible(entity, view, [&](const QString& id) { return findEntity(entities, id); });
}

QByteArray drawingSignatureText(const ProjectData& project, const DrawingView& view)
{
    QJsonObject viewJson = drawingViewToJson(view);
    // The signature and revision are written after generation, so including them would make a
    // drawing outdated as soon as it was marked. Without the notes, editing them does not call for
    // a new drawing.
    viewJson.remove(QStringLiteral("notes"));
    viewJson.remove(QStringLiteral("generatedSignature"));
    viewJson.remove(QStringLiteral("lastGeneratedRevision"));
    // The frame is written with its world placement, so moving one of its parents also changes the
    // signature. A frame that no longer exists is recorded as null.
    if (!view.frameGroupId.isEmpty()) {
        const Entity* frame = findEntity(project.objects, view.frameGroupId);
        viewJson.insert(QStringLiteral("frameTransform"),
                        frame ? QJsonValue(writeEntityJson(worldPlacedEntity(project.objects, *frame)))
                              : QJsonValue(QJsonValue::Null));
    }

    // The index points into project.objects, which must stay unchanged while it is used.
    const QHash<QString, const Entity*> index = indexById(project.objects);
    const QHash<QString, int> reasons = sceneVisibilityReasons(project.objects, project.visibility, QString());
    QJsonArray entities;
    for (const Entity& entity : flattened(project.objects)) {
        if ((reasons.value(entity.id) & LayerOff)
            || !eligible(entity, view, [&](const QString& id) { return index.value(id, nullptr); }))
            continue;
        // Entities are written in the order they are visited, so that order is part of the
        // signature.
        entities.append(writeEntityJson(entity));
    }

    // Dimensions count only for views that show them; for other views, editing them changes
    // nothing here.
    QJsonValue annotations(QJsonValue::Null);
    if (view.include3DDimensions) {
        const QJsonObject written = QJsonDocument::fromJson(writeProjectJson(project)).object();
        annotations = written.value(QStringLiteral("dimensions"));
        if (annotations.isUndefined())
            annotations = QJsonValue(QJsonValue::Null);
    }

    const QJsonObject signed_{{QStringLiteral("view"), viewJson}, {QStringLiteral("entities"), entities},
                              {QStringLiteral("annotations"), annotations}};
    // QJsonObject keeps its keys sorted, so equal content gives equal bytes whatever the order of
    // insertion.
    return QJsonDocument(signed_).toJson(QJsonDocument::Compact);
}

QByteArray drawingSourceSignature(const ProjectData& project, const DrawingView& view)
{
    ScopedTimer timer("drawing_source_signature");
    return QCryptographicHash::hash(drawingSignatureText(project, view), QCryptographicHash::Sha256);
}

// Computes the whole signature again on each call, so the cost grows with the project.
bool drawingIsOutdated(const ProjectData& project, const DrawingView& view)
{
    return view.generatedSignature != drawingSourceSignature(project, view);
}

void markGenerated(Document& document, const QString& viewId, const DrawingDocument& drawing)
{
    document.commit(QStringLiteral("Update drawing"), [&](ProjectData& project) {
        DrawingView* view = nullptr;
        for (DrawingView& candidate : project.drawings) {
            if (candidate.id == viewId) {
                view = &candidate;
                break;
            }
        }
        if (!view)
            throw std::runtime_error("Drawing no longer exists");
        // The drawing was made from an earlier state of the project. Storing its signature after a
        // change would tie the view to a drawing that no longer matches, so this check comes
        // before both writes.
        if (drawingSourceSignature(project, *view) != drawing.sourceSignature)
            throw std::runtime_error("Model changed during generation");
        view->generatedSignature = drawing.sourceSignature;
        view->lastGeneratedRevision = document.revision();
    });
}

} // namespace ruvo

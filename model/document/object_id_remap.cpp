// References to objects that a commit merged into others follow them.
#include "model/document/dimension_anchors.h"
#include "model/records/project_data.h"

namespace ruvo {

namespace {

// Keeps the order of first appearance and drops ids that became equal: a, b, c with b merged into
// a gives a, c. An id the map does not hold stays.
QList<QString> remapped(const QList<QString>& ids, const QMap<QString, QString>& map)
{
    QList<QString> out;
    for (const QString& id : ids) {
        const QString now = map.value(id, id);
        if (!out.contains(now))
            out.append(now);
    }
    return out;
}

// "<old id>:" becomes "<new id>:" for every entry that changes the id.
QString remappedReference(QString text, const QMap<QString, QString>& map)
{
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (it.key() != it.value())
            text.replace(it.key() + QLatin1Char(':'), it.value() + QLatin1Char(':'), Qt::CaseSensitive);
    return text;
}

} // namespace

void ProjectData::remapObjectIds(const std::vector<Entity>& before, const QMap<QString, QString>& map)
{
    // An anchor's point is found on the objects as they were before the merge, then anchored anew
    // on the object that took over. Where it cannot be resolved, the anchor is left untouched.
    for (ModelDimension& dimension : dimensions)
        for (DimensionAnchor& anchor : dimension.anchors) {
            if (!map.contains(anchor.objectId))
                continue;
            if (const std::optional<Vec3> point = resolveDimensionAnchor(before, anchor))
                anchor = makeDimensionAnchor(objects, map.value(anchor.objectId), *point);
        }
    for (DrawingView& view : drawings) {
        view.sources = remapped(view.sources, map);
        view.excludedIds = remapped(view.excludedIds, map);
        // Built anew because two old keys may become one: their lists are then joined under the
        // new id, and references that became equal are dropped below.
        QMap<QString, QList<QString>> autoDimensions;
        for (auto it = view.autoDimensions.cbegin(); it != view.autoDimensions.cend(); ++it) {
            QList<QString>& list = autoDimensions[map.value(it.key(), it.key())];
            for (const QString& reference : it.value())
                list.append(remappedReference(reference, map));
        }
        for (QList<QString>& list : autoDimensions)
            list.removeDuplicates();
        view.autoDimensions = autoDimensions;
        QMap<QString, DimensionPresentation> edits;
        // Where two keys become the same, insert overwrites, so the edit whose old key sorts last
        // is kept.
        for (auto it = view.dimensionEdits.cbegin(); it != view.dimensionEdits.cend(); ++it)
            edits.insert(remappedReference(it.key(), map), it.value());
        view.dimensionEdits = edits;
        for (DrawingNote& note : view.notes)
            note.objectId = map.value(note.objectId, note.objectId);
        view.generatedSignature.clear();
    }
    for (QStringList& batch : visibility.hiddenBatches)
        batch = remapped(batch, map);
    visibility.isolated = remapped(visibility.isolated, map);
}

} // namespace ruvo

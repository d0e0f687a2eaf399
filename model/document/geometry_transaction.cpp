/*
 * Runs one live edit on copies of the document's entities: begin takes the snapshot, each preview
 * starts again from it, and commit hands the stored preview to the document as one labelled step.
 */
#include "model/document/geometry_transaction.h"

#include "model/document/document.h"
#include "model/document/scene_validation.h"

#include <stdexcept>

namespace ruvo {

void GeometryTransaction::begin(const Document& document)
{
    baseEntities = document.data().objects;
    previewEntities = baseEntities;
    documentRevision = document.revision();
    active = true;
    previewValid = false;
}

void GeometryTransaction::preview(const std::function<void(std::vector<Entity>&)>& edit)
{
    if (!active)
        throw std::runtime_error("No active geometry transaction");
    // Cleared first, so an edit or validation that throws leaves this false and previewEntities as
    // it was; next is moved in only after both succeed.
    previewValid = false;
    std::vector<Entity> next = baseEntities;
    edit(next);
    validatePreview(next, baseEntities);
    previewEntities = std::move(next);
    previewValid = true;
}

void GeometryTransaction::commit(Document& document, const QString& label)
{
    document.transact(label, [this](std::vector<Entity>& entities) {
        if (&entities != &previewEntities)
            entities = previewEntities;
    });
}

void GeometryTransaction::cancel()
{
    active = false;
    previewValid = false;
    baseEntities.clear();
    previewEntities.clear();
}

} // namespace ruvo

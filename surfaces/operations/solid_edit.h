#pragma once

#include "model/document/selection_manager.h"
#include "model/records/entity.h"
#include "surfaces/operations/direct_surface_job.h"
#include "surfaces/operations/solid_union.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

class QWidget;

namespace ruvo {

class Document;

// Inputs of one solid command's exact job, captured on the GUI thread.
struct SolidEditRequest {
    std::vector<Entity> entities;
    QList<QString> selectedIds; // first picked first: the target
    QString editContext;
    std::optional<SolidBoolean> operation; // empty: unite
};

// "Unite solids", "Subtract solids" or "Intersect solids".
QString solidEditUndoLabel(std::optional<SolidBoolean> operation);

// The progress title of the command's background task.
QString solidEditProgressTitle(std::optional<SolidBoolean> operation);

// Refuses a selection the command cannot run on (before any exact work).
void checkSolidEditSelection(const QList<SelectionItem>& items, std::optional<SolidBoolean> operation);

// The job (CAD worker): the target's shape replaced by the union, the cut or
// the common; the tools listed to be hidden.
DirectSurfaceResult computeSolidEdit(const SolidEditRequest& request);

// The whole command without the view: check, compute in the background task,
// refuse a document that moved meanwhile, commit one undo step. Returns the
// committed result.
DirectSurfaceResult runSolidEdit(QWidget* parent, Document& document, const QList<SelectionItem>& selection,
                                 const QString& editContext, std::optional<SolidBoolean> operation);

} // namespace ruvo

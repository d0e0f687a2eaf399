/*
 * Generates the drawings of a furniture set and, as a separate step, stores their views in the
 * document. Generation works on the project it is given and returns one combined sheet. Storing
 * then compares each drawing's signature with the document's current state, since the model may
 * have changed in between.
 */
#include "drawings/generation/furniture_drawing_set.h"

#include "drawings/cad_export/cad_conversion.h"
#include "drawings/generation/drawing_generation.h"
#include "drawings/generation/source_signature.h"
#include "model/document/document.h"
#include "model/records/project_data.h"

#include <stdexcept>

namespace ruvo {

DrawingSheet generateFurnitureDrawingSet(const ProjectData& project, const QList<QString>& assemblies,
                                         const FurnitureDrawingOptions& options,
                                         const std::function<bool()>& isCancelled,
                                         const std::function<void(int done, int total)>& progress)
{
    const std::vector<DrawingView> views = furnitureDrawingViews(project, assemblies, options);
    auto checkCancelled = [&] {
        if (isCancelled && isCancelled())
            throw std::runtime_error("已取消傢俬出圖；沒有儲存部分結果。");
    };
    std::vector<DrawingDocument> drawings;
    drawings.reserve(views.size());
    for (const DrawingView& view : views) {
        // Cancelling is noticed between views, not while one is being generated. An empty callback
        // means the run cannot be cancelled.
        checkCancelled();
        DrawingDocument drawing = generateDrawing(project, view);
        try {
            // Checking each drawing here, before they are combined, lets the error name the view
            // that failed.
            buildCadModel(drawing).validate();
        } catch (const std::runtime_error& e) {
            throw std::runtime_error((view.name + QStringLiteral(": ")).toStdString() + e.what());
        }
        drawings.push_back(std::move(drawing));
        if (progress)
            progress(int(drawings.size()), int(views.size()));
    }
    // Catches a cancel that arrived during the last view, before the sheet is built.
    checkCancelled();
    return combineDrawings(drawings, 3);
}

void storeFurnitureViews(Document& document, const DrawingSheet& sheet)
{
    document.commit(QStringLiteral("Save furniture drawing set"), [&](ProjectData& project) {
        for (const DrawingDocument& drawing : sheet.views) {
            // The signature is computed again from the project being committed; a single mismatch
            // throws and ends the whole commit.
            if (drawingSourceSignature(project, drawing.view) != drawing.sourceSignature)
                throw std::runtime_error("模型已改動，請重新產生整套圖紙。");
            DrawingView view = drawing.view;
            view.generatedSignature = drawing.sourceSignature;
            view.lastGeneratedRevision = document.revision();
            // A view with a known id replaces the stored one, and a new one is appended, so
            // storing a set again does not duplicate its views.
            auto stored = std::find_if(project.drawings.begin(), project.drawings.end(),
                                       [&](const DrawingView& v) { return v.id == view.id; });
            if (stored != project.drawings.end())
                *stored = std::move(view);
            else
                project.drawings.push_back(std::move(view));
        }
    });
}

} // namespace ruvo

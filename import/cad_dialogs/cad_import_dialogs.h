#pragma once

#include "geometry/exact/display_mesh.h"
#include "import/cad/cad_import_result.h"

#include <QDialog>

#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QGraphicsPathItem;
class QGraphicsView;

namespace ruvo {

// The unit assumed for a drawing that declares none.
class CadImportOptions : public QDialog {
public:
    explicit CadImportOptions(QWidget* parent);
    // Millimetres per drawing unit of the chosen item.
    double millimetresPerUnit() const;

private:
    QComboBox* unit_ = nullptr;
};

// The preview meshes of an import's entities, one per non-group entity in
// world placement with its own visibility, each moved by -`origin` (the
// drawing's lower bounds) before it is meshed, so that a drawing far from the
// model origin keeps its detail in the meshes' single precision.
std::vector<std::pair<Mesh, bool>> cadPreviewMeshes(const std::vector<Entity>& entities, const Vec3& origin);

// What a read drawing holds, drawn in plan, with the placement choices.
// `sharedOrigin`: a services import into a project that has a CAD origin,
// which the drawing then always follows.
class CadImportPreview : public QDialog {
public:
    CadImportPreview(QWidget* parent, const CadImportResult& result, bool sharedOrigin);
    // One path item per mesh (its edge lines, in plan), hidden ones hidden.
    void showMeshes(const std::vector<std::pair<Mesh, bool>>& meshes);
    bool moveNearOrigin() const;
    bool showHiddenLayers() const;

private:
    QGraphicsView* view_ = nullptr;
    QCheckBox* move_ = nullptr;
    QCheckBox* hidden_ = nullptr;
    std::vector<QGraphicsPathItem*> hiddenItems_;
};

} // namespace ruvo

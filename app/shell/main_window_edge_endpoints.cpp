// The edge-endpoint dialog: the selected edge's two end points in world
// millimetres, edited in six boxes and handed to the viewport's edit.
#include "app/shell/main_window.h"

#include "app/dialogs/shell_dialogs.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/exact/subshape_lookup.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport.h"

#include <BRepAdaptor_Curve.hxx>
#include <TopoDS.hxx>

#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>

#include <array>
#include <stdexcept>

namespace ruvo {

void MainWindow::editEdgeEndpointsDialog()
{
    const std::vector<SelectionItem> items = viewport->selection.items;
    // Exactly one item of kind 2, an edge, is accepted.
    if (items.size() != 1 || items.front().kind != 2)
        throw std::runtime_error("Select one edge in Edge selection mode");
    const Entity* entity = findEntity(document.data().objects, items.front().objectId);
    if (!entity)
        throw std::runtime_error("Subgeometry no longer exists");
    // The shape is built from the entity placed in the world, parents included, so the points
    // below are world coordinates and not the object's own.
    const TopoDS_Shape shape = entityWorldShape(worldPlacedEntity(document.data().objects, *entity));
    const BRepAdaptor_Curve curve(TopoDS::Edge(subShape(shape, TopAbs_EDGE, items.front().index)));
    // Start and end follow the curve's parameter range. On a closed edge such as a full circle
    // both are the same point.
    const gp_Pnt start = curve.Value(curve.FirstParameter());
    const gp_Pnt end = curve.Value(curve.LastParameter());

    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Edge endpoints · world mm"));
    auto* form = new QFormLayout(&dialog);
    const std::array<const char*, 6> labels{"Start X", "Start Y", "Start Z", "End X", "End Y", "End Z"};
    const std::array<double, 6> values{start.X(), start.Y(), start.Z(), end.X(), end.Y(), end.Z()};
    std::array<QDoubleSpinBox*, 6> boxes{};
    // Labels, values and boxes share one index: 0 to 2 are the start's X, Y and Z, 3 to 5 the
    // end's.
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        boxes[i] = new QDoubleSpinBox(&dialog);
        boxes[i]->setObjectName(QString::fromLatin1(labels[i]));
        // Range and decimals must be set before the value. A new spin box stops at 99.99 and
        // rounds to two places, so 1234.5678 would be cut to 99.99.
        boxes[i]->setRange(-10000000.0, 10000000.0);
        boxes[i]->setDecimals(6);
        boxes[i]->setValue(values[i]);
        form->addRow(QString::fromLatin1(labels[i]), boxes[i]);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (runDialog(dialog) != QDialog::Accepted)
        return;
    // Called on each OK, even if no number was changed; Cancel returns above without touching the
    // edge.
    viewport->editEdgeEndpoints(Vec3{boxes[0]->value(), boxes[1]->value(), boxes[2]->value()},
                                Vec3{boxes[3]->value(), boxes[4]->value(), boxes[5]->value()});
}

} // namespace ruvo

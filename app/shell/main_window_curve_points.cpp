// The curve control-point table: the selected curve's points in its own frame,
// their weights, the construction method and closure, committed as one step.
#include "app/shell/main_window.h"
#include "app/dialogs/shell_dialogs.h"

#include "model/document/document.h"
#include "viewport/widget/viewport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <Standard_Failure.hxx>

#include <cmath>
#include <stdexcept>

namespace ruvo {

namespace {

// Sixteen significant digits keep the text close to the stored value. Qt's default of six would
// show 1234.5678 as 1234.57, and pressing OK would write that back.
QTableWidgetItem* numberItem(double value)
{
    return new QTableWidgetItem(QString::number(value, 'g', 16));
}

void fillRow(QTableWidget& table, int row, const Vec3& point, double weight)
{
    table.setItem(row, 0, numberItem(point.x));
    table.setItem(row, 1, numberItem(point.y));
    table.setItem(row, 2, numberItem(point.z));
    table.setItem(row, 3, numberItem(weight));
}

double cellNumber(const QTableWidget& table, int row, int column)
{
    const QTableWidgetItem* item = table.item(row, column);
    bool ok = false;
    const double value = item ? item->text().trimmed().toDouble(&ok) : 0.0;
    if (!ok || !std::isfinite(value))
        throw std::runtime_error("Enter finite numeric coordinates and weights");
    return value;
}

} // namespace

void MainWindow::editCurveControlPoints()
{
    const Entity* entity = document.find(viewport->selectedId());
    if (!entity || !entity->curve)
        throw std::runtime_error("Select a curve created with the Curve tool");
    // A copy, so the edits can be compared with the starting curve and rebuilt from it on each
    // press of OK.
    const CurveDefinition original = *entity->curve;

    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("curveControlPoints"));
    dialog.setWindowTitle(QStringLiteral("Curve control points · local mm"));
    dialog.resize(640, 500);
    auto* layout = new QVBoxLayout(&dialog);
    auto* table = new QTableWidget(static_cast<int>(original.points.size()), 4, &dialog);
    table->setObjectName(QStringLiteral("curvePointTable"));
    table->setHorizontalHeaderLabels(
        {QStringLiteral("X mm"), QStringLiteral("Y mm"), QStringLiteral("Z mm"), QStringLiteral("NURBS weight")});
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // A curve may hold fewer weights than points; the points without one show 1.
    for (std::size_t i = 0; i < original.points.size(); ++i)
        fillRow(*table, static_cast<int>(i), original.points[i], i < original.weights.size() ? original.weights[i] : 1.0);
    layout->addWidget(table);

    auto* controls = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Add point"), &dialog);
    add->setObjectName(QStringLiteral("addCurvePoint"));
    auto* remove = new QPushButton(QStringLiteral("Delete point"), &dialog);
    remove->setObjectName(QStringLiteral("deleteCurvePoint"));
    auto* method = new QComboBox(&dialog);
    method->setObjectName(QStringLiteral("curveMethod"));
    method->addItems({QStringLiteral("Bezier"), QStringLiteral("Interpolated spline"),
        QStringLiteral("NURBS / control points")});
    // The stored mode is the combo box index, 0 to 2, so the order of the entries above must not
    // change.
    method->setCurrentIndex(original.mode);
    auto* closed = new QCheckBox(QStringLiteral("Closed face"), &dialog);
    closed->setObjectName(QStringLiteral("curveClosedFace"));
    closed->setChecked(original.closed);
    controls->addWidget(add);
    controls->addWidget(remove);
    controls->addWidget(method);
    controls->addWidget(closed);
    layout->addLayout(controls);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);

    // The new point goes below the current row, or at the end when there is none: with row 1
    // current it becomes row 2. It starts at the curve's local origin with weight 1.
    connect(add, &QPushButton::clicked, &dialog, [table] {
        const int row = table->currentRow() >= 0 ? table->currentRow() + 1 : table->rowCount();
        table->insertRow(row);
        fillRow(*table, row, Vec3{}, 1.0);
    });
    connect(remove, &QPushButton::clicked, &dialog, [table] {
        if (table->currentRow() >= 0)
            table->removeRow(table->currentRow());
    });
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Capturing by reference works because the dialog runs and closes inside this function, while
    // the locals are still alive.
    connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        // A failure keeps the dialog open with the user's edits.
        QString failure;
        try {
            CurveDefinition edited = original;
            // The old knots are kept only while the point count, method and closure are unchanged,
            // as when a point is merely moved. Going from five points to six clears them, because
            // a knot vector depends on the number of points.
            const bool sameStructure = table->rowCount() == static_cast<int>(original.points.size())
                && method->currentIndex() == original.mode && closed->isChecked() == original.closed;
            if (!sameStructure)
                edited.knots.clear();
            edited.points.clear();
            edited.weights.clear();
            edited.mode = method->currentIndex();
            edited.closed = closed->isChecked();
            for (int row = 0; row < table->rowCount(); ++row) {
                edited.points.push_back({cellNumber(*table, row, 0), cellNumber(*table, row, 1),
                    cellNumber(*table, row, 2)});
                edited.weights.push_back(cellNumber(*table, row, 3));
            }
            // The edit comes before accept(), so an exception from it or from a bad cell skips the
            // closing and ends in the message below.
            viewport->editCurve(edited);
            dialog.accept();
            return;
        } catch (const Standard_Failure& error) {
            failure = QString::fromUtf8(error.GetMessageString());
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        showMessage(&dialog, QMessageBox::Warning, QStringLiteral("Curve"), failure, QMessageBox::Ok);
    });
    runDialog(dialog);
    // Runs after Cancel as well as after OK.
    refresh();
}

} // namespace ruvo

#pragma once

#include "model/records/drawing_document.h"

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace ruvo {

struct ExportReport;

// The converter widgets of the CAD export dialog and the preview its Save writes.
struct OdaControls {
    QWidget* dialog = nullptr;
    QLineEdit* path = nullptr;
    QComboBox* format = nullptr; // index 0 DWG, 1 DXF
    QPushButton* test = nullptr;
    QLabel* status = nullptr;
    QPushButton* save = nullptr;
    const std::optional<DrawingDocument>* preview = nullptr;
};

// Inspects the path field: the test button, the status text and whether Save can write.
void updateOdaStatus(const OdaControls& controls);
// Asks for the converter program and puts it into the field.
void chooseOdaConverter(QWidget* dialog, QLineEdit* field);
// The probe's answer into the field and, when unusable, its message into the status.
void detectOdaConverter(const OdaControls& controls);
// Writes the preview as DWG into a scratch folder; throws the writer's message.
void testOdaConverter(const OdaControls& controls);

// The first line of an export's result: whether an independent CAD reader
// really reopened the file, as the report says, not whether a converter is set.
QString cadExportHeadline(const ExportReport& report);
QString furnitureExportVerdict(const ExportReport& report);

} // namespace ruvo

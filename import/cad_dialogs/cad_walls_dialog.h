#pragma once

#include "import/cad/cad_import_result.h"
#include "model/records/entity.h"

#include <QString>

#include <vector>

class QDoubleSpinBox;
class QWidget;

namespace ruvo {

// Shows an imported plan for turning into walls and electrical points:
// wall layers, wall mode, heights and the electrical kind of every block,
// with a 3D preview beside the project's walls of an earlier run. True when
// the user confirmed a valid preview: the walls group, walls and points are
// then appended to `result` (its own entities made reference content, its
// group id the walls group's) and the heights and mappings stored. False
// leaves `result` and the settings untouched. Throws when reading the
// source lines is cancelled or fails, before the dialog is shown.
bool cadWallsDialog(QWidget* parent, CadImportResult& result, const std::vector<Entity>& projectObjects);

// A millimetre box: one decimal, " mm", the value counts once editing ends.
QDoubleSpinBox* millimetreSpinBox(const QString& objectName, double value, double minimum, double maximum);

// The settings key prefix of a block name's mapping: "cad/blockMapping/"
// and the name's UTF-8 bytes in lower-case hexadecimal.
QString blockMappingKey(const QString& blockName);

} // namespace ruvo

#pragma once

#include <QString>

class QDoubleSpinBox;
class QSettings;

namespace ruvo {

// A 0–20,000 mm height box holding the stored setting (the default when absent).
QDoubleSpinBox* electricalHeightBox(QSettings& settings, const QString& objectName, const QString& key,
    double defaultValue);

} // namespace ruvo

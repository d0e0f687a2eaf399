#pragma once

#include "furniture/generators/box_cabinet_layout.h"

#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;

namespace ruvo {

// The "Choose a style" panel of the box-to-cabinet dialog: four named styles
// that set every control at once, "Custom" as soon as the user edits one.
class BoxCabinetOptions : public QWidget {
public:
    BoxCabinetOptions(bool english, QWidget* parent);
    ~BoxCabinetOptions() override;

    // Sets the controls to style `index`; 4 ("Custom") changes nothing.
    void applyPreset(int index);
    BoxCabinetLayout layout() const;

    // Called after a style was applied and after every user edit.
    std::function<void()> changed;

private:
    void edited();
    void showBayRows();

    QComboBox* preset = nullptr;
    QComboBox* bayCount = nullptr;
    std::array<QComboBox*, 7> shelfCounts{};
    std::array<QWidget*, 7> bayRows{};
    QComboBox* doors = nullptr;
    QComboBox* frontStyle = nullptr;
    QComboBox* finish = nullptr;
    QComboBox* thickness = nullptr;
    QCheckBox* back = nullptr;
    bool applying = false;
};

} // namespace ruvo

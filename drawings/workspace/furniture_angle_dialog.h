#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QListWidget;

namespace ruvo {

class FurnitureAnglePreview;
struct ProjectData;

// Turns one checked furniture piece in a rotating preview and picks the parts
// its interior view hides; closes the preview before it goes away.
class FurnitureAngleDialog : public QDialog {
public:
    explicit FurnitureAngleDialog(QWidget* parent);
    ~FurnitureAngleDialog() override;
    void done(int result) override;

    FurnitureAnglePreview* preview = nullptr;
};

// What the angle dialog reads from and writes back into the furniture export dialog.
struct FurnitureAngleTargets {
    QListWidget* furnitureList = nullptr;
    QList<QString>* interiorHiddenIds = nullptr;
    QDoubleSpinBox* azimuth = nullptr;
    QDoubleSpinBox* elevation = nullptr;
    QCheckBox* interior = nullptr;
    QCheckBox* custom = nullptr;
    QWidget* angleRow = nullptr;
    QLabel* status = nullptr;
    std::function<void()> invalidatePreview;
};

// Runs the angle dialog over `parent`; only OK writes the angle and the hidden
// parts back. A failure is shown in the export dialog's status.
void openFurnitureAngleDialog(QWidget* parent, const ProjectData& project, const FurnitureAngleTargets& targets);

} // namespace ruvo

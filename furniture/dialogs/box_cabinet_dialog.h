#pragma once

#include "furniture/generators/box_cabinet_layout.h"
#include "furniture/generators/box_front.h"
#include "furniture/generators/quick_cabinet.h"
#include "model/records/entity.h"

#include <QDialog>

#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace ruvo {

class BoxCabinetOptions;
class FurnitureAnglePreview;

// Turns one box into a cabinet of boards: the user clicks the side to use
// as the front, chooses a layout, previews it and converts. The box itself
// is never touched here; the caller commits `cabinet` for `front`.
class BoxCabinetDialog : public QDialog {
public:
    // Throws the refusal of findBoxFronts before any widget exists.
    // `faceIndex` is a side to start with, 0 for none.
    BoxCabinetDialog(QWidget* parent, bool english, const Entity& box, int faceIndex);
    ~BoxCabinetDialog() override;

    void done(int result) override;

    void chooseFront(int faceIndex);
    void showBoxForPicking();
    void clearPreview();
    void updateButtons();
    // Builds the cabinet for the chosen front and shows it, or throws
    // without touching the dialog.
    void showLayout(const BoxCabinetLayout& layout);

    const bool english;
    const Entity box;
    const std::vector<BoxFront> fronts;
    const BoxFront* front = nullptr;
    const QString previewBoxId;
    bool pickingFront = false;
    std::optional<QuickCabinetResult> cabinet;

private:
    QString text(const char* englishText, const char* chinese) const;
    void generatePreview();
    void applyInside();

    QLabel* hint = nullptr;
    QLabel* sizeLabel = nullptr;
    QTabWidget* modes = nullptr;
    BoxCabinetOptions* options = nullptr;
    QPushButton* generate = nullptr;
    QLabel* status = nullptr;
    QTableWidget* boards = nullptr;
    FurnitureAnglePreview* preview = nullptr;
    QPushButton* chooseAgain = nullptr;
    QCheckBox* inside = nullptr;
    QPushButton* convert = nullptr;
};

} // namespace ruvo

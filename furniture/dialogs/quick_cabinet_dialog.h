#pragma once

#include "furniture/generators/quick_cabinet.h"

#include <QDialog>
#include <QStringList>
#include <QTimer>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QToolButton;
class QWidget;

namespace ruvo {

class FurnitureAnglePreview;

// Pick one of eight presets, adjust its sizes, watch it in a rotatable preview
// with its board list, and confirm it for placing. Never touches the
// document: the opener reads `result` after exec() returned Accepted.
class QuickCabinetDialog : public QDialog {
public:
    QuickCabinetDialog(QWidget* parent, bool english);
    ~QuickCabinetDialog() override;
    void done(int code) override;

    // Writes a preset's defaults into the fields and generates at once.
    void applyPreset(int kind);
    // Reads the fields, generates, and fills preview, table and summary.
    void regenerate();
    void scheduleRegeneration();
    void selectBoard(const QString& id);

    const bool english;
    bool applying = false;
    int kind = int(QuickCabinetKind::ModularCabinet);
    QuickCabinetResult result;
    bool resultValid = false;
    QTimer regenerationTimer;

    FurnitureAnglePreview* preview = nullptr;
    QLineEdit* nameEdit = nullptr;
    QDoubleSpinBox* widthBox = nullptr;
    QDoubleSpinBox* depthBox = nullptr;
    QDoubleSpinBox* heightBox = nullptr;
    QDoubleSpinBox* thicknessBox = nullptr;
    QSpinBox* dividersBox = nullptr;
    QSpinBox* shelvesBox = nullptr;
    QComboBox* doorsBox = nullptr;
    QDoubleSpinBox* gapBox = nullptr;
    QCheckBox* backBox = nullptr;
    QDoubleSpinBox* backThicknessBox = nullptr;
    QLineEdit* materialEdit = nullptr;
    QToolButton* structureToggle = nullptr;
    QWidget* structureContainer = nullptr;
    QSpinBox* modulesBox = nullptr;
    QDoubleSpinBox* plinthBox = nullptr;
    QDoubleSpinBox* upperBox = nullptr;
    QDoubleSpinBox* firstBayBox = nullptr;
    QDoubleSpinBox* backInsetBox = nullptr;
    QDoubleSpinBox* trimBox = nullptr;
    QCheckBox* insideBox = nullptr;
    QFormLayout* form = nullptr;
    QLabel* noteLabel = nullptr;
    QLabel* summaryLabel = nullptr;
    QLabel* issueLabel = nullptr;
    QLabel* selectedBoardLabel = nullptr;
    QTableWidget* boardTable = nullptr;
    QPushButton* placeButton = nullptr;
    QStringList boardIds;

private:
    QString text(const char* englishText, const char* chinese) const;
    void buildForm(QWidget* host);
    QuickCabinetParameters fieldParameters() const;
    void fillSummary();
};

} // namespace ruvo

#pragma once

#include "ai/materials/ai_material_generation.h"

#include <QDialog>
#include <QImage>

#include <array>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ruvo {
class CodexRenderPolish;
}

namespace ruvo::ai_material {

// The modal "AI Material" dialog: the local Codex agent paints one material,
// or a 2 x 2 atlas of floor, wall, ceiling and furniture, from a brief and an
// optional reference. It changes nothing in the project; the caller reads the
// accepted results.
class Dialog : public QDialog {
public:
    Dialog(QWidget* parent, bool english, int count, bool wholeScene, bool roomDefault);
    ~Dialog() override;

    int mode() const;
    GeneratedMaterial oneMaterial;
    std::array<GeneratedMaterial, 4> roomMaterials;

    // Reads a reference image file; false when busy or unreadable.
    bool loadReference(const QString& path);
    CodexRenderPolish& runner() { return *runner_; }

private:
    QString tr(const char* englishText, const char* chinese) const;
    void chooseReference();
    void removeReference();
    void resetResults();
    void generate();
    void showRunState(int state);
    void receiveImage(const QImage& image);
    void acceptResult();
    void updateControls();

    bool english;
    bool busy = false;
    CodexRenderPolish* runner_ = nullptr;
    QImage reference;
    QComboBox* modeBox = nullptr;
    QLabel* referenceLabel = nullptr;
    QLabel* previewLabel = nullptr;
    QLabel* statusLabel = nullptr;
    QLabel* captionLabel = nullptr;
    QPlainTextEdit* promptEdit = nullptr;
    QPushButton* chooseButton = nullptr;
    QPushButton* removeButton = nullptr;
    QPushButton* generateButton = nullptr;
    QPushButton* applyButton = nullptr;
    QPushButton* stopButton = nullptr;
    QDoubleSpinBox* tileWidth = nullptr;
    QDoubleSpinBox* tileHeight = nullptr;
    QDoubleSpinBox* roughness = nullptr;
};

// The image scaled into the label's contents, aspect kept, as its pixmap.
void showScaledImage(QLabel* label, const QImage& image);

} // namespace ruvo::ai_material

#pragma once

#include "furniture/photo_form/form_frame.h"
#include "furniture/photo_form/form_support.h"
#include "model/records/camera_pose.h"

#include <QDialog>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace ruvo {

class Document;
class FormPreview;
class SectionCanvas;
class Viewport;

// The photo-form tool: a reference photo on which the designer traces the
// widths of a part, a live preview of the mesh they make, and Create, which
// adds the part to the model as one undo step. Non-modal; deletes itself
// when closed.
class PhotoFormDialog : public QDialog {
public:
    PhotoFormDialog(QWidget* parent, Document& document, Viewport& viewport, std::function<void()> refresh,
                    bool english);
    ~PhotoFormDialog() override;

    void syncControls();
    void updatePreview();
    void openReferenceImage();
    void applyReferenceImage(const QString& path);
    void attachSupport(bool checked);
    void create();

    FormFrame formFrame() const;
    FormOptions formOptions() const;
    // The support seen through `frame`, read again when the model or the
    // frame changed; null while attachment is off.
    std::shared_ptr<const FormSupport> supportFor(const FormFrame& frame);

    SectionCanvas* canvas = nullptr;
    FormPreview* preview = nullptr;
    QTimer previewTimer;
    CameraPose pose;

private:
    QString text(const char* english, const char* chinese) const;
    QDoubleSpinBox* spin(const char* name, double low, double high, double value, const QString& suffix);
    QPushButton* button(const char* name, const QString& label, std::function<void()> click);
    void restartPreview();
    void useCurrentView();
    void removeSection();
    void showStatus(const QString& message);

    Document& document_;
    Viewport& viewport_;
    std::function<void()> refresh_;
    bool english_ = false;
    QString projectId_;

    QString supportId_;
    std::shared_ptr<const FormSupport> support_;
    std::size_t supportRevision_ = 0;

    QDoubleSpinBox* width_ = nullptr;
    QLineEdit* name_ = nullptr;
    QComboBox* profile_ = nullptr;
    QCheckBox* supportBox_ = nullptr;
    QDoubleSpinBox* height_ = nullptr;
    QDoubleSpinBox* thickness_ = nullptr;
    QSpinBox* ridges_ = nullptr;
    QCheckBox* reliefMode_ = nullptr;
    QDoubleSpinBox* reliefHeight_ = nullptr;
    QPushButton* removeRelief_ = nullptr;
    QCheckBox* photoColour_ = nullptr;
    QLabel* current_ = nullptr;
    QDoubleSpinBox* depth_ = nullptr;
    QDoubleSpinBox* crown_ = nullptr;
    QPushButton* removeTip_ = nullptr;
    QPushButton* pickOrigin_ = nullptr;
    QDoubleSpinBox* origin_[3] = {nullptr, nullptr, nullptr};
    QLabel* status_ = nullptr;
    QPushButton* create_ = nullptr;
    QWidget* panel_ = nullptr;
};

} // namespace ruvo

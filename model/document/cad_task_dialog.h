#pragma once

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace ruvo {

// The progress dialog of the background task runner, seen through a narrow
// interface so that the runner can be driven without a screen.
class CadTaskDialog {
public:
    virtual ~CadTaskDialog() = default;
    virtual void show() = 0;
    virtual void close() = 0;
    virtual bool wasCanceled() const = 0;
    virtual void setLabelText(const QString& text) = 0;
    virtual void setValue(int value) = 0;
    virtual void removeCancelButton() = 0;
};

// Builds the dialog with its label, the range 0..maximum (0..0 is a busy
// indicator) and its parent widget.
using CadTaskDialogFactory =
    std::function<std::unique_ptr<CadTaskDialog>(QWidget* parent, const QString& label, int maximum)>;

// The application-modal progress dialog with a cancel button that never shows
// itself; the runner decides when it appears.
std::unique_ptr<CadTaskDialog> makeCadProgressDialog(QWidget* parent, const QString& label, int maximum);

// Replaces the factory the runner uses and returns the previous one; an empty
// factory restores the progress dialog.
CadTaskDialogFactory setCadTaskDialogFactory(CadTaskDialogFactory factory);
std::unique_ptr<CadTaskDialog> createCadTaskDialog(QWidget* parent, const QString& label, int maximum);

} // namespace ruvo

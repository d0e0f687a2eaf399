#pragma once

#include <QDialog>

namespace ruvo {

// The rescue window. While a rescue runs it cannot be closed, neither by its
// close button nor by Esc, so the user never loses sight of the outcome.
class RecoveryDialog : public QDialog {
public:
    using QDialog::QDialog;

    bool busy = false;

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace ruvo

// The "Linear Array · equal spacing" dialog: a copy count and a spacing vector
// for the viewport's linear copy array of the selection.
#include "app/shell/main_window.h"

#include "app/dialogs/shell_dialogs.h"
#include "viewport/widget/viewport.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QSpinBox>

namespace ruvo {

// Asks for a number of copies and a spacing along each axis, then passes both to the viewport's
// linearArray. Cancelling returns before the viewport is touched. The starting values, 3 copies at
// 600 mm along X and 0 along Y and Z, give a plain row.
void MainWindow::linearArrayDialog()
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("linearArray"));
    dialog.setWindowTitle(QStringLiteral("Linear Array · equal spacing"));
    auto* form = new QFormLayout(&dialog);
    auto* copies = new QSpinBox(&dialog);
    copies->setObjectName(QStringLiteral("copies"));
    copies->setRange(1, 1000);
    copies->setValue(3);
    form->addRow(QStringLiteral("Number of copies"), copies);
    QDoubleSpinBox* spacing[3];
    const char* names[] = {"spacingX", "spacingY", "spacingZ"};
    const char* labels[] = {"Spacing X (mm)", "Spacing Y (mm)", "Spacing Z (mm)"};
    for (int i = 0; i < 3; ++i) {
        spacing[i] = new QDoubleSpinBox(&dialog);
        spacing[i]->setObjectName(QString::fromLatin1(names[i]));
        // Negative spacing is allowed so that an array can run against an axis. The range is set
        // before the value because the spin box's default maximum of 99.99 would cut 600 short.
        spacing[i]->setRange(-10'000'000.0, 10'000'000.0);
        spacing[i]->setDecimals(3);
        spacing[i]->setValue(i == 0 ? 600.0 : 0.0);
        form->addRow(QString::fromLatin1(labels[i]), spacing[i]);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (runDialog(dialog) != QDialog::Accepted)
        return;
    viewport->linearArray(Vec3{spacing[0]->value(), spacing[1]->value(), spacing[2]->value()}, copies->value());
}

} // namespace ruvo

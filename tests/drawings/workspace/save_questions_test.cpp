// The drawing tab's CAD exports through their real dialogs: "plan" typed over
// plan.dxf, or "view.jpg" over view.jpg.dxf, is asked about under the name
// that would be written, and "No" leaves the file as it was with nothing written.
#include "workspace_support.h"

#include "tests/support/save_answers.h"

#include <QDialogButtonBox>

using varno_test::checkTakenNames;
using varno_test::clickLater;
using varno_test::endingIn;
using varno_test::ModalSteps;
using workspace_test::WorkspaceTest;

namespace {

// The dialog must already hold a button box with a Save button, because the result of findChild is
// used at once.
QAbstractButton* saveButtonOf(QWidget& dialog)
{
    return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save);
}

// Queues one step that rejects the named dialog. Its modal call returns only when the dialog
// closes, so an export that leaves it open needs this as the last step.
void closeDialog(ModalSteps& steps, const QString& name)
{
    steps.then(name, [](QWidget& dialog) { static_cast<QDialog&>(dialog).reject(); });
}

} // namespace

// The drawing's own export opens the save dialog straight from its button. The other two pass
// through a dialog of their own, so they also supply steps to reach Save and to close that dialog.
TEST_F(WorkspaceTest, EveryCadExportAsksAboutTheFileItWrites)
{
    ruvo::DrawingWorkspace& tab = open();
    tab.createView(ruvo::DrawingTop, {});
    const QString dxf = QStringLiteral("dxf");
    {
        SCOPED_TRACE("DXF export of the drawing");
        checkTakenNames({dxf, endingIn(dxf), [&] { QTest::mouseClick(child<QPushButton>("exportDxf"), Qt::LeftButton); }});
    }
    {
        SCOPED_TRACE("the whole sheet as one file");
        checkTakenNames({dxf, endingIn(dxf), [&] { QTest::mouseClick(child<QPushButton>("exportCad"), Qt::LeftButton); },
            [](ModalSteps& steps) {
                // The click is put off until this step has returned, so that the save dialog it
                // opens is met by the following step.
                steps.then(QStringLiteral("cadExportDialog"), [](QWidget& dialog) { clickLater(saveButtonOf(dialog)); });
            },
            [](ModalSteps& steps) { closeDialog(steps, QStringLiteral("cadExportDialog")); }});
    }
    {
        SCOPED_TRACE("the furniture drawing set");
        checkTakenNames({dxf, endingIn(dxf), [&] { tab.furnitureExportDialog({}); },
            [](ModalSteps& steps) {
                steps.then(QStringLiteral("furnitureExportDialog"), [](QWidget& dialog) {
                    // The set has to be generated before Save is clicked, since the export writes
                    // what was previewed. This click opens no further dialog, so it can be made
                    // directly.
                    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("generateFurnitureDrawings")),
                                      Qt::LeftButton);
                    clickLater(saveButtonOf(dialog));
                });
            },
            [](ModalSteps& steps) { closeDialog(steps, QStringLiteral("furnitureExportDialog")); }});
    }
}

#include "model/document/cad_task_dialog.h"

#include "model/document/held_keys.h"

#include <QApplication>
#include <QProgressDialog>

#include <climits>
#include <mutex>

namespace ruvo {
namespace {

class ProgressDialog final : public CadTaskDialog {
public:
    ProgressDialog(QWidget* parent, const QString& label, int maximum)
        : dialog(label, QStringLiteral("取消 / Cancel"), 0, maximum, parent)
    {
        dialog.setWindowModality(Qt::ApplicationModal);
        // QProgressDialog can show itself from setValue once this many milliseconds are expected
        // to pass. The largest int keeps that from happening, so show() decides.
        dialog.setMinimumDuration(INT_MAX);
        // With these two left on, reaching the maximum would reset and hide the dialog while the
        // job may still be finishing.
        dialog.setAutoClose(false);
        dialog.setAutoReset(false);
        dialog.setValue(0);
        ignoreKeysHeldBeforeShowing(dialog);
    }

    void show() override
    {
        shown = true;
        dialog.show();
    }
    void close() override { dialog.close(); }
    bool wasCanceled() const override { return dialog.wasCanceled(); }
    void setLabelText(const QString& text) override { dialog.setLabelText(text); }
    void setValue(int value) override { dialog.setValue(value); }
    void removeCancelButton() override
    {
        dialog.setCancelButton(nullptr);
        // A cancel hides the progress dialog; bring it back so the waiting
        // message stays up and input stays blocked until the task returns.
        if (shown && !dialog.isVisible())
            dialog.show();
    }

private:
    QProgressDialog dialog;
    // Lets removeCancelButton bring back a dialog that a cancel has hidden without opening one
    // that was never shown.
    bool shown = false;
};

// Without a widget application (console tools) there is no screen to show a
// dialog on; the task then simply runs to its end.
class HeadlessDialog final : public CadTaskDialog {
public:
    void show() override {}
    void close() override {}
    bool wasCanceled() const override { return false; }
    void setLabelText(const QString&) override {}
    void setValue(int) override {}
    void removeCancelButton() override {}
};

std::mutex factoryMutex;
CadTaskDialogFactory& factorySlot()
{
    static CadTaskDialogFactory factory;
    return factory;
}

} // namespace

std::unique_ptr<CadTaskDialog> makeCadProgressDialog(QWidget* parent, const QString& label, int maximum)
{
    return std::make_unique<ProgressDialog>(parent, label, maximum);
}

CadTaskDialogFactory setCadTaskDialogFactory(CadTaskDialogFactory factory)
{
    std::lock_guard lock(factoryMutex);
    // A moved-from std::function has an unspecified value, so the slot is assigned again before
    // the lock is released.
    CadTaskDialogFactory previous = std::move(factorySlot());
    factorySlot() = std::move(factory);
    return previous;
}

std::unique_ptr<CadTaskDialog> createCadTaskDialog(QWidget* parent, const QString& label, int maximum)
{
    CadTaskDialogFactory factory;
    {
        // The lock covers only the copy. The factory is called after its release, so one that
        // calls setCadTaskDialogFactory does not deadlock on this non-recursive mutex.
        std::lock_guard lock(factoryMutex);
        factory = factorySlot();
    }
    if (factory)
        return factory(parent, label, maximum);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return std::make_unique<HeadlessDialog>();
    return makeCadProgressDialog(parent, label, maximum);
}

} // namespace ruvo

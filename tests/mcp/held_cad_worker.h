#pragma once

// Holds the one CAD worker while a tool call starts its background task, so
// that the task is still waiting when its progress dialog appears.
#include "model/document/cad_task.h"
#include "model/document/cad_task_dialog.h"
#include "tests/support/error_text.h"

#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <future>
#include <memory>
#include <string>

namespace mcp_test {

// What happens while the one CAD worker is held, so that a task is still
// waiting when its progress dialog appears: the dialogs' labels, and what the
// user does when the dialog shows (a change, a cancel) before the worker goes on.
struct WhileHeld {
    std::function<void()> meanwhile = [] {};
    bool cancel = false;
    QStringList labels;

    std::string run(const std::function<void()>& call)
    {
        std::promise<void> gate;
        std::shared_future<void> opened = gate.get_future().share();
        ruvo::cadWorkerPool()->start([opened] { opened.wait(); });
        struct Dialog : ruvo::CadTaskDialog {
            WhileHeld& held;
            std::promise<void>& gate;
            bool canceled = false;
            Dialog(WhileHeld& h, std::promise<void>& g) : held(h), gate(g) {}
            void show() override
            {
                held.meanwhile();
                canceled = held.cancel;
                gate.set_value();
            }
            void close() override {}
            bool wasCanceled() const override { return canceled; }
            void setLabelText(const QString&) override {}
            void setValue(int) override {}
            void removeCancelButton() override {}
        };
        const ruvo::CadTaskDialogFactory previous = ruvo::setCadTaskDialogFactory([&](QWidget*, const QString& label, int) {
            labels.append(label);
            return std::make_unique<Dialog>(*this, gate);
        });
        const std::string error = varno_test::errorOf(call);
        ruvo::setCadTaskDialogFactory(previous);
        return error;
    }
};

} // namespace mcp_test

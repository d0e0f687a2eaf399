#pragma once

#include <Standard_Failure.hxx>

#include <QString>

#include <exception>
#include <functional>

namespace ruvo {

// Runs a dialog step and returns what a failure says (the kernel's message or
// the error's text); empty when it succeeded. For dialogs that show failures
// in their own status line rather than in a box.
inline QString failureText(const std::function<void()>& step)
{
    try {
        step();
    } catch (const Standard_Failure& failure) {
        return QString::fromUtf8(failure.GetMessageString());
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

// Runs a step; when it fails, `tell` gets what the failure says before the
// failure goes on, unchanged, to the caller that reports it.
inline void tellingFailure(const std::function<void()>& step, const std::function<void(const QString&)>& tell)
{
    try {
        step();
    } catch (const Standard_Failure& failure) {
        tell(QString::fromUtf8(failure.GetMessageString()));
        throw;
    } catch (const std::exception& error) {
        tell(QString::fromUtf8(error.what()));
        throw;
    }
}

} // namespace ruvo

#pragma once

#include "surfaces/operations/nurbs_refinement.h"
#include "surfaces/tools/surface_command_host.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace ruvo {

// Asks where the new control row goes: a percentage, or nothing when cancelled.
using NurbsRowPrompt = std::function<std::optional<double>(QWidget* parent, const QString& title,
                                                           const QString& label)>;

// Replaces the modal number dialog (tests); an empty prompt restores the dialog.
void setNurbsRowPrompt(NurbsRowPrompt prompt);

// Adds one control row or column to the selected NURBS face at a position the
// user chooses, computed on the CAD worker and committed as one undo step.
void insertSelectedNurbsKnot(const SurfaceCommandHost& host, bool english, NurbsAxis axis);

} // namespace ruvo

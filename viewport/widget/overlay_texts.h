#pragma once

#include <QString>

#include <optional>

namespace ruvo {

// Texts of the 3D view's heads-up lines, kept apart from the painting so the
// wording and number formats can be checked on their own.

// The walk read-out of the top line: mode, eye height, field of view, keys.
QString walkReadoutText(bool collision, double eyeZ, double fieldOfView);

// "SECTION · Y = 1234.6 mm · …" for the section axis 0..2 and its offset.
QString sectionLabelText(int axis, double offset);

// "Perspective · mm · <selection>" with " · Editing <group>" inside a group.
QString statusLineText(bool perspective, const QString& selectionDescription,
                       const std::optional<QString>& editingGroupName);

// " · Tab i/n" naming the candidate shown among n stacked ones; empty below 2.
QString tabCycleSuffix(int index, int count);

// Bilingual name of an element kind of a pick (1 face, 2 edge, 3 vertex).
QString pickKindName(int kind);

// The live value of the running operation with its unit, three decimals.
QString valueReadoutText(double value, const QString& unit);

// What the prompt line shows for tools that guide the user step by step;
// empty for the other tools.
struct ToolPromptState {
    int tool = 0;
    int selectionCount = 0;
    int selectedEdgeCount = 0;
    bool hasFirstPoint = false;
    bool previewing = false;
    double liveValue = 0.0;
    bool hasBoundary = false;
};
QString toolPromptText(const ToolPromptState& state);

// A tool message as the prompt line shows it: at most 130 UTF-16 units.
QString clippedToolMessage(const QString& message);

} // namespace ruvo

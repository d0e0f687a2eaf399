#pragma once

#include <QString>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QDialog;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QSpinBox;

namespace ruvo {

struct SettingsHost;

// The controls of the performance dialog and its status-refresh state.
struct PerformanceDialog {
    SettingsHost* host = nullptr;
    QDialog* dialog = nullptr;
    QLabel* hardware = nullptr;
    QLabel* resourceStatus = nullptr;
    QLabel* graphicsStatus = nullptr;
    QComboBox* preset = nullptr;
    QSpinBox* threads = nullptr;
    QSpinBox* queueWindow = nullptr;
    QSpinBox* idleSeconds = nullptr;
    QCheckBox* retain = nullptr;
    QSpinBox* hiddenMiB = nullptr;
    QDoubleSpinBox* hiddenGiB = nullptr;
    QSpinBox* exactMiB = nullptr;
    QDoubleSpinBox* exactGiB = nullptr;
    QSpinBox* undoSteps = nullptr;
    QCheckBox* overlay = nullptr;
    int processors = 1;
    std::uint64_t totalMemory = 0;
    double lastMilliseconds = 0.0;
    double lastCpuSeconds = 0.0;
};

// The performance dialog: worker counts, cache budgets and undo depth, with
// live machine, cache and GPU figures; stored on OK.
void showPerformanceSettings(SettingsHost& host);

// A spin box row of the form; `automatic` shows "自動" / "Automatic" at the minimum.
QSpinBox* addSettingsSpinRow(const SettingsHost& host, QFormLayout* form, const char* objectName, const QString& label,
    int minimum, int maximum, int value, bool automatic);

// Refreshes the machine, apply and GPU labels.
void refreshPerformanceStatus(PerformanceDialog& d);

// Sets the controls to preset 1 (save memory), 2 (balanced) or 3 (more cache).
void applyResourcePreset(PerformanceDialog& d, int index);

// What the controls resolve to once applied (0 means automatic in the boxes).
int resolvedWorkerCount(int threads, int processors);
int resolvedHiddenBudgetMiB(bool retain, int hiddenMiB, std::uint64_t totalMemory);
int presetHiddenCacheMiB(std::uint64_t totalMemory);

} // namespace ruvo

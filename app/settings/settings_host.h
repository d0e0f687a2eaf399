#pragma once

#include <QColor>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QAction;
class QDialog;
class QLineEdit;
class QMainWindow;
class QWidget;

namespace ruvo {

// A text for a menu entry, tab or button, which read "&" as the mark of a
// mnemonic: every ampersand doubled, so each shows as written.
QString withLiteralAmpersands(QString text);
// An action's text as its menu entry shows it, for places that show the text
// as it is (labels, tool tips, accessible names).
QString shownText(const QAction& action);

struct GridSettings;
class SnapSettings;
class Viewport;

// What the settings dialogs, the tool palette and the shortcut profiles reach
// of the main window and its views. The window fills it once (see
// connectViewport for the 3D view's part); every member may stay empty, and a
// dialog then leaves that part alone. GUI thread only.
struct SettingsHost {
    QMainWindow* window = nullptr;

    // The text of a pair in the interface language; when empty the setting
    // "english" (default false) chooses.
    std::function<QString(const char* chinese, const char* english)> bilingual;
    QString text(const char* chinese, const char* english) const;

    // The 3D view and the 2D tab: commands whose keys must work while they have
    // the focus are added to them.
    QWidget* viewportWidget = nullptr;
    QWidget* drawingWorkspace = nullptr;
    QLineEdit* measurementInput = nullptr;

    // The shortcut profile table and the active name, owned by the window.
    QJsonObject* shortcutProfiles = nullptr;
    QString* activeShortcutProfile = nullptr;

    // Tool actions by tool number, and the viewport's curve drawing mode.
    std::function<QAction*(int tool)> toolAction;
    std::function<int()> curveDrawingMode;

    // Main window operations.
    std::function<void()> applyAutosaveSettings;
    std::function<void()> updateDrawingCursor;

    // The 3D view.
    std::function<bool()> performanceOverlay;
    std::function<void(bool)> setPerformanceOverlay;
    std::function<void()> applyResourceSettings;
    std::function<void()> clearDisplayCache;
    std::function<QJsonObject()> graphicsInfo;
    std::function<std::uint64_t()> hiddenCacheObjects;
    std::function<std::uint64_t()> hiddenCacheBytes;
    std::function<void(double orbit, double zoom, double pan)> setNavigationSpeeds;
    std::function<void(double& orbit, double& zoom, double& pan)> navigationSpeeds;
    std::function<void()> saveNavigationSpeeds;
    int* crosshairSize = nullptr;
    double* dimensionTextHeight = nullptr;
    std::function<int()> cursorSize;
    std::function<void(int)> setCursorSize;
    GridSettings* grid = nullptr;
    // The snap settings the view uses; when null the dialogs edit the stored ones.
    SnapSettings* snapSettings = nullptr;
    // Called after the snap settings changed, so the view can take them over.
    std::function<void()> snapSettingsChanged;
    std::function<void()> repaintViewport;

    // Machine figures; empty means this machine's (logical processors, total
    // physical memory in bytes, 0 when unknown).
    std::function<int()> logicalProcessors;
    std::function<std::uint64_t()> totalMemoryBytes;

    // Seams: tests answer these instead of a person. Empty means the real,
    // modal dialog of the toolkit.
    std::function<void(QDialog&)> runDialog; // must accept or reject the dialog
    std::function<QString(QWidget* parent, const QString& caption, const QString& filter, bool save)> chooseFile;
    std::function<std::optional<QString>(QWidget* parent, const QString& title, const QString& label,
        const QString& text)> askText;
    std::function<QColor(const QColor& initial, QWidget* parent)> chooseColor;
    std::function<void(QWidget* parent, const QString& title, const QString& text)> warn;

    // Runs a dialog modally (or through the seam); true when accepted.
    bool exec(QDialog& dialog) const;
    QString fileName(QWidget* parent, const QString& caption, const QString& filter, bool save) const;
    std::optional<QString> textInput(QWidget* parent, const QString& title, const QString& label,
        const QString& text) const;
    QColor color(const QColor& initial, QWidget* parent) const;
    void warning(QWidget* parent, const QString& title, const QString& text) const;
};

// Fills the 3D view's members of the host from the main window's viewport.
void connectViewport(SettingsHost& host, Viewport& viewport);

// Every action below `root` whose "commandId" equals `id`.
QList<QAction*> commandActions(QWidget* root, const QString& id);

} // namespace ruvo

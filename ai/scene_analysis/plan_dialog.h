#pragma once

#include "ai/scene_answers/capture_records.h"
#include "model/document/selection_manager.h"
#include "model/records/camera_pose.h"
#include "model/records/project_data.h"
#include "model/records/render_light.h"
#include "model/records/render_material.h"
#include "viewport/widget/viewport.h"

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <memory>
#include <vector>

class QJsonArray;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ruvo::ai_scene {

// The capture threads still running, across every dialog.
int liveCaptureThreads();

// The modal dialog in which the local Codex agent looks at the white model,
// section by section, and proposes lights for the fixtures it recognises
// (mode 1) or render materials for the parts (mode 0). It works on copies
// taken when it opens and never changes the project: the caller reads the
// accepted result and applies it.
class PlanDialog : public QDialog {
public:
    PlanDialog(QWidget* parent, bool english, int mode, ProjectData project, std::vector<SelectionItem> items,
               const QString& editContext, const CameraPose& camera, QHash<QString, Bounds> visibleBounds);
    ~PlanDialog() override;

    void analyze();
    void captureBatch();
    void processFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void fail(const QString& message);
    void clearResults();
    void updateButtons();
    void chooseReference();
    void showNumberedModel();
    bool loadReference(const QString& path);
    void readProcessOutput();
    void startSectionAnalysis();
    void collectMaterialMatches(const QJsonArray& answer);
    // The running process ran out of time: it is killed and the run fails.
    void timeOut();
    // Lets tests look at the numbered-model viewer instead of running it.
    std::function<void(QDialog&)> numberedModelHook;

    bool english = false;
    bool busy = false;
    bool checkingSignIn = false;
    int mode = 0;
    ProjectData project;
    std::vector<SelectionItem> items;
    QHash<QString, Bounds> visibleBounds;
    std::vector<std::vector<SelectionItem>> sections;
    std::size_t sectionIndex = 0;
    QStringList summaryLines;
    std::vector<QByteArray> sectionImages;
    QHash<QString, qsizetype> materialIndex;
    QString editContext;
    CameraPose camera;
    std::shared_ptr<std::atomic<bool>> cancelFlag;
    WhiteModelCapture current;
    QImage reference;
    QList<RenderMaterial> library;
    std::vector<Viewport::MaterialAssignment> assignments;
    QHash<QString, QString> lightRoles;
    std::vector<RenderLight> lights;
    QProcess process;
    QTimer timer;
    QString program;
    QStringList programArguments;
    QByteArray output;
    QByteArray prompt;
    std::unique_ptr<QTemporaryDir> tempDir;

private:
    QString text(const char* englishText, const char* chinese) const;
    struct Capture;
    void captureFinished(const std::shared_ptr<Capture>& capture, const std::shared_ptr<std::atomic<bool>>& cancel,
                         std::uint64_t serial);

    // Each capture's number: a completion of an older one is dropped.
    std::uint64_t captureSerial = 0;
    QLabel* referenceLabel = nullptr;
    QPlainTextEdit* stylePrompt = nullptr;
    QPushButton* chooseButton = nullptr;
    QPushButton* numberedButton = nullptr;
    QPlainTextEdit* resultPane = nullptr;
    QLabel* statusLabel = nullptr;
    QPushButton* generateButton = nullptr;
    QPushButton* applyButton = nullptr;
};

} // namespace ruvo::ai_scene

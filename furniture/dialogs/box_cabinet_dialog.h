#pragma once

#include "furniture/generators/box_cabinet_layout.h"
#include "furniture/generators/box_front.h"
#include "furniture/generators/quick_cabinet.h"
#include "model/records/entity.h"

#include <QByteArray>
#include <QDialog>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QNetworkReply;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace ruvo {

class BoxCabinetOptions;
class FurnitureAnglePreview;

// Turns one box into a cabinet of boards: the user clicks the side to use
// as the front, chooses a layout (a style, fixed phrases or a request to the
// local Ollama model), previews it and converts. The box itself is never
// touched here; the caller commits `cabinet` for `front`.
class BoxCabinetDialog : public QDialog {
public:
    // Throws the refusal of findBoxFronts before any widget exists.
    // `faceIndex` is a side to start with, 0 for none.
    BoxCabinetDialog(QWidget* parent, bool english, const Entity& box, int faceIndex);
    ~BoxCabinetDialog() override;

    void done(int result) override;

    void chooseFront(int faceIndex);
    void showBoxForPicking();
    void clearPreview();
    void updateButtons();
    // Builds the cabinet for the chosen front and shows it, or throws
    // without touching the dialog.
    void showLayout(const BoxCabinetLayout& layout);
    // The "Generate preview" click: the layout of the current tab.
    void generatePreview();
    // Aborts the pending chat request, if any, without a message.
    void cancelChatRequest();
    void showLayoutError(const QString& message);

    // Local model availability: the model list, the named model, the status
    // row and the download of the default model.
    void checkLocalModels(const QString& missingText);
    bool isModelInstalled() const;
    void updateLocalAiStatus(const QString& message);
    void downloadDefaultModel();

    enum ModelState { Checking = 0, Unavailable = 1, Listed = 2, Downloading = 3 };

    const bool english;
    const Entity box;
    const std::vector<BoxFront> fronts;
    const BoxFront* front = nullptr;
    const QString previewBoxId;
    bool pickingFront = false;
    std::optional<QuickCabinetResult> cabinet;

    QNetworkAccessManager* network = nullptr;
    // One slot for the model list and the download: at most one runs.
    QNetworkReply* modelReply = nullptr;
    int modelState = Checking;
    QSet<QString> installedModels;
    QByteArray pullBuffer;
    QString pullError;
    bool pullSucceeded = false;
    QNetworkReply* chatReply = nullptr;
    QByteArray chatBuffer;

private:
    QString text(const char* englishText, const char* chinese) const;
    QWidget* buildTextPage();
    void wireTextPage();
    void applyInside();
    bool busy() const { return chatReply != nullptr; }
    QString requestText() const;
    void abortModelReply();
    void finishModelList(QNetworkReply* reply, const QString& missingText);
    // Splits the streamed progress into lines; true when the pull must stop.
    bool readPullProgress(QNetworkReply* reply);
    void finishPull(QNetworkReply* reply);
    void sendChatRequest(const QString& request);
    void finishChat(QNetworkReply* reply);

    QLabel* hint = nullptr;
    QLabel* sizeLabel = nullptr;
    QTabWidget* modes = nullptr;
    BoxCabinetOptions* options = nullptr;
    QPushButton* generate = nullptr;
    QLabel* status = nullptr;
    QTableWidget* boards = nullptr;
    FurnitureAnglePreview* preview = nullptr;
    QPushButton* chooseAgain = nullptr;
    QCheckBox* inside = nullptr;
    QPushButton* convert = nullptr;
    QPlainTextEdit* instructions = nullptr;
    QCheckBox* useModel = nullptr;
    QWidget* localAiPanel = nullptr;
    QLabel* modelStatus = nullptr;
    QLineEdit* modelName = nullptr;
    QPushButton* checkAgain = nullptr;
    QPushButton* downloadOllama = nullptr;
    QPushButton* downloadModel = nullptr;
    QProgressBar* progress = nullptr;
    QPushButton* cancelDownload = nullptr;
};

} // namespace ruvo

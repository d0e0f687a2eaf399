/*
 * Runs one rescue at a time from the dialog. save() takes the clipboard bytes and a target name on
 * the GUI thread, starts runRescueTask in the background, and poll() later shows the text it
 * returns. The busy flag, the disabled button and the timer are switched together in save() and
 * back together in poll(), so a started rescue can neither be closed away nor joined by a second
 * one.
 */
#include "salvage/rescue/rescue_session.h"

#include "salvage/rescue/rescue_task.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace ruvo {

namespace {

const QString selectionMimeType = QStringLiteral("application/x-solvane-selection");

} // namespace

QString proposedRescuePath(const QDateTime& now)
{
    // Without a documents folder the dialog would open in the working folder.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // An empty location fails this test just as a missing folder does.
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath();
    // The time 14:07:09 ends the name as "-140709.ruvo"; two saves within one second propose the
    // same name.
    return folder + QStringLiteral("/Recovered-model-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"))
        + QStringLiteral(".ruvo");
}

QString rescueTargetPath(const QString& chosen)
{
    // "part.RUVO" stays as it is, while "part.step" becomes "part.step.ruvo".
    if (chosen.endsWith(QStringLiteral(".ruvo"), Qt::CaseInsensitive))
        return chosen;
    return chosen + QStringLiteral(".ruvo");
}

RescueSession::RescueSession(RescueSessionSeams seamsIn)
    : seams(std::move(seamsIn))
    , window(std::make_unique<RecoveryDialog>())
{
    window->setWindowTitle(QStringLiteral("varno — 舊版模型救援 / Model Rescue"));
    window->resize(660, 430);

    auto* layout = new QVBoxLayout(window.get());
    auto* instructions = new QLabel(QStringLiteral(
        "請保持正式版 1.0 開住，唔好安裝更新。\n"
        "1. 完成手上指令，返回最外層模型（退出群組編輯）。\n"
        "2. 顯示要保留的物件，在模型畫面按 Ctrl+A，再按 Ctrl+C。\n"
        "3. 按下面按鈕，另存到全新檔名。工具不會覆蓋舊檔。\n"
        "\n"
        "只救回複製到的模型、群組、面色及元件。未選取的物件、工程圖、\n"
        "尺寸標註及 PDF 底圖不包括在內；這不是完整工程備份。\n"
        "請核對物件數量及模型，再決定何時關閉舊版。"));
    instructions->setWordWrap(true);
    layout->addWidget(instructions);

    button = new QPushButton(QStringLiteral("讀取已複製模型並另存… / Save copied model"));
    button->setObjectName(QStringLiteral("rescueSave"));
    layout->addWidget(button);

    status = new QLabel;
    status->setObjectName(QStringLiteral("rescueStatus"));
    status->setWordWrap(true);
    status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(status);
    showStatus(QStringLiteral("等待你在舊版複製模型。工具不會關閉或改動舊版。"));

    // The timer stays idle until save() starts it.
    poller.setInterval(100);
    QObject::connect(button, &QPushButton::clicked, window.get(), [this] { save(); });
    QObject::connect(&poller, &QTimer::timeout, window.get(), [this] { poll(); });
}

RescueSession::~RescueSession()
{
    poller.stop();
    // A rescue still writing must not lose its file halfway.
    if (rescue)
        rescue->waitForFinished();
}

void RescueSession::showStatus(const QString& text)
{
    status->setText(text);
    if (seams.statusShown)
        seams.statusShown(text);
}

void RescueSession::save()
{
    const QMimeData* data = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data || !data->hasFormat(selectionMimeType)) {
        showStatus(QStringLiteral("未找到模型資料。請在舊版模型畫面按 Ctrl+A、Ctrl+C，再回來重試。"));
        return;
    }
    // Taken before the save dialog opens, because the clipboard may change while the user is
    // choosing a name.
    const QByteArray bytes = data->data(selectionMimeType);

    const QString proposed = proposedRescuePath(QDateTime::currentDateTime());
    // The platform's dialog as it comes: it asks itself before a file that is
    // there is chosen, and the rescue then refuses that file all the same.
    const QString chosen = seams.askTarget
        ? seams.askTarget(window.get(), proposed)
        : QFileDialog::getSaveFileName(window.get(), QStringLiteral("另存救援模型（全新檔名）"), proposed,
            QStringLiteral("varno (*.ruvo)"));
    // Cancelling leaves the status, the button and the busy flag as they were, since none has been
    // touched yet.
    if (chosen.isEmpty())
        return;
    const QString target = rescueTargetPath(chosen);

    window->busy = true;
    button->setEnabled(false);
    showStatus(QStringLiteral("正在保存及重新讀取精確幾何，請保持兩個視窗開住…"));
    // The task gets its own copies of both arguments, so it does not depend on these locals.
    rescue = QtConcurrent::run(runRescueTask, bytes, target);
    poller.start();
}

void RescueSession::poll()
{
    if (!rescue || !rescue->isFinished())
        return;
    // The text is read before the reset drops the future; with `rescue` empty, a further tick
    // returns above.
    const QString result = rescue->result();
    rescue.reset();
    showStatus(result);
    poller.stop();
    window->busy = false;
    button->setEnabled(true);
}

} // namespace ruvo

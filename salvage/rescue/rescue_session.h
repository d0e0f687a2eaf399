#pragma once

#include "salvage/rescue/recovery_dialog.h"

#include <QFuture>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QDateTime;
class QLabel;
class QPushButton;
class QWidget;

namespace ruvo {

// Stand-ins for what a test cannot do through the screen. Empty functions
// mean the real thing.
struct RescueSessionSeams {
    // Answers the save dialog (parent, proposed path); empty means cancelled.
    std::function<QString(QWidget* parent, const QString& proposedPath)> askTarget;
    // Told every status text as it is shown, the first one included.
    std::function<void(const QString& text)> statusShown;
};

// The rescue dialog with its status, its button, the running rescue and the
// timer that polls it. Everything runs on the GUI thread but the rescue itself.
class RescueSession {
public:
    explicit RescueSession(RescueSessionSeams seams = {});
    ~RescueSession();

    RescueSession(const RescueSession&) = delete;
    RescueSession& operator=(const RescueSession&) = delete;

    RecoveryDialog& dialog() { return *window; }
    QLabel& statusLabel() { return *status; }
    QPushButton& saveButton() { return *button; }
    bool polling() const { return poller.isActive(); }

    // The button's click: takes the copied model and starts its rescue.
    void save();
    // The timer's tick: shows the rescue's result once it is there.
    void poll();

private:
    void showStatus(const QString& text);

    RescueSessionSeams seams;
    std::unique_ptr<RecoveryDialog> window;
    QLabel* status = nullptr;
    QPushButton* button = nullptr;
    std::optional<QFuture<QString>> rescue; // the running or unread rescue
    QTimer poller;
};

// Where the save dialog starts: the documents folder (the home folder when
// there is none) and a name stamped with the local date and time `now`.
QString proposedRescuePath(const QDateTime& now);

// The chosen name as the target: ".ruvo" appended unless it ends so, in any case.
QString rescueTargetPath(const QString& chosen);

} // namespace ruvo

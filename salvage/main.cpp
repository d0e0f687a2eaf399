// ruvo_salvage: saves the model another varno copied to the clipboard as a
// new, verified project file.
#include "app/icons/branding.h"
#include "platform/file_size_signal.h"
#include "salvage/rescue/rescue_session.h"

#include <QApplication>
#include <QFile>

namespace {

// Test hooks, read only when set: RUVO_SALVAGE_SAVE_PATH answers the save
// dialog without showing it; RUVO_SALVAGE_STATUS_LOG receives every status
// text, each followed by a NUL byte.
ruvo::RescueSessionSeams environmentSeams()
{
    ruvo::RescueSessionSeams seams;
    if (qEnvironmentVariableIsSet("RUVO_SALVAGE_SAVE_PATH")) {
        const QString answer = qEnvironmentVariable("RUVO_SALVAGE_SAVE_PATH");
        seams.askTarget = [answer](QWidget*, const QString&) { return answer; };
    }
    if (qEnvironmentVariableIsSet("RUVO_SALVAGE_STATUS_LOG")) {
        const QString log = qEnvironmentVariable("RUVO_SALVAGE_STATUS_LOG");
        seams.statusShown = [log](const QString& text) {
            QFile file(log);
            if (file.open(QIODevice::WriteOnly | QIODevice::Append))
                file.write(text.toUtf8() + '\0');
        };
    }
    return seams;
}

} // namespace

int main(int argc, char** argv)
{
    ruvo::ignoreFileSizeSignal();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("varno Model Rescue"));
    QApplication::setOrganizationName(QStringLiteral("varno Rescue"));
    QApplication::setWindowIcon(ruvo::applicationIcon());

    ruvo::RescueSession session(environmentSeams());
    session.dialog().show();
    return app.exec();
}

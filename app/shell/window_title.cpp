#include "app/shell/window_title.h"

#include <QGuiApplication>
#include <QSignalBlocker>
#include <QString>
#include <QWindow>

namespace ruvo {

void showTitleAsIs(QWindow& window, const QString& title)
{
    const QString displayName = QGuiApplication::applicationDisplayName();
    const QSignalBlocker quiet(qGuiApp);
    // An empty display name ends every title, so nothing is appended.
    QGuiApplication::setApplicationDisplayName(QString());
    window.setTitle(title);
    QGuiApplication::setApplicationDisplayName(displayName);
}

} // namespace ruvo

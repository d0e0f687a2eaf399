// The desktop program. The main window and its menus come with the
// application shell; until then the program opens an empty window.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("varno");
    QCoreApplication::setApplicationName("varno");
    QGuiApplication::setApplicationDisplayName("varno");
    QCoreApplication::setApplicationVersion("1.0.0");
    QApplication::setStyle("Fusion");

    QMainWindow window;
    window.setObjectName("mainWindow");
    window.resize(1280, 800);
    window.show();
    return app.exec();
}

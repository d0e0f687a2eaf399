/*
 * Gathers the steps of program start: two command-line modes that end in an exit code, the OpenGL
 * request, Qt's own translations and the reading of the remaining arguments. The functions taking
 * argc and argv work from the raw command line, before an application object exists; the others
 * take strings Qt has already split. Both mode functions answer an empty optional for a command
 * line that is not theirs, so a caller can try them in turn and carry on with the desktop.
 */
#include "app/shell/startup.h"

#include "mcp/server/stdio_server.h"
#include "platform/atomic_write.h"
#include "render/path_tracer/dxr_adapters.h"
#include "render/path_tracer/dxr_self_test.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QTranslator>
#include <QSurfaceFormat>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ruvo {

bool installQtTranslations(bool english)
{
    static QTranslator translator;
    if (english)
        return true; // Qt's texts are English without a translator
    // A loaded translator is not empty, so a second call neither loads nor installs it again. A
    // failed load leaves it empty, and a later call tries once more.
    if (!translator.isEmpty())
        return true;
    if (!translator.load(QStringLiteral("qtbase_zh_TW"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    // Qt installs a translator only into an existing application object, so the call belongs after
    // its construction.
    QCoreApplication::installTranslator(&translator);
    return true;
}

std::optional<int> runMcpModeIfRequested(int& argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], "--mcp") != 0)
        return std::nullopt;
    if (argc > 2)
        return 2;
    // Qt keeps a reference to argc, which is why this function takes it by reference too.
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName("varno");
    QCoreApplication::setApplicationName("varno");
    return runMcpStdioServer();
}

bool softwareGlRequested(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--software-gl") == 0)
            return true;
    }
    const char* variable = std::getenv("QT_OPENGL");
    return variable && std::strcmp(variable, "software") == 0;
}

void prepareOpenGl(bool software)
{
    // Both settings must be in place before the first GL context is created. The last argument of
    // setenv replaces a value already in the environment.
    if (software) {
        QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL);
        // The attribute means nothing to the Linux GL loader; Mesa reads this.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    }
    QSurfaceFormat format;
    format.setVersion(3, 2);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    format.setSamples(4);
    QSurfaceFormat::setDefaultFormat(format);
}

QString buildVersion(const QString& version)
{
    QString word = version.section(' ', 0, 0);
    if (word.count('.') != 2)
        word += ".0";
    return word;
}

std::optional<int> runDxrSelfTestIfRequested(const QStringList& arguments)
{
    if (arguments.size() < 2 || arguments.at(1) != "--dxr-self-test")
        return std::nullopt;
    if (arguments.size() != 3)
        return 2;
    QJsonObject report = varno::render::runDxrSelfTest();
    report.insert("capabilities", varno::render::dxrAdapterReport());
    report.insert("version", QCoreApplication::applicationVersion());
    QString error;
    // The report is written for a failed test as well. Exit code 2 means it could not be written,
    // 1 that its status is anything but PASS, a missing status included.
    if (!writeFileAtomically(arguments.at(2), QJsonDocument(report).toJson(QJsonDocument::Indented), error)) {
        std::fprintf(stderr, "varno: cannot write the self-test report: %s\n", qPrintable(error));
        return 2;
    }
    return report.value("status").toString() == QLatin1String("PASS") ? 0 : 1;
}

QString projectPathArgument(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) != "--software-gl")
            return QFileInfo(arguments.at(i)).absoluteFilePath();
    }
    return QString();
}

} // namespace ruvo

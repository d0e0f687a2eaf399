#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace ruvo {

// "--mcp" as the only argument runs the stdio MCP server in a console-only
// application and gives its exit code; "--mcp" followed by anything gives 2 at
// once. Any other command line gives nothing and the desktop start goes on.
std::optional<int> runMcpModeIfRequested(int& argc, char** argv);

// "--software-gl" anywhere after the program path (exact bytes), or QT_OPENGL
// equal to exactly "software".
bool softwareGlRequested(int argc, char** argv);

// The process-wide OpenGL request: 3.2 core, 24-bit depth, 4 samples; with
// software GL also Mesa's software rasteriser. Before the application object.
void prepareOpenGl(bool software);

// Qt's own texts (standard buttons, file and colour dialogs) in the interface
// language: Traditional Chinese unless `english`. Loaded once per process from
// Qt's translations folder; false when the Chinese texts are not installed.
bool installQtTranslations(bool english);

// The version up to its first blank, with ".0" appended once unless it holds
// exactly two dots: "1.0" -> "1.0.0", "2" -> "2.0", "1.2.3.4" -> "1.2.3.4.0".
QString buildVersion(const QString& version);

// "--dxr-self-test" as the first argument: the exit code of the self-test run
// (2 for a wrong argument count). Nothing for any other command line.
std::optional<int> runDxrSelfTestIfRequested(const QStringList& arguments);

// The first argument after the program path that is not "--software-gl", made
// absolute against the working directory; empty when there is none.
QString projectPathArgument(const QStringList& arguments);

} // namespace ruvo

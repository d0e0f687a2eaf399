// The binary interface of the shared library: exactly the listed exports,
// the process-wide trace level, and linking by name.
#include "occt_checks/ruvo_indexed_analyzer.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <set>
#include <string>

namespace {

// Returns the program's standard output. A timeout after 30 seconds or an exit code other than 0
// gives an empty string, which the callers treat as a failure.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

TEST(LibraryInterface, ExportsExactlyTheListedSymbols)
{
    // Reads the dynamic symbols, leaves out those the library only imports, and demangles the
    // names so that they can be compared with the list below.
    const QString table = run(QStringLiteral(VARNO_NM),
                              {"-D", "--defined-only", "-C", QStringLiteral(VARNO_OCCT_CHECKS_LIBRARY)});
    ASSERT_FALSE(table.isEmpty()) << "nm gave nothing for " << VARNO_OCCT_CHECKS_LIBRARY;

    // A set, because the compiler can emit two variants of one constructor or destructor that
    // demangle to the same name.
    std::set<std::string> exported;
    // A row is an address, a type letter and a name. From "00001a20 T BRepCheck_Trace(int)" the
    // second capture is the name with its argument list.
    static const QRegularExpression line(QStringLiteral("^[0-9a-f]+ ([A-Za-z]) (.+)$"));
    for (const QString& row : table.split('\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = line.match(row.trimmed());
        ASSERT_TRUE(match.hasMatch()) << row.toStdString();
        exported.insert(match.captured(2).toStdString());
    }

    const std::set<std::string> expected = {
        "RuvoIndexedAnalyzer::Init(TopoDS_Shape const&, bool)",
        "RuvoIndexedAnalyzer::IsValid(TopoDS_Shape const&) const",
        "RuvoIndexedShell::RuvoIndexedShell(TopoDS_Shell const&)",
        "RuvoIndexedShell::~RuvoIndexedShell()",
        "RuvoIndexedShell::Closed(bool)",
        "RuvoIndexedShell::Orientation(bool)",
        "RuvoIndexedShell::get_type_descriptor()",
        "RuvoIndexedShell::DynamicType() const",
        "RuvoIndexedEdge::get_type_descriptor()",
        "RuvoIndexedEdge::DynamicType() const",
        "BRepCheck_Trace(int)",
    };
    // Equality works both ways: an extra export fails the test just like a missing one.
    EXPECT_EQ(exported, expected);
    EXPECT_EQ(table.count("HasCachedMinMax"), 0);
}

TEST(LibraryInterface, TraceLevelIsOneProcessWideInteger)
{
    // RTLD_NOLOAD gives a handle only if the library is in the process already, so this tests the
    // copy in use and does not load another.
    void* library = dlopen(VARNO_OCCT_CHECKS_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr) << "the test program should already have the library loaded";
    // Looked up in the library itself: Open CASCADE's TKTopAlgo has one too.
    auto* trace = reinterpret_cast<int (*)(int)>(dlsym(library, "_Z15BRepCheck_Tracei"));
    ASSERT_NE(trace, nullptr);

    // Each call returns the level now in force: 0 only asks, 5 sets it to 5, and -1 puts it back
    // to 0. The test thus leaves the level at 0.
    EXPECT_EQ(trace(0), 0);
    EXPECT_EQ(trace(5), 5);
    EXPECT_EQ(trace(0), 5);
    EXPECT_EQ(trace(-1), 0);
    EXPECT_EQ(trace(0), 0);
    // Gives back the reference taken by dlopen.
    dlclose(library);
}

TEST(LibraryInterface, ProgramsLinkTheLibraryByNameAndFindItInTheBuildTree)
{
    // Reads the dynamic section of this very test program.
    const QString dynamic = run(QStringLiteral(VARNO_READELF), {"-d", QCoreApplication::applicationFilePath()});
    ASSERT_FALSE(dynamic.isEmpty());
    EXPECT_TRUE(dynamic.contains("libvarno_occt_checks.so")) << "linked by name";
    // Captures the text in the brackets after either tag, so "(RUNPATH) Library runpath: [/a:/b]"
    // gives "/a:/b".
    static const QRegularExpression runPath(QStringLiteral("\\((?:RUNPATH|RPATH)\\)[^\\[]*\\[([^\\]]*)\\]"));
    const QString paths = runPath.match(dynamic).captured(1);
    // Drops the last part of the path, so "/build/lib/x.so" becomes "/build/lib".
    const QString libraryFolder = QString::fromUtf8(VARNO_OCCT_CHECKS_LIBRARY).section('/', 0, -2);
    EXPECT_TRUE(paths.split(':').contains(libraryFolder)) << paths.toStdString();
}

} // namespace

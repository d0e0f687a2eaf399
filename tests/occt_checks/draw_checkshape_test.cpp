// A second, independent verdict: Open CASCADE's own command interpreter,
// run as a separate program on the same shapes saved as .brep files.
#include "test_shapes.h"

#include "occt_checks/ruvo_indexed_analyzer.h"

#include <BRepTools.hxx>
#include <BRep_Builder.hxx>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <map>

namespace ruvo::occt_checks_test {
namespace {

TEST(DrawCheckshape, AgreesWithIndexedAnalyzerOnSavedShapes)
{
    const QString draw = QStringLiteral(VARNO_OCCT_DRAW);
    // Without the interpreter the test is skipped and does not fail.
    if (draw.isEmpty() || !QFileInfo(draw).isExecutable())
        GTEST_SKIP() << "occt-draw is not installed";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<NamedShape> table = validityTable();

    QFile script(dir.filePath("check.tcl"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Text));
    QTextStream tcl(&script);
    // Loads the modeling commands, among them the checkshape used below.
    tcl << "pload MODELING\n";
    std::map<std::string, bool> restoredVerdicts;
    for (const NamedShape& entry : table) {
        const QString path = dir.filePath(QString::fromStdString(entry.name) + ".brep");
        ASSERT_TRUE(BRepTools::Write(entry.shape, path.toUtf8().constData())) << entry.name;
        // The file, not the shape in memory, is what the interpreter sees.
        TopoDS_Shape restored;
        ASSERT_TRUE(BRepTools::Read(restored, path.toUtf8().constData(), BRep_Builder())) << entry.name;
        // Kept for the end, where it is compared with the verdict on the shape in memory.
        restoredVerdicts[entry.name] = RuvoIndexedAnalyzer(restored, true, false, {}).IsValid();

        const QString name = QString::fromStdString(entry.name);
        // The catch turns a failed restore or check into an "error" line, so the shapes after it
        // still get their turn. The braces keep Tcl from substituting anything inside the path.
        tcl << "if {[catch {restore {" << path << "} s; set r [checkshape s]} msg]} {\n"
            << "  puts \"RESULT " << name << " error\"\n"
            << "} elseif {[string match {*This shape seems to be valid*} $r]} {\n"
            << "  puts \"RESULT " << name << " valid\"\n"
            << "} else {\n"
            << "  puts \"RESULT " << name << " invalid\"\n"
            << "}\n";
    }
    tcl << "exit\n";
    // The whole script has to be in the file before the other program opens it.
    tcl.flush();
    script.close();

    QProcess process;
    // With both channels in one output, the interpreter's error messages show up in the failure
    // text when a verdict is missing.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(dir.path());
    process.start(draw, {"-b", "-f", script.fileName()});
    ASSERT_TRUE(process.waitForStarted(10000));
    if (!process.waitForFinished(120000)) {
        process.kill();
        // Waits for the killed process to end before the QProcess is destroyed.
        process.waitForFinished();
        FAIL() << "occt-draw did not finish";
    }
    const QString output = QString::fromLocal8Bit(process.readAll());

    std::map<std::string, std::string> drawVerdicts;
    for (const QString& line : output.split('\n')) {
        const QStringList words = line.trimmed().split(' ');
        // The interpreter may print other text too, so only lines of exactly three words that
        // start with RESULT count. Entry names must therefore have no spaces: a name of two words
        // would make four and be dropped.
        if (words.size() == 3 && words[0] == "RESULT")
            drawVerdicts[words[1].toStdString()] = words[2].toStdString();
    }

    for (const NamedShape& entry : table) {
        SCOPED_TRACE(entry.name);
        // Stops here when a verdict is missing, since the lookup below would quietly insert an
        // empty one.
        ASSERT_TRUE(drawVerdicts.count(entry.name)) << output.toStdString();
        const std::string expected = entry.valid ? "valid" : "invalid";
        // An "error" line equals neither expected word, so a shape that could not be restored
        // fails here.
        EXPECT_EQ(drawVerdicts[entry.name], expected);
        const bool indexed = RuvoIndexedAnalyzer(entry.shape, true, false, {}).IsValid();
        EXPECT_EQ(indexed ? "valid" : "invalid", drawVerdicts[entry.name]);
        EXPECT_EQ(restoredVerdicts[entry.name], indexed) << "the .brep round trip changed the verdict";
    }
}

} // namespace
} // namespace ruvo::occt_checks_test

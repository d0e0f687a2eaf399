/*
 * Checks small functions used at start-up and for AI replies by calling them directly, without a
 * main window. Refusals are compared by their exact text, so a changed message has to be changed
 * here too. Two tests alter state of the whole process, the application style sheet and the
 * QT_OPENGL variable, and leave it cleared when they end.
 */
#include "app/shell/reply_guards.h"
#include "app/shell/startup.h"
#include "app/shell/style_sheet.h"

#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QJsonDocument>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Text that does not parse gives an empty object, so a typo in a literal shows up as missing keys,
// not as a parse error.
QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

const char* outOfRange = "AI 回覆的設定超出範圍。 / An AI setting is out of range.";

TEST(BoundedNumber, AcceptsInclusiveBoundsAndGivesTheDefaultOnlyWhenAbsent)
{
    const QJsonObject reply = json(R"({"low": 1, "high": 5, "mid": 2.5})");
    EXPECT_EQ(ruvo::boundedNumber(reply, "low", 0, 1, 5), 1.0);
    EXPECT_EQ(ruvo::boundedNumber(reply, "high", 0, 1, 5), 5.0);
    EXPECT_EQ(ruvo::boundedNumber(reply, "mid", 0, 1, 5), 2.5);
    // The default is not range-checked.
    EXPECT_EQ(ruvo::boundedNumber(reply, "missing", 99, 1, 5), 99.0);
}

TEST(BoundedNumber, RefusesTextNullOutOfRangeAndNonFiniteValues)
{
    // The text "3" and the list [3] hold a number inside the range, so they are refused for their
    // type alone. 0.999 and 5.001 lie just outside 1 to 5. The default of 3 is valid, so quietly
    // falling back to it would raise no error and fail the test.
    QJsonObject reply = json(R"({"text": "3", "null": null, "below": 0.999, "above": 5.001, "list": [3]})");
    // JSON text cannot express NaN or infinity, so these two are inserted as values.
    reply.insert("nan", std::numeric_limits<double>::quiet_NaN());
    reply.insert("inf", std::numeric_limits<double>::infinity());
    for (const char* key : {"text", "null", "below", "above", "list", "nan", "inf"}) {
        EXPECT_EQ(varno_test::errorOf([&] { ruvo::boundedNumber(reply, key, 3, 1, 5); }), outOfRange) << key;
    }
}

TEST(PublishGuards, ThrowTheirOwnTextOnceTheSnapshotNoLongerMatches)
{
    const struct {
        std::function<void()> (*make)(std::function<bool()>);
        const char* refusal;
    } guards[] = {{ruvo::cadPublishGuard, "The project changed before the CAD file was published."},
        {ruvo::exportPublishGuard, "The project changed before the export was published."}};
    for (const auto& each : guards) {
        bool matches = true;
        // The lambda captures by reference, so the guard sees the later change. The same guard
        // passes first and then throws, which shows that it asks again on each call.
        const auto guard = each.make([&] { return matches; });
        EXPECT_NO_THROW(guard());
        matches = false;
        EXPECT_EQ(varno_test::errorOf(guard), each.refusal);
    }
}

TEST(StyleSheet, DarkSheetHoldsEveryRuleAndLightClearsIt)
{
    const QString sheet = ruvo::darkStyleSheet();
    EXPECT_TRUE(sheet.startsWith("QMainWindow,QDialog,QWidget{background:#202730;color:#dfe5ec;font-size:12px;} "
                                 "QMenuBar,QMenu,QToolBar,QStatusBar{background:#262e39;} "));
    EXPECT_TRUE(sheet.endsWith("QMenu::item:selected{background:#45566b;} QCheckBox{padding:4px;}"));
    // The last rule ends without a space, so ten separators mean eleven rules.
    EXPECT_EQ(sheet.count("} "), 10);
    for (const char* colour : {"#171e26", "#6d5835", "#303c4a", "#415166", "#655239", "#ffe1a4", "#2c3642", "#65717f"})
        EXPECT_TRUE(sheet.contains(colour)) << colour;

    ruvo::applyApplicationStyleSheet(true);
    EXPECT_EQ(qApp->styleSheet(), sheet);
    ruvo::applyApplicationStyleSheet(false);
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
}

TEST(Startup, BuildVersionHasThreeParts)
{
    const std::pair<const char*, const char*> cases[] = {
        {"1.0.0", "1.0.0"}, {"1.0", "1.0.0"}, {"2", "2.0"}, {"1.2.3.4", "1.2.3.4.0"}, {"1.0.0 beta 2", "1.0.0"}};
    for (const auto& [version, expected] : cases)
        EXPECT_EQ(ruvo::buildVersion(version), expected) << version;
}

TEST(Startup, ProjectPathIsTheFirstArgumentThatIsNotSoftwareGl)
{
    // A relative path is resolved against the current folder, while an absolute one comes back as
    // given. The first entry is the program name and is not taken as a project.
    const QString here = QDir::currentPath();
    EXPECT_EQ(ruvo::projectPathArgument({"varno"}), QString());
    EXPECT_EQ(ruvo::projectPathArgument({"varno", "--software-gl"}), QString());
    EXPECT_EQ(ruvo::projectPathArgument({"varno", "--software-gl", "a.ruvo", "b.ruvo"}), here + "/a.ruvo");
    EXPECT_EQ(ruvo::projectPathArgument({"varno", "/p/x.ruvo", "--software-gl"}), "/p/x.ruvo");
    EXPECT_EQ(ruvo::projectPathArgument({"varno", "k.ruvo", "--mcp"}), here + "/k.ruvo");
}

TEST(Startup, ModeSwitchesFollowTheirArgumentRules)
{
    // An empty optional means that normal start-up goes on; a value is the exit code. The switch
    // counts only directly after the program name, so behind p.ruvo it is ignored.
    EXPECT_FALSE(ruvo::runDxrSelfTestIfRequested({"varno"}).has_value());
    EXPECT_FALSE(ruvo::runDxrSelfTestIfRequested({"varno", "p.ruvo", "--dxr-self-test"}).has_value());
    // Exactly one path has to follow the switch, so none and two both give 2.
    EXPECT_EQ(ruvo::runDxrSelfTestIfRequested({"varno", "--dxr-self-test"}), 2);
    EXPECT_EQ(ruvo::runDxrSelfTestIfRequested({"varno", "--dxr-self-test", "a", "b"}), 2);

    char program[] = "varno", mcp[] = "--mcp", extra[] = "x", gl[] = "--software-gl", softwareGL[] = "--Software-gl";
    char* withExtra[] = {program, mcp, extra, nullptr};
    int count = 3;
    EXPECT_EQ(ruvo::runMcpModeIfRequested(count, withExtra), 2);
    char* second[] = {program, extra, mcp, nullptr};
    // Set again so that the second call does not depend on what the first left in count.
    count = 3;
    EXPECT_FALSE(ruvo::runMcpModeIfRequested(count, second).has_value());

    char* software[] = {program, extra, gl, nullptr};
    char* wrongCase[] = {program, softwareGL, nullptr};
    // Cleared first so that the caller's environment cannot decide the answer. The wrongly cased
    // switch never matches, so in the calls with wrongCase only the variable can give true, and
    // its value is case-sensitive as well.
    unsetenv("QT_OPENGL");
    EXPECT_TRUE(ruvo::softwareGlRequested(3, software));
    EXPECT_FALSE(ruvo::softwareGlRequested(2, wrongCase));
    setenv("QT_OPENGL", "Software", 1);
    EXPECT_FALSE(ruvo::softwareGlRequested(2, wrongCase));
    setenv("QT_OPENGL", "software", 1);
    EXPECT_TRUE(ruvo::softwareGlRequested(2, wrongCase));
    unsetenv("QT_OPENGL");
}

} // namespace

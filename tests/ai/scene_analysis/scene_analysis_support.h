/*
 * Runs the real plan dialog against a shell script that stands in for the Codex program. A test
 * builds a project with boxes(), selects it with whole(), and hands both to DialogRun with a
 * script from fakeCodex(). DialogRun writes the script into a temporary folder, points the
 * environment at it and shows the dialog. That folder is the channel between the two sides:
 * answer() puts there what the script will return, and logged() reads what the script recorded.
 * After starting an analysis, a test calls settle() before it looks at results.
 */
#pragma once

#include "ai/scene_analysis/plan_dialog.h"
#include "tests/ai/observation/scene_fixtures.h"
#include "tests/ai/services/fake_agent.h"
#include "tests/support/wait_until.h"

#include "model/records/project_data.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace scene_analysis_test {

// Boxes of 100 mm placed 200 mm apart along x, ids "b0", "b1", …
inline ruvo::ProjectData boxes(int count)
{
    ruvo::ProjectData project;
    for (int i = 0; i < count; ++i) {
        // Box i starts at x = 200 × i, so box 1 spans 200 to 300 and a gap of 100 separates
        // neighbours.
        ruvo::Entity box = observation_test::boxSolid(QStringLiteral("Box %1").arg(i), {200.0 * i, 0, 0}, 100, 100, 100);
        box.id = QStringLiteral("b%1").arg(i);
        project.objects.push_back(box);
    }
    return project;
}

inline QHash<QString, ruvo::Bounds> boundsOf(const ruvo::ProjectData& project)
{
    // Takes position plus size and ignores rotation, so it fits the unrotated boxes made above but
    // not a turned entity.
    QHash<QString, ruvo::Bounds> bounds;
    for (const ruvo::Entity& e : project.objects)
        bounds.insert(e.id, {e.position, e.position + ruvo::Vec3{e.width, e.depth, e.height}});
    return bounds;
}

// A fake Codex: "login status" prints `login`; an exec run keeps its prompt,
// arguments and schema in $LOG, runs `body`, and copies $LOG/answer<n>.json
// (else $LOG/answer.json) to the answer file for its n-th run.
inline QByteArray fakeCodex(const QByteArray& login = "echo 'Logged in using ChatGPT'", const QByteArray& body = "")
{
    // The login branch returns the status of its last command, so a test can fake a failed login.
    // A body that exits ends the script before the answer is copied. It is joined straight to the
    // next statement, so a body that isn't empty must end with a newline.
    return "if [ \"$1\" = login ]; then " + login + "; exit $?; fi\n"
           "cat > \"$LOG/prompt.txt\"\n"
           "n=$(cat \"$LOG/runs\" 2>/dev/null || echo 0); n=$((n+1)); echo $n > \"$LOG/runs\"\n"
           "echo $$ > \"$LOG/pid\"\n"
           "printf '%s\\n' \"$@\" > \"$LOG/args$n.txt\"\n"
           "answer=''; schema=''; prev=''\n"
           "for a in \"$@\"; do\n"
           "  [ \"$prev\" = --output-last-message ] && answer=\"$a\"\n"
           "  [ \"$prev\" = --output-schema ] && schema=\"$a\"\n"
           "  prev=\"$a\"\n"
           "done\n"
           "cp \"$schema\" \"$LOG/schema.json\"\n" + body +
           "if [ -f \"$LOG/answer$n.json\" ]; then cp \"$LOG/answer$n.json\" \"$answer\"; "
           "else cp \"$LOG/answer.json\" \"$answer\"; fi\n";
}

// A shown plan dialog over `project` against the fake agent `codex`.
struct DialogRun {
    // Members are destroyed in reverse order, so the dialog goes first, while its environment and
    // folder still exist.
    QTemporaryDir dir;
    std::unique_ptr<varno_test::ScopedEnv> log;
    std::unique_ptr<varno_test::ScopedEnv> program;
    std::unique_ptr<ruvo::ai_scene::PlanDialog> dialog;

    DialogRun(const QByteArray& codex, int mode, const ruvo::ProjectData& project,
              std::vector<ruvo::SelectionItem> items, bool english = true)
    {
        const QString path = varno_test::writeScript(dir.path(), QStringLiteral("codex"), codex);
        log = std::make_unique<varno_test::ScopedEnv>("LOG", dir.path().toUtf8());
        program = std::make_unique<varno_test::ScopedEnv>("CODEX_CLI_PATH", path.toUtf8());
        ruvo::CameraPose camera;
        camera.target = {300, 50, 50};
        camera.distance = 2000;
        camera.yaw = 30;
        camera.pitch = 25;
        camera.fieldOfView = 42;
        camera.perspective = true;
        dialog = std::make_unique<ruvo::ai_scene::PlanDialog>(nullptr, english, mode, project, std::move(items),
                                                              QString(), camera, boundsOf(project));
        dialog->show();
        // An expectation, since the fatal gtest assertions return from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    void answer(const QByteArray& json, int run = 0) const
    {
        // Run 0 means the answer shared by all runs; a number n from 1 serves the n-th exec run in
        // this folder and takes precedence.
        QFile file(dir.filePath(run ? QStringLiteral("answer%1.json").arg(run) : QStringLiteral("answer.json")));
        file.open(QIODevice::WriteOnly);
        file.write(json);
    }
    QByteArray logged(const QString& name) const
    {
        QFile file(dir.filePath(name));
        // A file not written yet reads as empty, which lets tests poll for it.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    template <typename T> T* find(const char* name) const { return dialog->findChild<T*>(QString::fromLatin1(name)); }
    QString status() const { return find<QLabel>("aiScenePlanStatus")->text(); }
    // Until the run is over: idle again, or the dialog closed.
    bool settle() const
    {
        // Both parts of the idle test matter: after a stop, busy is already false while the
        // process may still be ending. It also holds before any run has begun, so start the
        // analysis first.
        return varno_test::waitUntil([this] {
            return (!dialog->busy && dialog->process.state() == QProcess::NotRunning) || !dialog->isVisible();
        });
    }
};

inline std::vector<ruvo::SelectionItem> whole(const ruvo::ProjectData& project)
{
    std::vector<ruvo::SelectionItem> items;
    for (const ruvo::Entity& e : project.objects)
        items.push_back({e.id, 0, 0});
    return items;
}

} // namespace scene_analysis_test

// The section cut lives as long as its object and its project: erasing the
// cut object, or opening a project, ends it in the view and in the section dock.
#include "tests/app/shell/overlay_text_recorder.h"
#include "tests/app/shell/shown_window_support.h"

#include "app/dialogs/shell_dialogs.h"
#include "model/document/project_file.h"
#include "viewport/widget/viewport_section_state.h"

#include <QApplication>
#include <QCheckBox>
#include <QDockWidget>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

namespace {

// A cabinet's left side and its top, 600 mm wide.
std::vector<ruvo::Entity> cabinet()
{
    ruvo::Entity side = wt::box(QUuid::createUuid().toString(QUuid::WithoutBraces), 0, 0, 0, 18, 560, 720);
    side.name = QString::fromUtf8("左側板");
    ruvo::Entity top = wt::box(QUuid::createUuid().toString(QUuid::WithoutBraces), 0, 0, 720, 600, 560, 18);
    top.name = QString::fromUtf8("頂板");
    return {side, top};
}

class SectionCutTest : public shell_test::ShownWindowTest {
protected:
    // The view's section read-out, empty when it shows none.
    static QString sectionLabel(ruvo::MainWindow& main)
    {
        for (const auto& [at, text] : shell_test::OverlayTextRecorder::texts(*main.viewport))
            if (text.startsWith(QStringLiteral("SECTION · ")))
                return text;
        return {};
    }

    template <typename T> static T* inDock(ruvo::MainWindow& main, const char* name)
    {
        auto* dock = main.findChild<QDockWidget*>(QStringLiteral("sectionDock"));
        return dock ? dock->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }

    // Selects the object and runs "3D section plane…".
    static void cutOpen(ruvo::MainWindow& main, const QString& id)
    {
        main.viewport->selectObjects({id});
        command(main, "sectionControls");
        settle();
    }

    // A shortcut typed in the active window, the keyboard in the view.
    static void press(ruvo::MainWindow& main, Qt::Key code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QApplication::setActiveWindow(&main);
        main.viewport->setFocus();
        QTest::keyClick(&main, code, modifiers);
        settle();
    }

    // The cut shows in the view and names its object in the dock.
    void expectCut(ruvo::MainWindow& main)
    {
        EXPECT_TRUE(main.viewport->sectionState->section.enabled);
        EXPECT_TRUE(sectionLabel(main).startsWith(QStringLiteral("SECTION · Y = "))) << sectionLabel(main).toStdString();
        ASSERT_TRUE(inDock<QLabel>(main, "sectionTarget"));
        EXPECT_EQ(inDock<QLabel>(main, "sectionTarget")->text(), QString::fromUtf8("左側板"));
        EXPECT_TRUE(inDock<QCheckBox>(main, "sectionEnabled")->isChecked());
    }

    // Nothing is cut, the view says nothing of a cut and the dock names no object.
    void expectNoCut(ruvo::MainWindow& main)
    {
        EXPECT_FALSE(main.viewport->sectionState->section.enabled);
        EXPECT_TRUE(main.viewport->sectionState->section.targetId.isEmpty());
        EXPECT_EQ(sectionLabel(main), QString());
        EXPECT_EQ(inDock<QLabel>(main, "sectionTarget")->text(), QString());
        EXPECT_FALSE(inDock<QCheckBox>(main, "sectionEnabled")->isChecked());
    }
};

TEST_F(SectionCutTest, ErasingTheCutObjectEndsTheCutAndItsUndoDoesNotBringItBack)
{
    const std::vector<ruvo::Entity> objects = cabinet();
    ruvo::MainWindow& main = shown(objects);
    cutOpen(main, objects[0].id);
    expectCut(main);

    // Erasing the top leaves the cut of the side alone.
    main.viewport->selectObjects({objects[1].id});
    press(main, Qt::Key_Delete);
    ASSERT_EQ(main.document.data().objects.size(), 1u) << messages.join(QLatin1Char('\n')).toStdString();
    expectCut(main);

    // Every object erased.
    press(main, Qt::Key_A, Qt::ControlModifier);
    press(main, Qt::Key_Delete);
    ASSERT_TRUE(main.document.data().objects.empty()) << messages.join(QLatin1Char('\n')).toStdString();
    expectNoCut(main);

    press(main, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(main.document.data().objects.size(), 1u);
    expectNoCut(main);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

// The same file opened again brings the cut object back under its own id,
// so only the opening itself can end the cut.
TEST_F(SectionCutTest, OpeningAProjectEndsTheCut)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("cabinet.ruvo"));
    const std::vector<ruvo::Entity> objects = cabinet();
    ruvo::ProjectData project;
    project.objects = objects;
    ruvo::saveProjectFile(path, project, false);
    ruvo::shellDialogs().openFileName = [path](QWidget*, const QString&, const QString&) { return path; };

    ruvo::MainWindow& main = shown({});
    press(main, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(main.document.data().objects.size(), 2u) << messages.join(QLatin1Char('\n')).toStdString();
    cutOpen(main, objects[0].id);
    expectCut(main);

    press(main, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(main.document.data().objects.size(), 2u) << messages.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(main.document.find(objects[0].id));
    expectNoCut(main);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

} // namespace

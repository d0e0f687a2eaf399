#include "widget_test_support.h"
#include "model/records/render_light.h"
#include "viewport/widget/light_drag.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_section_state.h"
#include "viewport/widget/viewport_selection_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_3_2_Core>

#include <gp_Trsf.hxx>

#include <functional>

namespace {

// A shown view with its context current for the test's own GL calls.
class LivePathPreviewTest : public wt::ViewportTest {
protected:
    void SetUp() override
    {
        wt::ViewportTest::SetUp();
        viewport->makeCurrent();
        ASSERT_TRUE(gl.initializeOpenGLFunctions());
        gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    }

    void TearDown() override
    {
        viewport->makeCurrent();
        wt::ViewportTest::TearDown();
    }

    QOpenGLFunctions_3_2_Core gl;
    GLint maxTexture = 0;
};

// What a cached ray-traced result depends on: the scene and its lighting, not the camera,
// the size, the live quality, the air or a light being dragged.
TEST_F(LivePathPreviewTest, TheRenderStateKeyFollowsTheSceneAndItsLightingOnly)
{
    setObjects({wt::box("box", 0, 0, 0)});
    varno::render::Settings settings = viewport->renderSettings();
    const auto set = [&](const std::function<void(varno::render::Settings&)>& change) {
        varno::render::Settings s = viewport->renderSettings();
        change(s);
        viewport->setRenderSettings(s, false);
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        bool changesKey;
    };
    const Case cases[] = {
        {"sun azimuth", [&] { set([](auto& s) { s.sunAzimuth += 20.0f; }); }, true},
        {"contact strength", [&] { set([](auto& s) { s.contactStrength = 0.2f; }); }, true},
        {"physical lighting", [&] { set([](auto& s) { s.physicalLighting = !s.physicalLighting; }); }, true},
        {"HDR intensity", [&] { set([](auto& s) { s.hdrIntensity = 2.0f; }); }, true},
        {"background", [&] { viewport->displayState->backgroundColor = QColor(10, 20, 30); }, true},
        {"section cut", [&] { viewport->sectionState->section.offset += 25.0; }, true},
        {"display revision", [&] { ++viewport->sceneRenderer.version; }, true},
        {"document revision", [&] {
             document->commit(QStringLiteral("lamp"),
                              [](ruvo::ProjectData& project) {
                                  ruvo::RenderLight lamp;
                                  lamp.id = QStringLiteral("lamp");
                                  project.renderLights.push_back(lamp);
                              });
         }, true},
        {"camera", [&] {
             ruvo::CameraPose pose = viewport->cameraPose();
             pose.yaw += 30.0;
             viewport->setCameraPose(pose);
         }, false},
        {"view size", [&] { viewport->resize(500, 400); }, false},
        {"preview quality", [&] { set([](auto& s) { s.previewQuality = s.previewQuality == 3 ? 1 : 3; }); }, false},
        {"volumetric light", [&] { set([](auto& s) {
             s.volumetrics = !s.volumetrics;
             s.volumeDensity = 0.5f;
             s.volumeStrength = 2.0f;
         }); }, false},
        {"antialiasing and budget", [&] { set([](auto& s) {
             s.antiAliasing = 8;
             s.gpuBudgetMiB = 256;
         }); }, false},
        {"a dragged light", [&] {
             ruvo::LightDrag drag;
             drag.live.position = {100.0, 200.0, 300.0};
             viewport->selectionState->lightDrag = drag;
         }, false},
        {"walk mode", [&] { viewport->walkState->walkMode = true; }, true},
        {"walk floor while walking", [&] { viewport->walkState->walkFloorZ += 120.0; }, true},
        {"a door opened while walking", [&] { viewport->walkState->walkDoors.insert(QStringLiteral("box"), gp_Trsf()); },
         true},
    };
    // Outside walk mode the floor is not part of it.
    viewport->walkState->walkFloorZ = 50.0;
    QByteArray before = viewport->renderStateKey();
    viewport->walkState->walkFloorZ = 80.0;
    EXPECT_EQ(viewport->renderStateKey(), before) << "walk floor outside walk mode";
    for (const Case& c : cases) {
        before = viewport->renderStateKey();
        c.change();
        EXPECT_EQ(viewport->renderStateKey() != before, c.changesKey) << c.what;
    }
    viewport->selectionState->lightDrag.reset();
    viewport->walkState->walkDoors.clear();
    viewport->walkState->walkMode = false;
    viewport->setRenderSettings(settings, false);
}

} // namespace

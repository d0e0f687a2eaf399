/*
 * Checks how a viewport that is never shown loads, corrects and edits its render settings. Most
 * tests put values in QSettings before they build a viewport, or hand changed settings to
 * setRenderSettings, and then read the result through renderSettings() and presentationState. The
 * QSettings store outlives a test, so the fixture empties it on both sides of each one.
 */
#include "widget_test_support.h"
#include "viewport/widget/viewport_presentation_state.h"

#include <QSettings>

#include <cmath>

namespace {

// Viewports that are never shown: the settings need no GL context.
class PresentationSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { QSettings().clear(); }
    void TearDown() override { QSettings().clear(); }

    std::unique_ptr<ruvo::Viewport> viewport()
    {
        return std::make_unique<ruvo::Viewport>(document);
    }

    static void store(const char* key, const QVariant& value)
    {
        QSettings().setValue(QStringLiteral("renderBeta/") + QString::fromLatin1(key), value);
    }

    ruvo::Document document;
};

TEST_F(PresentationSettingsTest, StoredValuesAreBroughtIntoRange)
{
    struct Case {
        const char* key;
        QVariant stored;
        int shadowSize;
        int localShadowSize;
        float exposure;
    };
    // Each row states all three settings, so it also shows that the other two keep 2048, 512 or
    // 1.2. Shadow sizes end on a power of two: 3000 gives 2048, 1500 gives 1024, and 8192 stops at
    // 4096. Text that is no number falls back to 1.2, while the number 50 is cut to 10.
    const Case cases[] = {{"shadowSize", 3000, 2048, 512, 1.2f}, {"shadowSize", 1500, 1024, 512, 1.2f},
        {"shadowSize", 8192, 4096, 512, 1.2f}, {"localShadowSize", 300, 2048, 256, 1.2f},
        {"exposure", QStringLiteral("not a number"), 2048, 512, 1.2f}, {"exposure", 50.0, 2048, 512, 10.0f}};
    for (const Case& c : cases) {
        // Without this the shadowSize of 8192 would still be stored when the later rows expect
        // 2048.
        QSettings().clear();
        store(c.key, c.stored);
        const auto view = viewport();
        const varno::render::Settings& s = view->renderSettings();
        EXPECT_EQ(s.shadowSize, c.shadowSize) << c.key;
        EXPECT_EQ(s.localShadowSize, c.localShadowSize) << c.key;
        EXPECT_FLOAT_EQ(s.exposure, c.exposure) << c.key;
        // The remembered stored settings must hold the corrected values too, not the raw ones.
        EXPECT_EQ(view->presentationState->storedRenderSettings, s);
    }
}

TEST_F(PresentationSettingsTest, OnlyAStoredExposureMakesThePreferencesCustomised)
{
    store("sunlight", 7.0);
    EXPECT_FALSE(viewport()->presentationState->storedSettingsCustomised);
    store("exposure", 1.5);
    EXPECT_TRUE(viewport()->presentationState->storedSettingsCustomised);
    QSettings().clear();
    // 1.2 is also the default, so a stored key alone is not enough: the value has to differ.
    store("exposure", 1.2);
    EXPECT_FALSE(viewport()->presentationState->storedSettingsCustomised);
}

TEST_F(PresentationSettingsTest, AHandChangedExposureOrWhiteBalanceStopsItsAutomaticMark)
{
    const auto view = viewport();
    varno::render::Settings s = view->renderSettings();
    ASSERT_TRUE(s.autoExposure);
    s.sunlight = 5.0f;
    view->setRenderSettings(s, false);
    EXPECT_TRUE(view->renderSettings().autoExposure);
    EXPECT_TRUE(view->renderSettings().autoWhiteBalance);
    // The copy s still says autoExposure is true, so the viewport has to notice the changed number
    // itself and drop the mark.
    s.exposure = 2.0f;
    view->setRenderSettings(s, false);
    EXPECT_FALSE(view->renderSettings().autoExposure);
    EXPECT_TRUE(view->renderSettings().autoWhiteBalance);
    s.whiteBalance = 4000.0f;
    view->setRenderSettings(s, false);
    EXPECT_FALSE(view->renderSettings().autoWhiteBalance);
    EXPECT_FALSE(view->presentationState->automaticRenderSettings);
}

TEST_F(PresentationSettingsTest, AHiddenViewRefusesThePresentationDisplay)
{
    const auto view = viewport();
    EXPECT_FALSE(view->setPresentationMode(true));
    EXPECT_EQ(view->lastRenderError(), QStringLiteral("3D 視窗尚未就緒，請先顯示模型畫面。"));
    EXPECT_FALSE(view->presentationMode());
    // Turning the display off needs no ready view, so this succeeds where turning it on was
    // refused.
    EXPECT_TRUE(view->setPresentationMode(false));
    EXPECT_FALSE(view->presentationMode());
}

TEST_F(PresentationSettingsTest, SceneAnalysisDerivesExposureAndWhiteBalance)
{
    // An empty, sunless scene at ambient 0.65: exposure 1.2 / sqrt(1.0).
    const auto view = viewport();
    varno::render::Settings s;
    s.sunEnabled = false;
    view->setRenderSettings(s, false);
    view->analyzeRenderScene();
    EXPECT_FLOAT_EQ(view->renderSettings().exposure, 1.2f);
    EXPECT_FLOAT_EQ(view->renderSettings().whiteBalance, 6500.0f);

    // One 3000 K light and no sun: 3000 x 0.45 + 3575.
    ruvo::ProjectData project = document.data();
    ruvo::RenderLight light;
    light.id = QStringLiteral("lamp");
    light.temperature = 3000.0;
    project.renderLights.push_back(light);
    document.reset(project);
    view->setRenderSettings(s, false);
    view->analyzeRenderScene();
    // 3000 x 0.45 is 1350, and 1350 + 3575 is 4925.
    EXPECT_FLOAT_EQ(view->renderSettings().whiteBalance, 4925.0f);
}

} // namespace

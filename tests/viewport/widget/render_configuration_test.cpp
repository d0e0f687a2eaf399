/*
 * Runs the render configuration commands on a hidden viewport and checks what they leave in the
 * requested settings, in the undo history and in the project. A command that changes the
 * configuration adds one undo step, and a repeated or refused one adds none. The requested
 * settings are what was asked for, while renderSettings() gives the effective ones after the scene
 * analysis, and the two can differ. Tests that undo a step run analyzeRenderScene() again before
 * they read the viewport.
 */
#include "widget_test_support.h"
#include "viewport/widget/viewport_presentation_passes.h"
#include "viewport/widget/viewport_presentation_state.h"

#include <QSettings>

#include <functional>
#include <stdexcept>

namespace {

// A never-shown viewport on a document: the configuration commands need no GL context.
class RenderConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings().clear();
        view = std::make_unique<ruvo::Viewport>(document);
        view->analyzeRenderScene();
    }
    void TearDown() override { QSettings().clear(); }

    std::size_t steps() const { return document.undoIndex(); }
    // The last applied step lies just below the undo index, so this needs at least one step in the
    // history.
    QString label() const { return document.steps()[document.undoIndex() - 1].label; }
    const varno::render::Settings& requested() const { return view->presentationState->requestedRenderSettings; }

    // Declared before the view so that it is destroyed after it, since the view works on this
    // document.
    ruvo::Document document;
    std::unique_ptr<ruvo::Viewport> view;
};

TEST_F(RenderConfigurationTest, LiveQualityPicksItsAntialiasingOnlyWhenItChanges)
{
    view->setRenderQuality(0, 3, 1, true, true);
    EXPECT_EQ(requested().antiAliasing, 8);
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(label(), QStringLiteral("Scene rendering configuration"));
    // Two samples set by hand must survive the next call, because quality 3 is already in force
    // and so is no change.
    view->setRenderSampling(2, 1024);
    view->setRenderQuality(0, 3, 1, true, true);
    EXPECT_EQ(requested().antiAliasing, 2);
    view->setRenderQuality(0, 1, 1, true, true);
    EXPECT_EQ(requested().antiAliasing, 2);
    // Quality 1 picks 2 samples, the number already there. Quality 2 picks 4, which shows that a
    // real change of quality replaces the number set by hand.
    view->setRenderQuality(0, 2, 1, true, true);
    EXPECT_EQ(requested().antiAliasing, 4);
}

TEST_F(RenderConfigurationTest, LeavingAutomaticExposureKeepsThePictureAndTheProjectHoldsTheConfiguration)
{
    ruvo::RenderLight lamp;
    lamp.id = QStringLiteral("lamp");
    // A strong lamp pulls the effective exposure away from the requested one. If the two were
    // equal, the check after automatic exposure is turned off would prove nothing.
    lamp.strength = 40.0;
    document.commit(QStringLiteral("lamp"), [&lamp](ruvo::ProjectData& p) { p.renderLights.push_back(lamp); });
    view->analyzeRenderScene();
    const float effective = view->renderSettings().exposure;
    ASSERT_NE(effective, requested().exposure);
    // The lamp is a step of its own, so the count is taken after it.
    const std::size_t before = steps();
    view->setRenderQuality(0, 0, 1, false, true);
    EXPECT_FLOAT_EQ(requested().exposure, effective);
    EXPECT_FALSE(requested().autoExposure);
    EXPECT_EQ(steps(), before + 1);
    // The default of true makes a missing key fail the check, so the project must really hold
    // false.
    EXPECT_FALSE(document.data().renderConfiguration.value(QStringLiteral("autoExposure")).toBool(true));
    // Saving again without a change is no step; the settings store is never written.
    view->saveRenderConfiguration();
    view->setRenderQuality(0, 0, 1, false, true);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_TRUE(QSettings().allKeys().isEmpty());
    // Undo gives the project's earlier configuration back to the viewport.
    document.undo();
    view->analyzeRenderScene();
    EXPECT_TRUE(requested().autoExposure);
}

TEST_F(RenderConfigurationTest, ResetKeepsTheHdrChoiceAndTurnsTheAutomaticProfileOn)
{
    // These four values differ from a plain reset, so each one found again below was kept and not
    // set anew. Sunlight, changed to 9, has to go back to 3.
    view->setHdrEnvironment(1, 1.5f, 45.0f, false);
    varno::render::Settings s = view->renderSettings();
    s.sunlight = 9.0f;
    view->setRenderSettings(s, true);
    EXPECT_FALSE(view->automaticRenderProfile());
    view->resetRenderSettings();
    EXPECT_TRUE(view->automaticRenderProfile());
    EXPECT_FLOAT_EQ(requested().sunlight, 3.0f);
    EXPECT_EQ(requested().hdrEnvironment, 1);
    EXPECT_FLOAT_EQ(requested().hdrIntensity, 1.5f);
    EXPECT_FLOAT_EQ(requested().hdrRotation, 45.0f);
    EXPECT_FALSE(requested().hdrBackground);
    EXPECT_TRUE(document.data().renderConfiguration.value(QStringLiteral("automatic")).toBool());
}

TEST_F(RenderConfigurationTest, AnImportedSourceNeedsAPanoramaAndImportIsOneStepWithItsSource)
{
    // Source 2 is the imported panorama. The project has none yet, so the request is dropped
    // without a step and the source stays 0.
    view->setHdrEnvironment(2, 1.0f, 0.0f, true);
    EXPECT_EQ(steps(), 0u);
    EXPECT_EQ(requested().hdrEnvironment, 0);

    // One byte more than 32 MiB, which is 33,554,432 bytes.
    QByteArray tooLarge(33'554'433, '\0');
    EXPECT_THROW(
        {
            try {
                // The inner catch checks the message and throws again, so that EXPECT_THROW still
                // sees the exception.
                view->importHdrEnvironment(tooLarge);
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "HDR import supports up to 32 MiB per panorama");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(steps(), 0u);

    // The header announces 4 rows of 8 pixels, so the loop adds 32 pixels of 4 bytes, 128 bytes in
    // all.
    QByteArray panorama = QByteArrayLiteral("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 4 +X 8\n");
    for (int i = 0; i < 32; ++i)
        panorama += QByteArray::fromRawData("\x80\x40\x20\x81", 4);
    view->importHdrEnvironment(panorama);
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(label(), QStringLiteral("Import HDR panorama"));
    EXPECT_EQ(document.data().hdrImage, panorama);
    EXPECT_EQ(view->renderSettings().hdrEnvironment, 2);
    // The image and the switch to source 2 went in as one step, so a single undo must take back
    // both.
    document.undo();
    view->analyzeRenderScene();
    EXPECT_TRUE(document.data().hdrImage.isEmpty());
    EXPECT_EQ(view->renderSettings().hdrEnvironment, 0);
}

// The host window hears of every configuration the viewport commits, and only of those.
TEST_F(RenderConfigurationTest, EveryCommittedConfigurationTellsTheHostWindow)
{
    int told = 0;
    view->modelEditedCallback = [&told] { ++told; };
    QByteArray panorama = QByteArrayLiteral("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 4 +X 8\n");
    for (int i = 0; i < 32; ++i)
        panorama += QByteArray::fromRawData("\x80\x40\x20\x81", 4);
    struct Case {
        const char* what;
        std::function<void()> command;
        // Serves as the expected number of new undo steps and of calls to the host, which must
        // agree.
        int steps;
    };
    // The order matters: the second and third rows expect no step because the first has already
    // committed that quality.
    const Case cases[] = {
        {"a new live quality", [&] { view->setRenderQuality(0, 3, 1, true, true); }, 1},
        {"the same live quality again", [&] { view->setRenderQuality(0, 3, 1, true, true); }, 0},
        {"a save without a change", [&] { view->saveRenderConfiguration(); }, 0},
        {"new sampling", [&] { view->setRenderSampling(2, 512); }, 1},
        {"an imported panorama", [&] { view->importHdrEnvironment(panorama); }, 1},
        {"a panorama too large", [&] {
             // The exception is caught inside the command, so the loop can still check that
             // nothing was committed or announced.
             EXPECT_THROW(view->importHdrEnvironment(QByteArray(33'554'433, '\0')), std::runtime_error);
         }, 0},
    };
    for (const Case& c : cases) {
        const std::size_t before = steps();
        const int heard = told;
        c.command();
        EXPECT_EQ(steps(), before + std::size_t(c.steps)) << c.what;
        EXPECT_EQ(told, heard + c.steps) << c.what;
    }
}

TEST_F(RenderConfigurationTest, TheMeasuredMedianRecommendsALiveQuality)
{
    // The values sit on both sides of each limit, and a limit itself belongs to the lower quality:
    // 4.99 gives 3 but 5.0 gives 2, and 11.99 gives 2 but 12.0 gives 1.
    const std::pair<double, int> cases[] = {{0.5, 3}, {4.99, 3}, {5.0, 2}, {11.99, 2}, {12.0, 1}, {80.0, 1}};
    for (const auto& [median, quality] : cases)
        EXPECT_EQ(ruvo::recommendedPreviewQuality(median), quality) << median;
}

TEST_F(RenderConfigurationTest, WithoutAnAdapterHardwareRayTracingStaysOff)
{
    // The request raises no error; the viewport just goes on reporting the feature as off.
    view->setHardwareRayTracing(true);
    EXPECT_FALSE(view->hardwareRayTracing());
    EXPECT_EQ(view->renderBackendStatus().value(QStringLiteral("status")).toString(), QStringLiteral("off"));
    const QJsonObject analysis = ruvo::renderSceneAnalysisJson(*view);
    EXPECT_TRUE(analysis.value(QStringLiteral("automatic")).toBool());
    EXPECT_TRUE(analysis.value(QStringLiteral("effective")).isObject());
}

} // namespace

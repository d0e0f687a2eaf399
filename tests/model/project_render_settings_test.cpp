/*
 * Checks how render settings are cleaned up, written to JSON and read back. The writer sanitises
 * out-of-range numbers, while the reader refuses a bad object with a message that names the kind
 * of fault. The tests therefore go through two paths: a record with wild values that must survive
 * a round trip in its sanitised form, and a good object that is damaged one key at a time.
 * Equality of whole records is tested too, since the round trip relies on it.
 */
#include "project_support.h"

#include "model/records/render_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ruvo;
using project_test::errorOf;
using varno::render::Settings;

TEST(ProjectRenderSettings, WrittenObjectReadsBackAsTheSanitisedRecord)
{
    Settings s;
    s.exposure = 50.0f;       // clamps to 10
    s.shadowSize = 100;       // snaps to 1024
    s.antiAliasing = 5;       // snaps to 4
    s.volumeSteps = 3;        // clamps to 8
    s.sunAzimuth = std::numeric_limits<float>::quiet_NaN(); // default 35
    s.hdrRotation = -170.0f;
    // Out of range as well; it comes back as 1.
    s.outputQuality = 7;
    const QJsonObject o = renderSettingsToJson(s, false);
    EXPECT_EQ(o.value("schema").toInt(), 1);
    EXPECT_FALSE(o.value("automatic").toBool());
    // The count changes when the writer gains or loses a key, so a new field has to be added here
    // too.
    EXPECT_EQ(o.size(), 49); // 47 fields, schema and automatic
    EXPECT_EQ(o.value("exposure").toDouble(), 10.0);
    // The float is widened to double without rounding, giving about 0.64999998, so comparing with
    // the double literal 0.65 would fail.
    EXPECT_EQ(o.value("ambient").toDouble(), double(0.65f));
    const Settings read = renderSettingsFromJson(o);
    // This comparison works only because the sanitiser has replaced the NaN azimuth; with a NaN
    // left on either side the records could not be equal.
    EXPECT_TRUE(read == sanitizedRenderSettings(s));
    EXPECT_EQ(read.shadowSize, 1024);
    EXPECT_EQ(read.antiAliasing, 4);
    EXPECT_EQ(read.volumeSteps, 8);
    EXPECT_EQ(read.sunAzimuth, 35.0f);
    EXPECT_EQ(read.outputQuality, 1);
}

TEST(ProjectRenderSettings, SanitiserAndEquality)
{
    Settings s;
    s.exposure = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(sanitizedRenderSettings(s).exposure, 1.2f);
    EXPECT_FALSE(s == s); // a NaN never equals itself
    Settings zero;
    zero.metallic = -0.0f;
    // Fields compare by value and not by bits, so minus zero equals the default zero.
    EXPECT_TRUE(zero == Settings{});
    // Values snap down to the nearest of 0, 2, 4 and 8: 7 becomes 4 and not 8, and 1 becomes 0.
    // Anything above 8 stops at 8 and negative numbers stop at 0.
    const std::pair<int, int> aa[] = {{9, 8}, {8, 8}, {7, 4}, {4, 4}, {3, 2}, {2, 2}, {1, 0}, {-5, 0}};
    for (auto [in, out] : aa) {
        Settings t;
        t.antiAliasing = in;
        EXPECT_EQ(sanitizedRenderSettings(t).antiAliasing, out) << in;
    }
    // Shadow sizes also snap down, to 4096, 2048 or 1024, so one less than a step falls to the
    // step below. The lowest step is a floor: the 100 in the round trip test is raised to 1024.
    const std::pair<int, int> shadow[] = {{5000, 4096}, {4096, 4096}, {4095, 2048}, {2048, 2048}, {2047, 1024}};
    for (auto [in, out] : shadow) {
        Settings t;
        t.shadowSize = in;
        EXPECT_EQ(sanitizedRenderSettings(t).shadowSize, out) << in;
    }
    Settings local;
    local.localShadowSize = 511;
    // The local shadow size has smaller steps of its own; 511 falls to 256.
    EXPECT_EQ(sanitizedRenderSettings(local).localShadowSize, 256);
}

TEST(ProjectRenderSettings, ReaderMessages)
{
    // The defaults pass the reader, so a message in the table comes from the one edit made to
    // them.
    const QJsonObject good = renderSettingsToJson(Settings{}, true);
    struct Case {
        const char* what;
        std::function<void(QJsonObject&)> edit;
        std::string message;
    };
    // Types are strict: 1 is no substitute for true, nor "0.3" for a number. A quality must first
    // be a whole number that fits an int, so 2048.5 and 3e10 get the quality message. 3000 passes
    // that step and then fails the range check, where the sanitiser would have snapped it to 2048.
    // An elevation of 120 and an unknown key raise no error.
    const Case cases[] = {
        {"no schema", [](QJsonObject& o) { o.remove("schema"); }, "Unsupported photographic render configuration"},
        {"schema 2", [](QJsonObject& o) { o["schema"] = 2; }, "Unsupported photographic render configuration"},
        {"automatic as 1", [](QJsonObject& o) { o["automatic"] = 1; }, "Unsupported photographic render configuration"},
        {"no exposure", [](QJsonObject& o) { o.remove("exposure"); }, "Invalid render value: exposure"},
        {"radius as text", [](QJsonObject& o) { o["sunAngularRadius"] = "0.3"; }, "Invalid render value: sunAngularRadius"},
        {"shadows as number", [](QJsonObject& o) { o["shadows"] = 1; }, "Invalid render flag: shadows"},
        {"shadow size fraction", [](QJsonObject& o) { o["shadowSize"] = 2048.5; }, "Invalid render quality: shadowSize"},
        {"quality too large", [](QJsonObject& o) { o["outputQuality"] = 3e10; }, "Invalid render quality: outputQuality"},
        {"shadow size off step", [](QJsonObject& o) { o["shadowSize"] = 3000; }, "Render configuration is outside supported ranges"},
        {"antialiasing 3", [](QJsonObject& o) { o["antiAliasing"] = 3; }, "Render configuration is outside supported ranges"},
        {"exposure low", [](QJsonObject& o) { o["exposure"] = 0.05; }, "Render configuration is outside supported ranges"},
        {"elevation 120", [](QJsonObject& o) { o["sunElevation"] = 120; }, ""},
        {"physical as text", [](QJsonObject& o) { o["physicalLighting"] = "yes"; }, "Invalid physical lighting flag"},
        {"cloud text", [](QJsonObject& o) { o["cloudCover"] = "x"; }, "Invalid sky parameter"},
        {"aa fraction", [](QJsonObject& o) { o["antiAliasing"] = 4.5; }, "Invalid antialiasing setting"},
        {"budget text", [](QJsonObject& o) { o["gpuBudgetMiB"] = "1"; }, "Invalid GPU budget"},
        {"volume sun", [](QJsonObject& o) { o["volumetricSun"] = 0; }, "Invalid volume sun flag"},
        {"fog", [](QJsonObject& o) { o["fogHeightFalloff"] = true; }, "Invalid fog height falloff"},
        {"hdr environment", [](QJsonObject& o) { o["hdrEnvironment"] = 1.5; }, "Invalid HDR environment"},
        {"hdr rotation", [](QJsonObject& o) { o["hdrRotation"] = "0"; }, "Invalid HDR setting"},
        {"hdr background", [](QJsonObject& o) { o["hdrBackground"] = 1; }, "Invalid HDR background flag"},
        {"unknown key ignored", [](QJsonObject& o) { o["futureKnob"] = 3; }, ""},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps one edit from leaking into the next.
        QJsonObject o = good;
        c.edit(o);
        EXPECT_EQ(errorOf([&] { renderSettingsFromJson(o); }), c.message) << c.what;
    }
}

TEST(ProjectRenderSettings, MissingOptionalKeysKeepDefaults)
{
    QJsonObject o = renderSettingsToJson(Settings{}, false);
    // These eleven keys may be absent, unlike exposure or schema, whose absence is an error. The
    // values expected below are written out as numbers, so a changed default fails here instead of
    // passing unnoticed.
    for (const char* key : {"cloudCover", "skyTurbidity", "antiAliasing", "gpuBudgetMiB", "volumetricSun",
             "fogHeightFalloff", "hdrEnvironment", "hdrIntensity", "hdrRotation", "hdrBackground",
             "physicalLighting"})
        o.remove(key);
    const Settings s = renderSettingsFromJson(o);
    const Settings d;
    EXPECT_EQ(s.cloudCover, 0.15f);
    EXPECT_EQ(s.skyTurbidity, 2.5f);
    EXPECT_EQ(s.antiAliasing, 4);
    EXPECT_EQ(s.gpuBudgetMiB, 1024);
    EXPECT_TRUE(s.volumetricSun);
    EXPECT_EQ(s.fogHeightFalloff, 0.05f);
    EXPECT_EQ(s.hdrEnvironment, 0);
    EXPECT_EQ(s.hdrIntensity, 0.65f);
    EXPECT_EQ(s.hdrRotation, 0.0f);
    EXPECT_TRUE(s.hdrBackground);
    // An older configuration takes the physical-lighting flag from "automatic".
    EXPECT_FALSE(s.physicalLighting);
    // With physicalLighting still removed, changing "automatic" alone flips the result, which
    // shows that the flag is derived and not a fixed default.
    o["automatic"] = true;
    EXPECT_TRUE(renderSettingsFromJson(o).physicalLighting);
}

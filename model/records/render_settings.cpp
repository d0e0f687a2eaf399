/*
 * Turns render settings into a JSON object and back, driven by tables that pair a JSON key with a
 * pointer to the field it fills. Both directions rest on sanitizedRenderSettings: the writer
 * stores a sanitised copy, while the reader fills a default-built object and refuses it when
 * sanitising would change a value. The limits are thus kept once for both directions. The reader
 * throws at the first fault, so a caller gets no half-read settings.
 */
#include "model/records/render_settings.h"

#include "model/records/json_point.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace ruvo {

namespace {

using varno::render::Settings;

// The range includes both ends and is held in float, the type of the field, so a clamped value
// equals its limit exactly.
struct FloatField {
    const char* key;
    float Settings::*member;
    float low;
    float high;
};

struct FlagField {
    const char* key;
    bool Settings::*member;
};

// There is no range here because the integer rules differ in kind: some fields clamp, others snap
// to fixed steps, so sanitizedRenderSettings spells them out.
struct IntField {
    const char* key;
    int Settings::*member;
};

// Required numbers in reading order, then the optional ones.
const FloatField requiredFloats[] = {
    {"exposure", &Settings::exposure, 0.1f, 10.0f},
    {"ambient", &Settings::ambient, 0.0f, 5.0f},
    {"sunlight", &Settings::sunlight, 0.0f, 20.0f},
    {"roughness", &Settings::roughness, 0.08f, 1.0f},
    {"metallic", &Settings::metallic, 0.0f, 1.0f},
    {"sunAzimuth", &Settings::sunAzimuth, -180.0f, 180.0f},
    {"sunElevation", &Settings::sunElevation, 0.0f, 180.0f},
    {"sunTemperature", &Settings::sunTemperature, 2000.0f, 10000.0f},
    {"shadowSoftness", &Settings::shadowSoftness, 0.0f, 6.0f},
    {"shadowStrength", &Settings::shadowStrength, 0.0f, 1.0f},
    {"shadowBias", &Settings::shadowBias, 0.00001f, 0.005f},
    {"volumeDensity", &Settings::volumeDensity, 0.0f, 1.0f},
    {"volumeStrength", &Settings::volumeStrength, 0.0f, 5.0f},
    {"dustAmount", &Settings::dustAmount, 0.0f, 1.0f},
    {"volumeAnisotropy", &Settings::volumeAnisotropy, 0.0f, 0.8f},
    {"volumeDistance", &Settings::volumeDistance, 100.0f, 100000.0f},
    {"bounce", &Settings::bounce, 0.0f, 1.0f},
    {"contactStrength", &Settings::contactStrength, 0.0f, 1.0f},
    {"whiteBalance", &Settings::whiteBalance, 2500.0f, 10000.0f},
    {"sunAngularRadius", &Settings::sunAngularRadius, 0.05f, 3.0f},
};

// The sanitiser and the writer loop over this table, but the reader names each key itself to give
// its own message. A new row therefore also needs a line in renderSettingsFromJson to be read
// back.
const FloatField optionalFloats[] = {
    {"cloudCover", &Settings::cloudCover, 0.0f, 1.0f},
    {"skyTurbidity", &Settings::skyTurbidity, 1.0f, 10.0f},
    {"fogHeightFalloff", &Settings::fogHeightFalloff, 0.0f, 2.0f},
    {"hdrIntensity", &Settings::hdrIntensity, 0.0f, 5.0f},
    {"hdrRotation", &Settings::hdrRotation, -180.0f, 180.0f},
};

const FlagField requiredFlags[] = {
    {"sunEnabled", &Settings::sunEnabled},
    {"shadows", &Settings::shadows},
    {"ground", &Settings::ground},
    {"panelGrain", &Settings::panelGrain},
    {"localShadows", &Settings::localShadows},
    {"volumetrics", &Settings::volumetrics},
    {"contactShadows", &Settings::contactShadows},
    {"screenReflections", &Settings::screenReflections},
    {"autoExposure", &Settings::autoExposure},
    {"autoWhiteBalance", &Settings::autoWhiteBalance},
};

const FlagField otherFlags[] = {
    {"physicalLighting", &Settings::physicalLighting},
    {"volumetricSun", &Settings::volumetricSun},
    {"hdrBackground", &Settings::hdrBackground},
};

const IntField requiredInts[] = {
    {"shadowSize", &Settings::shadowSize},
    {"localShadowSize", &Settings::localShadowSize},
    {"volumeSteps", &Settings::volumeSteps},
    {"environment", &Settings::environment},
    {"previewQuality", &Settings::previewQuality},
    {"outputQuality", &Settings::outputQuality},
};

const IntField optionalInts[] = {
    {"antiAliasing", &Settings::antiAliasing},
    {"gpuBudgetMiB", &Settings::gpuBudgetMiB},
    {"hdrEnvironment", &Settings::hdrEnvironment},
};

[[noreturn]] void failKey(const char* prefix, const char* key)
{
    throw std::runtime_error(std::string(prefix) + key);
}

float sanitizedFloat(float value, float fallback, float low, float high)
{
    // This test must come before the clamp: NaN compares false with both limits, so std::clamp
    // would hand it back, and an infinity would turn into a limit instead of the fallback.
    if (!std::isfinite(value))
        return fallback;
    return std::clamp(value, low, high);
}

} // namespace

Settings sanitizedRenderSettings(const Settings& in)
{
    static const Settings defaults;
    Settings out = in;
    for (const FloatField& f : requiredFloats)
        out.*f.member = sanitizedFloat(in.*f.member, defaults.*f.member, f.low, f.high);
    for (const FloatField& f : optionalFloats)
        out.*f.member = sanitizedFloat(in.*f.member, defaults.*f.member, f.low, f.high);

    // Sizes snap down to a supported step, with the smallest step as the floor: 3000 becomes 2048,
    // 2047 becomes 1024, and 0 also becomes 1024.
    out.shadowSize = in.shadowSize >= 4096 ? 4096 : in.shadowSize < 2048 ? 1024 : 2048;
    out.localShadowSize = in.localShadowSize >= 1024 ? 1024 : in.localShadowSize < 512 ? 256 : 512;
    out.volumeSteps = std::clamp(in.volumeSteps, 8, 128);
    out.environment = std::clamp(in.environment, 0, 2);
    out.previewQuality = std::clamp(in.previewQuality, 0, 3);
    out.outputQuality = in.outputQuality > 0 ? 1 : 0;
    // Rounds down to 0, 2, 4 or 8: 3 gives 2, 7 gives 4, and 1 or a negative number gives 0.
    out.antiAliasing = in.antiAliasing > 7 ? 8 : in.antiAliasing >= 4 ? 4 : in.antiAliasing >= 2 ? 2 : 0;
    out.gpuBudgetMiB = std::clamp(in.gpuBudgetMiB, 128, 4096);
    out.hdrEnvironment = std::clamp(in.hdrEnvironment, 0, 2);
    return out;
}

QJsonObject renderSettingsToJson(const Settings& settings, bool automatic)
{
    // Sanitising first keeps NaN and infinity out of the object, as JSON has no number for them.
    const Settings s = sanitizedRenderSettings(settings);
    QJsonObject o;
    o.insert(QStringLiteral("schema"), 1);
    o.insert(QStringLiteral("automatic"), automatic);
    // Widening float to double is exact, so narrowing on reading restores the same float and a
    // value at its limit still passes.
    for (const FloatField& f : requiredFloats)
        o.insert(QLatin1String(f.key), double(s.*f.member));
    for (const FloatField& f : optionalFloats)
        o.insert(QLatin1String(f.key), double(s.*f.member));
    for (const FlagField& f : requiredFlags)
        o.insert(QLatin1String(f.key), s.*f.member);
    for (const FlagField& f : otherFlags)
        o.insert(QLatin1String(f.key), s.*f.member);
    for (const IntField& f : requiredInts)
        o.insert(QLatin1String(f.key), s.*f.member);
    for (const IntField& f : optionalInts)
        o.insert(QLatin1String(f.key), s.*f.member);
    return o;
}

Settings renderSettingsFromJson(const QJsonObject& o)
{
    const QJsonValue schema = o.value(QStringLiteral("schema"));
    const QJsonValue automatic = o.value(QStringLiteral("automatic"));
    if (!schema.isDouble() || schema.toDouble() != 1.0 || !automatic.isBool())
        throw std::runtime_error("Unsupported photographic render configuration");

    Settings s;
    for (const FloatField& f : requiredFloats) {
        const QJsonValue v = o.value(QLatin1String(f.key));
        // A missing key yields an undefined value, which is not a double, so absence and a wrong
        // type are refused alike.
        if (!v.isDouble() || !std::isfinite(v.toDouble()))
            failKey("Invalid render value: ", f.key);
        // Ranges are checked after narrowing. The decimal 0.1 lies just below 0.1f when compared
        // as doubles, yet narrows to exactly that float and so passes as the lowest exposure.
        s.*f.member = float(v.toDouble());
    }
    for (const FlagField& f : requiredFlags) {
        const QJsonValue v = o.value(QLatin1String(f.key));
        if (!v.isBool())
            failKey("Invalid render flag: ", f.key);
        s.*f.member = v.toBool();
    }
    for (const IntField& f : requiredInts) {
        const auto value = wholeNumber(o.value(QLatin1String(f.key)));
        if (!value)
            failKey("Invalid render quality: ", f.key);
        s.*f.member = *value;
    }

    // An absent flag follows automatic, not the default of Settings: with automatic false and no
    // key the result is false, although the field starts as true.
    const QJsonValue physical = o.value(QStringLiteral("physicalLighting"));
    if (physical.isUndefined())
        s.physicalLighting = automatic.toBool();
    else if (!physical.isBool())
        throw std::runtime_error("Invalid physical lighting flag");
    else
        s.physicalLighting = physical.toBool();

    // An absent key leaves the default in place, while an explicit null counts as present and is
    // refused as a wrong type. Finiteness is not tested here; the comparison at the end refuses
    // such values.
    auto optionalNumber = [&](const char* key, float& target, const char* message) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return;
        if (!v.isDouble())
            throw std::runtime_error(message);
        target = float(v.toDouble());
    };
    auto optionalInt = [&](const char* key, int& target, const char* message) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return;
        const auto number = wholeNumber(v);
        if (!number)
            throw std::runtime_error(message);
        target = *number;
    };
    auto optionalFlag = [&](const char* key, bool& target, const char* message) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return;
        if (!v.isBool())
            throw std::runtime_error(message);
        target = v.toBool();
    };
    optionalNumber("cloudCover", s.cloudCover, "Invalid sky parameter");
    optionalNumber("skyTurbidity", s.skyTurbidity, "Invalid sky parameter");
    optionalInt("antiAliasing", s.antiAliasing, "Invalid antialiasing setting");
    optionalInt("gpuBudgetMiB", s.gpuBudgetMiB, "Invalid GPU budget");
    optionalFlag("volumetricSun", s.volumetricSun, "Invalid volume sun flag");
    optionalNumber("fogHeightFalloff", s.fogHeightFalloff, "Invalid fog height falloff");
    optionalInt("hdrEnvironment", s.hdrEnvironment, "Invalid HDR environment");
    optionalNumber("hdrIntensity", s.hdrIntensity, "Invalid HDR setting");
    optionalNumber("hdrRotation", s.hdrRotation, "Invalid HDR setting");
    optionalFlag("hdrBackground", s.hdrBackground, "Invalid HDR background flag");

    // Refuses a value that sanitising would alter: a cloudCover of 1.5 would become 1.0 and a
    // shadowSize of 3000 would become 2048, so both throw. A NaN fails here too, since it equals
    // nothing.
    if (!(s == sanitizedRenderSettings(s)))
        throw std::runtime_error("Render configuration is outside supported ranges");
    return s;
}

} // namespace ruvo

// The viewport's render settings: the stored preferences, the settings the
// render workspace sets, the sun-dome preview, and the scene analysis that
// derives the settings in effect.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_ray_tracing.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_path_state.h"
#include "viewport/widget/viewport_presentation_state.h"
#include "viewport/widget/viewport_transform_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include "model/document/document.h"
#include "model/records/performance_log.h"
#include "model/records/render_light.h"
#include "model/records/scoped_timer.h"

#include <QSettings>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace ruvo {

namespace {

// The current value doubles as the fallback, so a missing key leaves the field as it was.
template <typename T>
void readKey(QSettings& settings, const char* key, T& value)
{
    value = settings.value(QString::fromLatin1(key), value).template value<T>();
}

// A stored float that is not a number reads as NaN, which the sanitiser replaces.
void readFloat(QSettings& settings, const char* key, float& value)
{
    // A missing key falls back to the value passed in, which converts cleanly, so NaN results only
    // from a stored entry that cannot be read as a number.
    const QVariant stored = settings.value(QString::fromLatin1(key), value);
    bool ok = false;
    const float read = stored.toFloat(&ok);
    value = ok ? read : std::numeric_limits<float>::quiet_NaN();
}

// NaN on either side counts as different, even when both sides are NaN.
bool differs(float a, float b)
{
    return std::isnan(a) || std::isnan(b) || a != b;
}

} // namespace

// Reads into a copy of the settings in effect, cleans it once, then writes the same result to the
// effective, requested and stored settings so the three start out equal. Fields without a key
// here, such as the white balance, keep their present values.
void Viewport::loadRenderSettings()
{
    QSettings stored;
    stored.beginGroup(QStringLiteral("renderBeta"));
    varno::render::Settings s = presentationState->renderSettings;
    readFloat(stored, "exposure", s.exposure);
    readFloat(stored, "ambient", s.ambient);
    readFloat(stored, "sunlight", s.sunlight);
    readFloat(stored, "roughness", s.roughness);
    readFloat(stored, "metallic", s.metallic);
    readFloat(stored, "azimuth", s.sunAzimuth);
    readFloat(stored, "elevation", s.sunElevation);
    readKey(stored, "shadows", s.shadows);
    readKey(stored, "ground", s.ground);
    readKey(stored, "panelGrain", s.panelGrain);
    readKey(stored, "shadowSize", s.shadowSize);
    readKey(stored, "sunEnabled", s.sunEnabled);
    readFloat(stored, "sunTemperature", s.sunTemperature);
    readFloat(stored, "shadowSoftness", s.shadowSoftness);
    readFloat(stored, "shadowStrength", s.shadowStrength);
    readFloat(stored, "shadowBias", s.shadowBias);
    readKey(stored, "localShadows", s.localShadows);
    readKey(stored, "localShadowSize", s.localShadowSize);
    readKey(stored, "volumetrics", s.volumetrics);
    readKey(stored, "volumeSteps", s.volumeSteps);
    readFloat(stored, "volumeDensity", s.volumeDensity);
    readFloat(stored, "volumeStrength", s.volumeStrength);
    readFloat(stored, "dustAmount", s.dustAmount);
    readFloat(stored, "volumeAnisotropy", s.volumeAnisotropy);
    readFloat(stored, "volumeDistance", s.volumeDistance);
    bool preview = displayState->materialPreview;
    readKey(stored, "materialPreview", preview);
    readKey(stored, "livePathPreview", pathState->livePreviewEnabled);
    // Key lookups are relative to the open group, so this has to run before endGroup().
    const bool hasExposure = stored.contains(QStringLiteral("exposure"));
    stored.endGroup();
    displayState->materialPreview = preview;
    s = sanitizedRenderSettings(s);
    presentationState->renderSettings = s;
    presentationState->requestedRenderSettings = s;
    presentationState->storedRenderSettings = s;
    // Stored preferences count as customised only when an exposure was saved and the cleaned
    // settings differ from the defaults. analyzeRenderScene() uses the flag to decide whether the
    // first project without its own configuration starts from them.
    presentationState->storedSettingsCustomised = hasExposure && !(s == varno::render::Settings{});
}

// The settings in effect, with automatic and preview values already folded in. They are as fresh
// as the last analyzeRenderScene() or setRenderSettings() call and can differ from the requested
// settings.
const varno::render::Settings& Viewport::renderSettings() const
{
    return presentationState->renderSettings;
}

QString Viewport::lastRenderError() const
{
    return presentationState->renderError;
}

bool Viewport::presentationMode() const
{
    return displayState->presentationMode;
}

// Takes a complete set of settings as the new request and puts it into effect at once. It ends a
// sun preview and turns off automatic lighting, so later analyses keep the caller's sun and
// ambient values. Without commit nothing is saved to the project.
void Viewport::setRenderSettings(const varno::render::Settings& settings, bool commit)
{
    ViewportPresentationState& p = *presentationState;
    p.sunPreview.active = false;
    varno::render::Settings s = sanitizedRenderSettings(settings);
    // The comparison is with the value in effect, which auto exposure may have derived. Passing
    // back an exposure of 1.1 unchanged keeps auto exposure as requested, while passing 1.3 is
    // taken as a manual choice and switches it off.
    if (differs(s.exposure, p.renderSettings.exposure))
        s.autoExposure = false;
    if (differs(s.whiteBalance, p.renderSettings.whiteBalance))
        s.autoWhiteBalance = false;
    p.requestedRenderSettings = s;
    p.renderSettings = s;
    p.automaticRenderSettings = false;
    // Marks the project's present configuration as already read. Otherwise step 1 of
    // analyzeRenderScene() would see a change and replace these settings with the project's.
    p.configuredProjectId = document->data().projectId;
    p.configuredRenderConfiguration = document->data().renderConfiguration;
    if (commit)
        saveRenderConfiguration();
    update();
}

// Holds a temporary sun direction beside the requested settings without altering them;
// analyzeRenderScene() lays it over the result in step 3. Repeating the same angles does nothing,
// and the live path job is reset only on the first call of a drag.
void Viewport::previewSunDirection(float azimuth, float elevation)
{
    SunPreview& preview = presentationState->sunPreview;
    if (preview.active && preview.azimuth == azimuth && preview.elevation == elevation)
        return;
    // A live job would go on tracing the sun the drag leaves.
    if (!preview.active && presentationState->hardwareRayTracing)
        resetLivePathPreview();
    preview.active = true;
    preview.azimuth = azimuth;
    preview.elevation = elevation;
    update();
}

// Drops the held direction and derives the settings again. The flag must be cleared before the
// analysis, which would otherwise apply the previewed sun once more.
void Viewport::endSunPreview()
{
    if (!presentationState->sunPreview.active)
        return;
    presentationState->sunPreview.active = false;
    analyzeRenderScene();
    update();
}

// World box around the visible, non-guide objects, cached under the scene renderer's version. It
// maps the eight corners of each object's own box rather than its vertices, so a rotated object
// can get a looser box than its mesh needs.
Bounds Viewport::sceneBounds()
{
    ViewportPresentationState& p = *presentationState;
    if (p.cachedBounds && p.boundsRevision == sceneRenderer.version)
        return *p.cachedBounds;
    // Starts empty so the first corner seeds the box. Starting from a zero box would pull the
    // origin into scenes that lie far from it.
    std::optional<Bounds> result;
    const auto grow = [&result](const QVector3D& corner) {
        const Vec3 v{corner.x(), corner.y(), corner.z()};
        if (result)
            result->include(v);
        else
            result = Bounds{v, v};
    };
    for (const DisplayObject& object : sceneRenderer.objects) {
        if (object.hidden || object.guide || object.infiniteGuide || object.mesh.vertices.empty() || !object.topology)
            continue;
        const Bounds& box = object.topology->bounds;
        const QMatrix4x4 m = objectMatrix(object.id);
        const TransformPreview& preview = transformState->transformPreview;
        // While a copy is being dragged, the matrix places the moving copy and the original stays
        // put, so both positions must fall inside the bounds.
        const bool copied = preview.active && preview.copy && preview.ids.contains(object.id);
        // Bits 0, 1 and 2 of the corner number choose max over min for x, y and z. Corner 5 is
        // binary 101, which gives max x, min y and max z.
        for (int corner = 0; corner < 8; ++corner) {
            const QVector3D local(static_cast<float>(corner & 1 ? box.max.x : box.min.x),
                                  static_cast<float>(corner & 2 ? box.max.y : box.min.y),
                                  static_cast<float>(corner & 4 ? box.max.z : box.min.z));
            grow(m.map(local));
            if (copied)
                grow(local);
        }
    }
    // With nothing visible to measure, a 1000 mm cube at the origin stands in, so callers always
    // get a box with volume.
    p.cachedBounds = result.value_or(Bounds{{0.0, 0.0, 0.0}, {1000.0, 1000.0, 1000.0}});
    p.boundsRevision = sceneRenderer.version;
    return *p.cachedBounds;
}

// Derives the settings in effect from the request, the project and the scene. The costly geometric
// probe is kept per display revision, while step 3 runs on each call, so a changed light or sun
// preview takes effect without probing again.
void Viewport::analyzeRenderScene()
{
    ViewportPresentationState& p = *presentationState;
    const ProjectData& project = document->data();
    // Step 1: the project's render configuration, when it changed.
    if (p.configuredProjectId != project.projectId || p.configuredRenderConfiguration != project.renderConfiguration) {
        p.sunPreview.active = false;
        // Must be read before the id is overwritten below. Only the first project configured can
        // inherit the stored preferences; later ones without a configuration start from the
        // defaults in automatic mode.
        const bool first = p.configuredProjectId.isEmpty();
        p.configuredProjectId = project.projectId;
        p.configuredRenderConfiguration = project.renderConfiguration;
        if (project.renderConfiguration.isEmpty()) {
            if (first && p.storedSettingsCustomised) {
                p.requestedRenderSettings = p.storedRenderSettings;
                p.automaticRenderSettings = false;
            } else {
                p.requestedRenderSettings = varno::render::Settings{};
                p.automaticRenderSettings = true;
            }
        } else {
            p.requestedRenderSettings = renderSettingsFromJson(project.renderConfiguration);
            // A configuration without the automatic key counts as manual, so its own sun and
            // ambient values stand.
            p.automaticRenderSettings = project.renderConfiguration.value(QStringLiteral("automatic")).toBool(false);
        }
    }

    // Step 2: the geometric probe, once per display revision.
    RenderSceneAnalysis& a = p.sceneAnalysis;
    // Fetched outside the revision test because auto exposure in step 3 needs the bounds even when
    // the probe is skipped.
    const Bounds b = sceneBounds();
    if (a.analysedRevision != static_cast<std::int64_t>(sceneRenderer.version)) {
        ScopedTimer timer("render_scene_analysis");
        // The scene diagonal, at least 100 mm, is the yardstick for the rays below: a hit nearer
        // than this closes a direction, anything else leaves it open.
        a.spanMm = static_cast<float>(std::max(length(b.max - b.min), 100.0));
        // The probe stands at the centre of the plan, 55% of the way up but between 50 and 1600 mm
        // above the bottom. A 2600 mm high scene puts it at 1430 mm, a 4000 mm one at 1600 rather
        // than 2200.
        const Vec3 probe{(b.min.x + b.max.x) / 2.0, (b.min.y + b.max.y) / 2.0,
                         b.min.z + std::clamp(0.55 * (b.max.z - b.min.z), 50.0, 1600.0)};
        std::size_t triangles = 0;
        for (const DisplayObject& object : sceneRenderer.objects)
            triangles += object.mesh.vertices.size() / 3;
        // Rounds up so that at most 12000 triangles are tested. With 30000 triangles the stride is
        // 3 and about 10000 are sampled. Hidden objects are in the count too, which can only lower
        // the number tested.
        const std::size_t stride = std::max<std::size_t>(1, (triangles + 11999) / 12000);
        // The order matters: the first four are the horizontal sides counted for closedSides, and
        // index 4 is straight up, used for the ceiling.
        const std::array<Vec3, 5> directions{Vec3{1, 0, 0}, Vec3{-1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, -1, 0}, Vec3{0, 0, 1}};
        std::array<double, 5> nearest;
        // A distance beyond a real scene's span means no hit, so an untouched direction later
        // counts as open.
        nearest.fill(1e30);
        a.triangleSamples = 0;
        const auto materialOf = [&project](const DisplayObject& object) {
            return project.renderMaterials.value(object.renderMaterial, RenderMaterial{});
        };
        std::size_t number = 0;
        for (const DisplayObject& object : sceneRenderer.objects) {
            if (object.hidden || object.guide || object.infiniteGuide)
                continue;
            // Even slightly transmissive objects let the probe rays through, so a glazed opening
            // does not close a side.
            if (materialOf(object).transmission > 0.0)
                continue;
            const auto& v = object.mesh.vertices;
            // The running number carries on across objects, so the stride samples the scene as a
            // whole instead of restarting at the first triangle of each mesh.
            for (std::size_t t = 0; t + 2 < v.size(); t += 3, ++number) {
                if (number % stride != 0)
                    continue;
                ++a.triangleSamples;
                const auto at = [&v](std::size_t i) {
                    return Vec3{v[i].position[0], v[i].position[1], v[i].position[2]};
                };
                const Vec3 pa = at(t);
                const Vec3 e1 = at(t + 1) - pa;
                const Vec3 e2 = at(t + 2) - pa;
                for (std::size_t d = 0; d < directions.size(); ++d) {
                    // Möller–Trumbore ray and triangle test. A determinant near zero means the ray
                    // runs parallel to the triangle or the triangle has no area, and dividing by
                    // it would give meaningless values.
                    const Vec3 h = cross(directions[d], e2);
                    const double det = dot(e1, h);
                    if (std::abs(det) < 1e-9)
                        continue;
                    const Vec3 s = probe - pa;
                    const double u = dot(s, h) / det;
                    const Vec3 q = cross(s, e1);
                    const double w = dot(directions[d], q) / det;
                    const double hit = dot(e2, q) / det;
                    // u and w are the barycentric coordinates of the hit. The directions have unit
                    // length, so hit is a distance in millimetres; surfaces behind the probe or
                    // within 10 mm of it are ignored.
                    if (u >= 0.0 && u <= 1.0 && w >= 0.0 && u + w <= 1.0 && hit > 10.0)
                        nearest[d] = std::min(nearest[d], hit);
                }
            }
        }
        // The azimuth used when no mostly transmissive object is found to aim the sun through.
        a.windowAzimuth = 35.0f;
        double largest = 0.0;
        for (const DisplayObject& object : sceneRenderer.objects) {
            if (!object.topology || materialOf(object).transmission <= 0.5)
                continue;
            const Bounds& box = object.topology->bounds;
            const Vec3 size = box.max - box.min;
            // The largest side of the box approximates the pane area whichever way the pane faces.
            // A 1200 by 20 by 1500 mm pane counts as 1,800,000 square millimetres.
            const double area = std::max({size.x * size.y, size.x * size.z, size.y * size.z});
            if (area > largest) {
                largest = area;
                // Angle in degrees from the probe to the pane's centre, measured from +x towards
                // +y, so a pane straight along +y gives 90.
                a.windowAzimuth = static_cast<float>(
                    std::atan2((box.min.y + box.max.y) / 2.0 - probe.y, (box.min.x + box.max.x) / 2.0 - probe.x) * 180.0
                    / std::numbers::pi);
            }
        }
        // The analysis object outlives this call, so both flags are cleared first. ceilingHeight
        // keeps its old value when no ceiling is found and means something only while ceilingFound
        // is set.
        a.interiorHeuristic = false;
        a.ceilingFound = false;
        const int closedSides = static_cast<int>(std::count_if(nearest.begin(), nearest.begin() + 4,
                                                               [&a](double d) { return d < a.spanMm; }));
        // A room needs at least 2100 mm of height, 1200 mm on its narrower side, two closed sides
        // and something overhead. In a 2700 mm scene the probe is at 1485 mm, and a hit 1100 mm
        // above it gives a ceiling at 2585. A hit at 400 mm still marks an interior, but 1885 is
        // too low to record as a ceiling.
        if (b.max.z - b.min.z >= 2100.0 && std::min(b.max.x - b.min.x, b.max.y - b.min.y) >= 1200.0 && closedSides >= 2) {
            a.interiorHeuristic = nearest[4] < a.spanMm;
            if (a.interiorHeuristic && probe.z + nearest[4] - b.min.z >= 2100.0) {
                a.ceilingHeight = probe.z + nearest[4];
                a.ceilingFound = true;
            }
        }
        const int open = static_cast<int>(std::count_if(nearest.begin(), nearest.end(),
                                                        [&a](double d) { return d >= a.spanMm; }));
        // The share of the five rays that got away: two open rays give 0.4. The 0.12 floor leaves
        // a closed room a little sunlight in the exposure estimate.
        a.openness = std::clamp(static_cast<float>(open) / 5.0f, 0.12f, 1.0f);
        // Set once the results are complete, so a probe cut short by an exception runs again next
        // time.
        a.analysedRevision = static_cast<std::int64_t>(sceneRenderer.version);
        PerformanceLog& log = PerformanceLog::instance();
        if (log.isEnabled())
            log.add(QStringLiteral("render_scene_analyses"));
    }

    // Step 3: the settings in effect.
    varno::render::Settings e = p.requestedRenderSettings;
    // Environment 1 forces an interior, 0 leaves it to the probe, and other values mean not an
    // interior.
    const bool interior = e.environment == 1 || (e.environment == 0 && a.interiorHeuristic);
    if (p.automaticRenderSettings) {
        e.ambient = interior ? 0.25f : 0.46f;
        e.sunlight = 3.2f;
        e.sunAzimuth = a.windowAzimuth;
        e.sunElevation = 40.0f;
        e.sunTemperature = 6000.0f;
        e.shadowSoftness = 1.5f;
        e.ground = !interior;
        const bool lit = std::any_of(project.renderLights.begin(), project.renderLights.end(),
                                     [](const RenderLight& l) { return l.enabled && l.strength > 0.0; });
        if (lit && interior) {
            e.ambient = 0.16f;
            e.sunlight = 2.8f;
        }
    }
    // Comes after the automatic values so a dragged sun wins over the derived one. An image export
    // ignores the preview.
    if (p.sunPreview.active && !p.exportingImage) {
        e.sunAzimuth = p.sunPreview.azimuth;
        e.sunElevation = p.sunPreview.elevation;
    }
    if (e.autoExposure) {
        const Vec3 q{(b.min.x + b.max.x) / 2.0, (b.min.y + b.max.y) / 2.0,
                     b.min.z + std::clamp(0.35 * (b.max.z - b.min.z), 50.0, 1000.0)};
        // The frame's emitters: a dragged light as it is held, a strip as its spots.
        double sum = 0.0;
        for (const RenderLight& light : renderLightEmitters()) {
            const double d = std::max(length(q - light.position), 1.0);
            // Fades the light out to reach exactly zero at its range. At half the range f is 1 -
            // 0.0625 = 0.9375, and it is squared in the sum.
            const double f = std::clamp(1.0 - std::pow(d / light.range, 4.0), 0.0, 1.0);
            double cone = 1.0;
            if (light.spot) {
                const std::array<float, 3> aim = renderLightDirection(light);
                const double c = dot(Vec3{aim[0], aim[1], aim[2]}, q - light.position) / d;
                // The stored angles span the whole cone, hence the halving. Brightness is full
                // inside the inner cone, zero outside the outer one, and eased between; halfway in
                // cosine gives 0.5.
                const double outer = std::cos(light.outerAngle / 2.0 * std::numbers::pi / 180.0);
                const double inner = std::cos(light.innerAngle / 2.0 * std::numbers::pi / 180.0);
                const double k = std::clamp((c - outer) / (inner - outer), 0.0, 1.0);
                cone = k * k * (3.0 - 2.0 * k);
            }
            const double r = std::max(light.sourceRadius, 50.0);
            // Inverse square falloff scaled so that strength is read at about 1000 mm: strength 1
            // there adds 0.9975 with the 50 mm minimum radius. That radius also keeps a light
            // close to the metering point from swamping the sum.
            sum += light.strength * 1000000.0 / (d * d + r * r) * f * f * cone;
        }
        const double artificial = 0.12 * sum;
        const double base = e.ambient + 0.35 + (e.sunEnabled ? (a.openness * 0.8 + 0.2) * e.sunlight * 0.22 : 0.0);
        // Lamps may add at most 65% of the base, so they dim the exposure only so far. With
        // ambient 0.46, sunlight 3.2 and openness 1 the base is 1.514 and the exposure about 0.98;
        // strong lamps bring it down to about 0.76.
        e.exposure = static_cast<float>(std::clamp(1.2 / std::sqrt(base + std::min(0.65 * base, artificial)), 0.55, 2.2));
    }
    if (e.autoWhiteBalance) {
        // The sun weighs four times as much outdoors as inside when mixed with the lamps, whose
        // weight is their strength regardless of distance.
        double w = e.sunEnabled ? e.sunlight * (interior ? 2.0 : 8.0) : 0.0;
        double k = w * e.sunTemperature;
        for (const RenderLight& light : project.renderLights) {
            if (!light.enabled || light.strength <= 0.0)
                continue;
            w += light.strength;
            k += light.strength * light.temperature;
        }
        // Compresses the weighted mean temperature towards 6500, which maps to itself: 6000 gives
        // 6275 and 3000 gives 4925. With no light at all the weight is zero, and 6500 is used
        // instead of dividing by it.
        e.whiteBalance = w > 0.0 ? static_cast<float>(std::clamp(k / w * 0.45 + 3575.0, 4300.0, 6800.0)) : 6500.0f;
    }
    p.renderSettings = sanitizedRenderSettings(e);
    // Has to follow the assignment above, so that the path state is updated with the new settings
    // already in place.
    updatePathSceneState(*this);
}

} // namespace ruvo

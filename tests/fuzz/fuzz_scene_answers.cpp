// Answer files of the AI scene analysis, which the program never trusts: the
// bytes as a material answer and as a fixture answer against one capture.
// Whatever passes names only captured parts and faces, never overlaps, and
// gives lights within their limits that repeat no other light.
#include "tests/fuzz/fuzz_support.h"

#include "ai/scene_answers/answer_validation.h"
#include "ai/scene_answers/fixture_lights.h"
#include "model/records/builtin_materials.h"

#include <QSet>

#include <cmath>

namespace {

using namespace ruvo;
using namespace ruvo::ai_scene;

// Part 1 a cabinet in scope whole with two faces, part 2 a downlight, part 3
// a strip, part 4 a door in scope through one face.
WhiteModelCapture makeCapture()
{
    // Face numbers are unique over the whole capture (1, 2, 3 and 7) and none is 0, so a face
    // target can't be mistaken for a whole-part target, whose index is 0.
    WhiteModelCapture capture;
    CapturePart cabinet{QStringLiteral("cabinet"), QStringLiteral("Cabinet"), QString(),
                        {{0, 0, 0}, {600, 600, 900}}, {{1, {0, 0, 1}, {300, 300, 900}, 360000},
                                                       {2, {0, -1, 0}, {300, 0, 450}, 540000}},
                        true};
    CapturePart downlight{QStringLiteral("downlight"), QStringLiteral("Downlight"), QString(),
                          {{900, 900, 2500}, {1100, 1100, 2600}}, {{3, {0, 0, -1}, {1000, 1000, 2500}, 31000}},
                          true};
    // The strip has no faces, so a whole-part target is the one kind that checkMaterials accepts
    // for it. Its 1200 and 40 repeat the box's extents along x and y.
    CapturePart strip{QStringLiteral("strip"), QStringLiteral("Strip"), QString(), {{0, 0, 2600}, {1200, 40, 2620}},
                      {}, true, 1200, 40, 0};
    // The last value is wholeAllowed. With false here, a target on the whole door must be refused,
    // and face 7 is the door's one valid target.
    CapturePart door{QStringLiteral("door"), QStringLiteral("Door"), QString(), {{0, -20, 0}, {600, 0, 900}},
                     {{7, {0, -1, 0}, {300, -20, 450}, 540000}}, false};
    capture.parts = {cabinet, downlight, strip, door};
    return capture;
}

// Range comparisons are false for NaN, so positions need this explicit test.
bool finite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Aborts when an accepted answer breaks a rule that the parser should have enforced. The three
// sets live across all matches, so a clash between two different matches is caught as well as one
// within a single match.
void checkMaterials(const std::vector<MaterialMatch>& matches, const WhiteModelCapture& capture)
{
    QSet<QString> targets;
    QSet<QString> wholeParts;
    QSet<QString> faceParts;
    for (const MaterialMatch& match : matches) {
        if (match.targets.empty() || !match.material.tint.isValid())
            std::abort();
        for (const MaterialTarget& target : match.targets) {
            // The id must be that of a captured part; an invented one ends the run here, before
            // part is dereferenced.
            const auto part = std::find_if(capture.parts.begin(), capture.parts.end(),
                                           [&](const CapturePart& p) { return p.id == target.objectId; });
            if (part == capture.parts.end())
                std::abort();
            if (target.kind == 0) {
                // A whole-part target has index 0 and may not follow a face target on the same
                // part. The reverse order is caught below through wholeParts, so both sets are
                // needed.
                if (!part->wholeAllowed || target.index != 0 || faceParts.contains(part->id))
                    std::abort();
                wholeParts.insert(part->id);
            } else {
                // Kind 1 is a face, and its number must be among this part's own faces: face 3 on
                // the cabinet aborts, because 3 belongs to the downlight.
                if (target.kind != 1 || wholeParts.contains(part->id)
                    || std::none_of(part->faces.begin(), part->faces.end(),
                                    [&](const CaptureFace& f) { return f.face == target.index; }))
                    std::abort();
                faceParts.insert(part->id);
            }
            // The key leaves out the kind, which is unambiguous because no captured face is
            // numbered 0: "cabinet/0" is the whole cabinet and "cabinet/2" its front face.
            const QString key = target.objectId + QLatin1Char('/') + QString::number(target.index);
            if (targets.contains(key))
                std::abort();
            targets.insert(key);
        }
    }
}

// Checks the lights against fixed limits, against the project's lights and against one another,
// then checks that the roles belong to them.
void checkLights(const std::vector<RenderLight>& lights, const QHash<QString, QString>& roles,
                 const std::vector<RenderLight>& project)
{
    for (std::size_t i = 0; i < lights.size(); ++i) {
        const RenderLight& light = lights[i];
        if (!finite(light.position) || light.temperature < 2400 || light.temperature > 6500
            || light.sourceRadius < 9 || light.sourceRadius > 120 || !std::isfinite(light.azimuth)
            || !std::isfinite(light.elevation))
            std::abort();
        // The span holds just the lights before this one, so a light is never compared with itself
        // and each pair is tested once. For i = 0 the span is empty.
        if (isDuplicateLight(project, light) || isDuplicateLight(std::span(lights.data(), i), light))
            std::abort();
    }
    // Roles are keyed by light id. A role without a light aborts, while a light without a role is
    // allowed.
    for (auto it = roles.constBegin(); it != roles.constEnd(); ++it)
        if (std::none_of(lights.begin(), lights.end(), [&](const RenderLight& l) { return l.id == it.key(); }))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The capture, the library and the project light are built once per process and stay const, so
    // one input can't change what the next is judged against.
    static const WhiteModelCapture capture = makeCapture();
    static const QList<RenderMaterial> library = builtinMaterialLibrary();
    static const std::vector<RenderLight> project = [] {
        RenderLight existing;
        existing.id = QStringLiteral("existing");
        existing.position = {300, 300, 2400};
        return std::vector<RenderLight>{existing};
    }();
    const QByteArray bytes = varno_fuzz::bytesOf(data, size);
    varno_fuzz::readOrRefuse([&] {
        const QJsonArray assignments = answerAssignments(bytes);
        // The nested call keeps a refused material answer from ending the outer one, so the same
        // assignments still go on to the fixture check.
        varno_fuzz::readOrRefuse([&] {
            checkMaterials(parseMaterialAssignments(assignments, capture, library), capture);
        });
        QHash<QString, QString> roles;
        const std::vector<RenderLight> lights = fixtureLights(assignments, capture.parts, project, {}, roles);
        checkLights(lights, roles, project);
    });
    return 0;
}

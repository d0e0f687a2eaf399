/*
 * Sweeps widths traced on a reference image into a closed triangle mesh. The widths are put in a
 * matching edge order, checked, lifted into space through the frame and splined into rows. Each
 * row becomes a ring of vertices; neighbouring rings are joined by triangles and the ends closed
 * by caps or a fan to the tip. Input that fails a check ends in a std::runtime_error worded for
 * the user. All rings have the same 2c vertices, so a vertex index is simply row times ring size
 * plus position.
 */
#include "furniture/photo_form/photo_form_mesh.h"
#include "mesh/core/mesh_entity_store.h"

#include "mesh/subd/authored_normals.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace ruvo {
namespace {

// Bounds the magnitude of section and tip depths; relief heights have their own limit in
// sampleDensity.
constexpr double coordinateLimit = 10'000'000.0;

// Holds both the lifted widths and the rows interpolated between them. crown multiplies the height
// at that width.
struct WorldSection {
    Vec3 a;
    Vec3 b;
    double crown = 1.0;
};

bool insideImage(const QPointF& p, const QSize& size)
{
    return std::isfinite(p.x()) && std::isfinite(p.y()) && p.x() >= 0.0 && p.x() <= size.width() && p.y() >= 0.0
        && p.y() <= size.height();
}

// An eye distance of zero or less switches the camera test off. With the eye at 1000, a depth of
// 989 passes and 995 fails.
bool depthInRange(double depth, double eye)
{
    return std::isfinite(depth) && std::abs(depth) <= coordinateLimit && (eye <= 0.0 || depth < 0.99 * eye);
}

// Must run before sampleDensity, where ridges sets the sample count: the top value of 32 asks for
// 256 half-ring samples.
void checkOptions(const FormOptions& options)
{
    const bool valid = std::isfinite(options.heightRatio) && options.heightRatio > 0.0 && options.heightRatio <= 3.0
        && std::isfinite(options.thickness) && options.thickness > 0.0 && options.thickness <= 100'000.0
        && options.ridges >= 1 && options.ridges <= 32;
    if (!valid)
        throw std::runtime_error("Invalid section height, thickness or ridge count.");
}

std::vector<WorldSection> liftSections(const FormFrame& frame, const std::vector<FormSection>& sections)
{
    std::vector<WorldSection> world;
    world.reserve(sections.size());
    for (const FormSection& s : sections) {
        if (!insideImage(s.start, frame.imageSize) || !insideImage(s.end, frame.imageSize))
            throw std::runtime_error("Section endpoints must be inside the source image.");
        if (!depthInRange(s.depth, frame.eyeDistance) || !std::isfinite(s.crown) || s.crown <= 0.0 || s.crown > 10.0)
            throw std::runtime_error("Invalid section depth or crown.");
        const Vec3 a = frame.pointAt(s.start, s.depth);
        const Vec3 b = frame.pointAt(s.end, s.depth);
        // The width is the ring's cross axis and the base of its height, so a near-zero one would
        // leave no direction to build on.
        if (length(b - a) < 0.001)
            throw std::runtime_error("Drag across the width of the part at each section.");
        world.push_back({a, b, s.crown});
    }
    return world;
}

// Needs at least two lifted widths, because the last two midpoints tell where the part is heading.
// Without a depth of its own the tip takes that of the last section.
Vec3 liftTip(const FormFrame& frame, const std::vector<FormSection>& sections, const std::vector<WorldSection>& world,
             const FormOptions& options)
{
    const QPointF& pixel = *options.tip;
    const double depth = options.tipDepth.value_or(sections.back().depth);
    if (!insideImage(pixel, frame.imageSize) || !depthInRange(depth, frame.eyeDistance))
        throw std::runtime_error("Invalid tip position or depth.");
    const Vec3 tip = frame.pointAt(pixel, depth);
    const WorldSection& last = world.back();
    const WorldSection& before = world[world.size() - 2];
    const Vec3 mL = (last.a + last.b) * 0.5;
    const Vec3 mP = (before.a + before.b) * 0.5;
    const Vec3 w = last.b - last.a;
    const Vec3 n = frame.normal();
    // Each factor tells on which side of the last width a step lies, seen along the normal. The
    // step from the previous midpoint and the step to the tip must agree in sign; a tip on the
    // line itself gives zero and is refused.
    if (dot(n, cross(w, mL - mP)) * dot(n, cross(w, tip - mL)) <= 0.0)
        throw std::runtime_error("Place the tip beyond the final width.");
    return tip;
}

int refinedCount(double distance, int factor)
{
    // The cap is applied while the value is still a double, so a huge distance cannot overflow the
    // int. A span of 2.5 with factor 9 gives 23.
    return static_cast<int>(std::min(512.0, std::ceil(factor * distance)));
}

// Half-ring samples and steps per section pair, refined near every relief.
void sampleDensity(const FormFrame& frame, const std::vector<FormSection>& sections, const FormOptions& options,
                   bool preview, int& c, std::vector<int>& steps)
{
    const int profile = options.profile;
    int pairSteps = 8;
    if (profile == formFaceted) {
        // Makes a ring of four vertices: the two edges, a front peak and a back peak. Reliefs can
        // still raise the count below.
        c = 2;
        pairSteps = 1;
    } else if (profile == formFluted || profile == formPleated) {
        // Eight samples per ridge keep the ridges' cosine resolved: 5 ridges give 40, while 3 stay
        // at the floor of 32.
        c = std::max(32, 8 * options.ridges);
    } else {
        c = 20;
    }
    steps.assign(sections.size() - 1, pairSteps);
    for (const FormRelief& relief : options.reliefs) {
        const bool valid = std::isfinite(relief.radiusX) && relief.radiusX >= 0.1 && relief.radiusX <= 100'000.0
            && std::isfinite(relief.radiusY) && relief.radiusY >= 0.1 && relief.radiusY <= 100'000.0
            && std::isfinite(relief.height) && std::abs(relief.height) <= 1'000'000.0
            && insideImage(relief.centre, frame.imageSize);
        if (!valid)
            throw std::runtime_error("Invalid relief centre, radius or height.");
        auto unit = [&](const QPointF& p) {
            return QPointF((p.x() - relief.centre.x()) / relief.radiusX, (p.y() - relief.centre.y()) / relief.radiusY);
        };
        for (std::size_t k = 0; k + 1 < sections.size(); ++k) {
            const QPointF q[4] = {unit(sections[k].start), unit(sections[k].end), unit(sections[k + 1].start),
                                  unit(sections[k + 1].end)};
            // A pair is skipped only when its four corners lie beyond 1.3 radii on the same side
            // of one axis. Corners on different sides may still have the relief between them, and
            // the margin over 1 allows for curved edges.
            const auto below = [](double v) { return v < -1.3; };
            const auto above = [](double v) { return v > 1.3; };
            const bool missesX = std::all_of(q, q + 4, [&](const QPointF& p) { return below(p.x()); })
                || std::all_of(q, q + 4, [&](const QPointF& p) { return above(p.x()); });
            const bool missesY = std::all_of(q, q + 4, [&](const QPointF& p) { return below(p.y()); })
                || std::all_of(q, q + 4, [&](const QPointF& p) { return above(p.y()); });
            if (missesX || missesY)
                continue;
            const auto span = [](const QPointF& a, const QPointF& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); };
            // c serves the whole mesh, since rings of different sizes could not be joined index by
            // index, while steps belong to one pair. A width spanning 4 radii asks for 36 samples.
            c = std::max({c, refinedCount(span(q[0], q[1]), 9), refinedCount(span(q[2], q[3]), 9)});
            steps[k] = std::max({steps[k], refinedCount(span(q[0], q[2]), 6), refinedCount(span(q[1], q[3]), 6)});
        }
    }
    if (preview) {
        c = std::min(c, 4 * std::max(16, options.ridges));
        for (int& s : steps)
            s = std::min(s, 24);
    }
}

// Cubic from p1 at t = 0 to p2 at t = 1. Each tangent is scaled by the middle span's share of the
// distance: after a span of 30, a middle span of 10 scales p2 - p0 by 0.25.
Vec3 hermite(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, double t)
{
    const double d = length(p2 - p1);
    if (d <= 1e-10)
        return p1;
    const double a0 = d / (length(p1 - p0) + d);
    const double a1 = d / (length(p3 - p2) + d);
    const double t2 = t * t;
    const double t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * p1 + (t3 - 2 * t2 + t) * a0 * (p2 - p0) + (3 * t2 - 2 * t3) * p2
        + (t3 - t2) * a1 * (p3 - p1);
}

std::vector<WorldSection> rowsAlong(const std::vector<WorldSection>& world, const std::vector<int>& steps)
{
    const std::size_t n = world.size();
    std::vector<WorldSection> rows;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        // At an end the missing neighbour is the end width itself. hermite then sees two equal
        // points, its ratio becomes 1 and the tangent there is the plain chord.
        const std::size_t k0 = k == 0 ? 0 : k - 1;
        const std::size_t k3 = std::min(k + 2, n - 1);
        // Stops short of t = 1, because the next pair starts with that row; the last width is
        // appended after the loop. Three widths at 8 steps give 17 rows, which must equal the
        // caller's rowCount.
        for (int s = 0; s < steps[k]; ++s) {
            const double t = static_cast<double>(s) / steps[k];
            rows.push_back({hermite(world[k0].a, world[k].a, world[k + 1].a, world[k3].a, t),
                            hermite(world[k0].b, world[k].b, world[k + 1].b, world[k3].b, t),
                            world[k].crown + t * (world[k + 1].crown - world[k].crown)});
        }
    }
    rows.push_back(world.back());
    return rows;
}

// Raises or presses one front vertex by the reliefs over it; marks those it meets.
void applyReliefs(const FormFrame& frame, const FormOptions& options, const Vec3& chat, double offset, double h,
                  double sigma, Vec3& point, std::vector<char>& touched)
{
    const bool pleated = options.profile == formPleated;
    // For pleats the probe sits in the middle of the sheet. Front and back vertices at the same
    // place across the width then get the same sum and move together, which keeps the two faces
    // apart.
    const Vec3 probe = pleated ? point - chat * (options.thickness * sigma * 0.5) : point;
    const QPointF q = frame.project(probe);
    double sum = 0.0;
    for (std::size_t r = 0; r < options.reliefs.size(); ++r) {
        const FormRelief& relief = options.reliefs[r];
        const double ex = (q.x() - relief.centre.x()) / relief.radiusX;
        const double ey = (q.y() - relief.centre.y()) / relief.radiusY;
        const double e = ex * ex + ey * ey;
        if (e < 1.0) {
            touched[r] = 1;
            // Overlapping reliefs add up. The falloff is 1 at the centre and 0 at the rim; half a
            // radius out, e is 0.25 and the factor about 0.42.
            sum += relief.height * std::pow(1.0 - e, 3);
        }
    }
    if (sum == 0.0)
        return;
    // Fades the relief toward the side edges, where front and back share a vertex. At sigma 1/6
    // half the height remains; from 1/3 on it is full.
    const double omega = std::min(1.0, 3.0 * std::abs(sigma));
    sum *= (3.0 - 2.0 * omega) * omega * omega;
    const Vec3 n = frame.normal();
    if (!pleated && sum < 0.0) {
        // tau is the gap to the back surface along chat. For a rounded ring with h 10 and sigma 1
        // it is 20, so with chat along the normal a recess deeper than 19.6 throws. Pleats skip
        // this because their back moves too.
        const double tau = offset + (options.profile == formFluted ? 0.38 : 1.0) * h * sigma;
        if (dot(chat, n) * tau * 0.98 < -sum)
            throw std::runtime_error("The recess reaches the back surface. Reduce its depth or thicken this part.");
    }
    const double depth = frame.depthOf(point) + sum;
    if (frame.eyeDistance > 0.0 && depth >= 0.99 * frame.eyeDistance)
        throw std::runtime_error("The relief reaches the reference camera.");
    // The point is rebuilt at its own pixel with a new depth, so the relief stays where it was
    // drawn on the image.
    point = frame.pointAt(frame.project(point), depth);
}

// Signed distance from the drawn width along chat, positive on the front. Each branch gives 0 at
// sigma 0, so the ring passes through both drawn edges.
double ringOffset(int profile, double h, double sigma, double g, double thickness)
{
    // The ridge term is the same for front and back, so only the thickness term separates them.
    if (profile == formPleated)
        return std::abs(sigma) * h * g + thickness * sigma * 0.5;
    // The front swings between 0.58 and 1 of the full height as g runs from -1 to 1; the back is
    // smooth and shallower.
    if (profile == formFluted)
        return sigma >= 0.0 ? h * sigma * (0.79 + 0.21 * g) : h * sigma * 0.38;
    return h * sigma;
}

void addTriangle(PolygonMesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c, MeshUv ua, MeshUv ub, MeshUv uc)
{
    mesh.triangles.push_back({a, b, c});
    mesh.uvs.push_back(ua);
    mesh.uvs.push_back(ub);
    mesh.uvs.push_back(uc);
}

// Front vertex m and back vertex 2c - m lie at the same place across the width, so the cap is a
// strip between them. At both edges the pair is one vertex, and the triangle that would collapse
// is left out, giving 2c - 2 in all. endRing reverses the winding because the two caps face
// opposite ways.
void addCap(PolygonMesh& mesh, std::uint32_t ringStart, int c, bool endRing)
{
    const auto uv = [c](int m) {
        const double angle = std::numbers::pi * m / c;
        return MeshUv{0.5 - 0.5 * std::cos(angle), 0.5 + 0.5 * std::sin(angle)};
    };
    const auto add = [&](int i, int j, int k) {
        addTriangle(mesh, ringStart + i, ringStart + j, ringStart + k, uv(i), uv(j), uv(k));
    };
    for (int i = 0; i < c; ++i) {
        const int back = 2 * c - i - 1;
        if (i != c - 1) {
            if (endRing)
                add(i, i + 1, back);
            else
                add(i, back, i + 1);
        }
        if (i != 0) {
            if (endRing)
                add(i, back, back + 1);
            else
                add(i, back + 1, back);
        }
    }
}

} // namespace

std::vector<Vec3> areaWeightedVertexNormals(const PolygonMesh& mesh)
{
    return areaWeightedVertexNormals(mesh, mesh.vertices);
}

void setPartMesh(Entity& entity, const PolygonMesh& mesh)
{
    storeMeshInEntity(entity, mesh);
}

PolygonMesh buildPhotoFormMesh(const FormFrame& frame, const std::vector<FormSection>& input,
                               const FormOptions& options, bool preview)
{
    frame.validate();
    if (input.size() < 2 || input.size() > 256)
        throw std::runtime_error("Draw between 2 and 256 widths along the part.");
    std::vector<FormSection> sections = input;
    // Runs from first to last, so each width is compared with a predecessor that has had its own
    // turn.
    for (std::size_t i = 1; i < sections.size(); ++i)
        orderSectionEdges(sections[i - 1], sections[i]);
    checkOptions(options);
    const std::vector<WorldSection> world = liftSections(frame, sections);
    std::optional<Vec3> tip;
    if (options.tip)
        tip = liftTip(frame, sections, world, options);
    if (options.reliefs.size() > 64)
        throw std::runtime_error("Use up to 64 relief areas on one part.");

    int c = 0;
    std::vector<int> steps;
    sampleDensity(frame, sections, options, preview, c, steps);
    std::size_t rowCount = 1;
    for (int s : steps)
        rowCount += static_cast<std::size_t>(s);
    const std::size_t ring = 2 * static_cast<std::size_t>(c);
    // An upper bound on the triangle count, tested before any row is built. With c at 512, 511
    // rows just fit.
    if (4.0 * c + 4.0 * c * static_cast<double>(rowCount) > 1'048'576.0)
        throw std::runtime_error("Reduce the number of widths or ridges for this mesh.");

    const std::vector<WorldSection> rows = rowsAlong(world, steps);
    const Vec3 n = frame.normal();
    PolygonMesh mesh;
    mesh.vertices.reserve(ring * rowCount + 2);
    std::vector<char> touched(options.reliefs.size(), 0);
    bool flip = false;
    const auto mid = [&](std::size_t j) { return (rows[j].a + rows[j].b) * 0.5; };
    for (std::size_t j = 0; j < rowCount; ++j) {
        const WorldSection& row = rows[j];
        const Vec3 w = row.b - row.a;
        const Vec3 along = mid(std::min(j + 1, rowCount - 1)) - mid(j == 0 ? 0 : j - 1);
        Vec3 chat = cross(w, along);
        const double size = length(chat);
        if (size < 1e-10 || std::abs(dot(chat, n)) < 1e-5 * size)
            throw std::runtime_error("Draw widths across the part and keep both edges in order.");
        chat = chat / size;
        const bool away = dot(chat, n) < 0.0;
        // The first row fixes the side; a later row facing the other way means the edges have
        // swapped. chat itself is turned toward the normal below, so flip is what remembers the
        // reversed order for the winding.
        if (j == 0)
            flip = away;
        else if (away != flip)
            throw std::runtime_error("The two drawn edges cross. Reverse or reposition that width.");
        if (away)
            chat = -chat;
        // A width of 100 at ratio 0.5 and crown 1 gives 50.
        const double h = length(w) * options.heightRatio * row.crown;
        for (std::size_t i = 0; i < ring; ++i) {
            const double theta = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(ring);
            // i = 0 lands on row.a and i = c on row.b; the first half of the ring is the front,
            // the second the back.
            const double t = (1.0 - std::cos(theta)) / 2.0;
            const double sigma = std::sin(theta);
            const double g = std::cos(2.0 * std::numbers::pi * options.ridges * t);
            const double offset = ringOffset(options.profile, h, sigma, g, options.thickness);
            Vec3 point = row.a + t * w + offset * chat;
            // sin(pi) is not exactly 0 in floating point, so the tolerance keeps edge vertices
            // out. Back vertices take part only for pleats.
            if (!options.reliefs.empty()
                && (sigma > 1e-7 || (options.profile == formPleated && sigma < -1e-7)))
                applyReliefs(frame, options, chat, offset, h, sigma, point, touched);
            mesh.vertices.push_back(point);
        }
    }
    if (!preview && std::find(touched.begin(), touched.end(), 0) != touched.end())
        throw std::runtime_error("A relief area misses this part. Move its centre onto the drawn shape.");

    // The tip counts as one more row, so v reaches 1 there instead of at the last ring.
    const double v = static_cast<double>(rowCount - 1 + (tip ? 1 : 0));
    const auto at = [ring](std::size_t j, std::size_t i) { return static_cast<std::uint32_t>(j * ring + i % ring); };
    const double du = 1.0 / static_cast<double>(ring);
    mesh.triangles.reserve(2 * ring * rowCount + 2 * ring);
    for (std::size_t j = 0; j + 1 < rowCount; ++j) {
        const double v0 = j / v;
        const double v1 = (j + 1) / v;
        for (std::size_t i = 0; i < ring; ++i) {
            const double u0 = i * du;
            // Runs on to 1 in the last column although the vertex index wraps to 0; a u of 0 there
            // would squeeze the whole texture into that column.
            const double u1 = (i + 1) * du;
            addTriangle(mesh, at(j, i), at(j, i + 1), at(j + 1, i + 1), {u0, v0}, {u1, v0}, {u1, v1});
            addTriangle(mesh, at(j, i), at(j + 1, i + 1), at(j + 1, i), {u0, v0}, {u1, v1}, {u0, v1});
        }
    }
    addCap(mesh, 0, c, false);
    if (tip) {
        const auto tipIndex = static_cast<std::uint32_t>(mesh.vertices.size());
        mesh.vertices.push_back(*tip);
        const std::size_t j = rowCount - 1;
        for (std::size_t i = 0; i < ring; ++i)
            addTriangle(mesh, at(j, i), at(j, i + 1), tipIndex, {i * du, j / v}, {(i + 1) * du, j / v},
                        {(i + 0.5) * du, 1.0});
    } else {
        addCap(mesh, at(rowCount - 1, 0), c, true);
    }
    // A reversed edge order turns the ring the other way round relative to the sweep. Swapping two
    // corners restores the facing, and their UVs must be swapped with them.
    if (flip) {
        for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
            std::swap(mesh.triangles[t][1], mesh.triangles[t][2]);
            std::swap(mesh.uvs[3 * t + 1], mesh.uvs[3 * t + 2]);
        }
    }
    if (options.profile != formFaceted) {
        std::vector<Vec3> normals = areaWeightedVertexNormals(mesh);
        // Face normals that cancel out come back with zero length, which is how a folded or
        // flattened surface shows.
        if (std::any_of(normals.begin(), normals.end(), [](const Vec3& nv) { return length(nv) < 0.999; }))
            throw std::runtime_error("The widths produce a collapsed surface.");
        mesh.normals = std::move(normals);
    }
    validatePolygonMesh(mesh);
    return mesh;
}

} // namespace ruvo

/*
 * Removes noise from a path-traced image in place. Diffuse pixels are divided by their albedo,
 * outliers are pulled down and their light handed to neighbours, then filters of varying reach
 * smooth the image and the albedo is multiplied back. Passes alternate between the work and
 * filtered buffers, so rows can run in parallel, and each pass ends before the next starts.
 * guideWeight decides throughout which neighbours belong to the same surface. Cancelling ends in
 * an exception.
 */
#include "render/path_tracer/path_denoiser.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <stdexcept>
#include <thread>

namespace varno::render {

namespace {

float luminance(const float* rgb) { return 0.2126f * rgb[0] + 0.7152f * rgb[1] + 0.0722f * rgb[2]; }
float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// The lower bound limits how far dividing by a dark albedo can raise colour and noise, to about 18
// times.
float clampAlbedo(float a) { return std::clamp(a, 0.055f, 1.0f); }

// Ascending order of at most nine values.
void sortSmall(float* v, int n) {
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && v[j] < v[j - 1]; --j) std::swap(v[j], v[j - 1]);
}

struct Working {
    float rgb[3] = {0, 0, 0};
    float sigma = 0.0f;
    float footprint = 1.0f;
    // Set by the outlier pass: the share of this pixel's colour that each
    // neighbour it accepted receives, and those neighbours as bits
    // (dy + 1) * 3 + (dx + 1).
    float share = 0.0f;
    std::uint16_t accepted = 0;
};

// Offsets (-1, -1), (0, 0) and (1, 1) map to bits 0, 4 and 8, and the opposite offset is 8 minus
// the bit. The arguments must lie between -1 and 1.
int neighbourBit(int dx, int dy) { return (dy + 1) * 3 + (dx + 1); }

struct Filtered {
    float rgb[3] = {0, 0, 0};
    float sigma = 0.0f;
};

// One pass over all rows on its own workers; rows come from a shared counter.
template <typename RowFunction>
void runPass(int height, const std::atomic<bool>& cancel, RowFunction row) {
    // Leaves one hardware thread free, uses no more workers than rows and at least one: 8 threads
    // and 4 rows give 4 workers.
    const int threads = std::max(1, std::min({QThread::idealThreadCount() - 1, 16, height}));
    std::atomic<int> next{0};
    // Declared after the counter, so it is destroyed first and joins the workers while the counter
    // they use still exists. The function therefore returns only when they have finished. An
    // exception must not leave a row function, as it would end the program.
    std::vector<std::jthread> workers;
    for (int i = 0; i < threads; ++i)
        workers.emplace_back([&] {
            // Cancelling is noticed between rows, so rows may be left undone and callers must
            // check the flag before using the result.
            while (!cancel.load(std::memory_order_relaxed)) {
                const int y = next.fetch_add(1);
                if (y >= height) return;
                row(y);
            }
        });
}

}  // namespace

// Returns 0 for pixels that must not mix and up to 1 for a perfect match. The length x is the
// expected spacing of the two pixels and must be above zero, because the plane term divides by it.
float guideWeight(const DenoiseGuide& c, const DenoiseGuide& o, float x) {
    if (c.pathClass != o.pathClass || c.coverage != o.coverage) return 0.0f;
    if (c.coverage == 0.0f) {
        if (c.pathClass == 0.0f) return 0.0f;
        // Without coverage the positions are compared by their dot product, as directions are:
        // 0.9995 gives 0.5 and 0.999 or less gives 0.
        return std::clamp((dot3(c.position, o.position) - 0.999f) * 1000.0f, 0.0f, 1.0f);
    }
    const float nd = std::clamp(dot3(c.normal, o.normal), 0.0f, 1.0f);
    const bool diffuse = c.pathClass == 1.0f;
    const float nt = diffuse ? 0.85f : 0.94f;
    if (nd <= nt) return 0.0f;
    const float d[3] = {c.position[0] - o.position[0], c.position[1] - o.position[1], c.position[2] - o.position[2]};
    if (dot3(d, d) > 16.0f * x * x) return 0.0f;
    // Measures how far each point lies off the other's tangent plane, which keeps light from
    // crossing steps between parallel faces. The weight reaches 0 at 0.85x for diffuse pixels and
    // at 0.6x for others.
    const float plane = std::max(
        0.0f, 1.0f - std::max(std::fabs(dot3(d, c.normal)), std::fabs(dot3(d, o.normal))) / (x * (diffuse ? 0.85f : 0.6f)));
    const float rough = std::max(0.0f, 1.0f - 3.0f * std::fabs(c.roughness - o.roughness));
    const float a = std::max({std::fabs(c.albedo[0] - o.albedo[0]), std::fabs(c.albedo[1] - o.albedo[1]),
                              std::fabs(c.albedo[2] - o.albedo[2])});
    // An albedo difference of 0.4 halves a diffuse weight, while 0.14 is enough to halve the
    // others, where the albedo is still part of the colour.
    return (nd - nt) / (1.0f - nt) * plane * rough / (a * a / (diffuse ? 0.16f : 0.0196f) + 1.0f);
}

// Expects one guide and four floats per pixel, the fourth being the variance. On return the fourth
// is 1, or a confidence value for a preview. Progress is reported from the calling thread between
// passes.
void denoisePathImage(PathResult& result, int width, int height, const std::vector<DenoiseGuide>& guides,
                      std::atomic<bool>& cancel, std::function<void(int)> progress, bool preview) {
    const std::size_t n = std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0));
    if (guides.size() != n || result.pixels.size() != n * 4) throw std::runtime_error(kIncompleteDenoiseGuides);
    if (cancel.load()) throw std::runtime_error(kPathTracingCancelled);
    QElapsedTimer timer;
    timer.start();
    auto report = [&](int p) {
        if (progress) progress(p);
    };
    const float* input = result.pixels.data();
    std::vector<Working> work(n);
    std::vector<Filtered> filtered(n);
    auto index = [width](int x, int y) { return std::size_t(y) * std::size_t(width) + std::size_t(x); };

    // Preparation: albedo divided out of diffuse pixels, noise deviation and
    // the world footprint of a pixel.
    runPass(height, cancel, [&](int y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t i = index(x, y);
            const float* in = input + i * 4;
            const DenoiseGuide& g = guides[i];
            Working& w = work[i];
            for (int k = 0; k < 3; ++k) w.rgb[k] = g.pathClass == 1.0f ? in[k] / clampAlbedo(g.albedo[k]) : in[k];
            // Dividing by albedo scales the noise too, so the deviation grows by the same ratio:
            // an albedo of 0.5 doubles it. The upper limit matches the lowest albedo, 1 / 0.055.
            const float ratio = std::clamp(luminance(w.rgb) / std::max(luminance(in), 1e-5f), 1.0f, 18.2f);
            w.sigma = ratio * std::sqrt(std::clamp(in[3], 0.0f, 1e10f));
            if (g.coverage == 0.0f) continue;
            // Gives the squared distance to the closer of two opposite neighbours on the same
            // surface, or 1e10 if neither qualifies.
            auto nearest = [&](int ax, int ay, int bx, int by) {
                float best = 1e10f;
                for (const auto& [nx, ny] : {std::pair{ax, ay}, {bx, by}}) {
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                    const DenoiseGuide& o = guides[index(nx, ny)];
                    if (o.coverage == 0.0f || o.pathClass != g.pathClass || dot3(o.normal, g.normal) < 0.96f) continue;
                    const float d[3] = {o.position[0] - g.position[0], o.position[1] - g.position[1],
                                        o.position[2] - g.position[2]};
                    const float d2 = dot3(d, d);
                    if (d2 > 1e-4f) best = std::min(best, d2);
                }
                return best;
            };
            const float horizontal = nearest(x - 1, y, x + 1, y);
            const float vertical = nearest(x, y - 1, x, y + 1);
            const float h = horizontal < 1e9f ? horizontal : 0.0f;
            // Takes the larger of the two directions, a missing one counting as 0: squares of 4
            // and 9 give a footprint of 3. If both are missing the default of 1 stays.
            const float square = (vertical < 1e9f && h < vertical) ? vertical : h;
            if (square > 0.0f) w.footprint = std::clamp(std::sqrt(square), 0.1f, 500.0f);
        }
    });
    report(91);

    // Outliers and noise: fireflies above the neighbourhood's median are
    // pulled down, and the deviation becomes the neighbours'.
    runPass(height, cancel, [&](int y) {
        float lums[9], sigmas[9];
        for (int x = 0; x < width; ++x) {
            const std::size_t i = index(x, y);
            const DenoiseGuide& g = guides[i];
            Working& centre = work[i];
            // j counts luminances including the centre, while u counts accepted neighbours only.
            int j = 0, u = 0;
            float sumSquares = 0.0f, otherLuminance = 0.0f;
            std::uint16_t accepted = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                    const std::size_t k = index(nx, ny);
                    if (k == i) {
                        lums[j++] = luminance(centre.rgb);
                        continue;
                    }
                    if (guideWeight(g, guides[k], centre.footprint) < 0.12f) continue;
                    accepted |= std::uint16_t(1u << neighbourBit(dx, dy));
                    lums[j++] = luminance(work[k].rgb);
                    sigmas[u++] = work[k].sigma;
                    sumSquares += work[k].sigma * work[k].sigma;
                    otherLuminance += luminance(work[k].rgb);
                }
            Filtered& f = filtered[i];
            std::copy(centre.rgb, centre.rgb + 3, f.rgb);
            // At least four accepted neighbours are needed for a useful median, which also keeps
            // the divisions by u below from dividing by zero.
            if (j > 4 && g.pathClass > 0.0f) {
                sortSmall(lums, j);
                sortSmall(sigmas, u);
                const float m = lums[j / 2];
                const float s = sigmas[u / 2];
                // A median of 1 and a neighbour deviation of 0.1 give a limit of 1.28, as 0.28 is
                // the largest of the three margins.
                const float t = m + std::max({0.28f * m, 0.007f, 1.7f * s});
                const float l = luminance(centre.rgb);
                // Being above the limit is not enough. The pixel's own noise must be large
                // compared with its excess, so that clean bright detail is kept, and it must also
                // stand out from the neighbours' mean.
                if (l > t && centre.sigma > 0.3f * (l - m) && l > 1.4f * (otherLuminance / float(u))) {
                    for (float& c : f.rgb) c *= t / l;
                    // With l = 5, t = 1.28 and eight neighbours, 74 percent of the colour is taken
                    // and each neighbour receives 9.3 percent. Other rows read only colour and
                    // deviation from work in this pass, so writing these fields does not disturb
                    // them.
                    centre.share = (1.0f - t / l) / float(u);
                    centre.accepted = accepted;
                }
            }
            f.sigma = u > 0 ? std::max(std::sqrt(sumSquares / float(u)), 0.55f * centre.sigma) : centre.sigma;
        }
    });

    // The light taken from an outlier goes to the neighbours it was compared
    // with, in equal shares, so the image keeps its energy; shares move as
    // radiance, so a diffuse pixel's albedo is multiplied in and divided out.
    runPass(height, cancel, [&](int y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t i = index(x, y);
            const bool diffuse = guides[i].pathClass == 1.0f;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                    const std::size_t k = index(nx, ny);
                    const Working& outlier = work[k];
                    // The bit is looked up from the outlier's side: an outlier at dx = 1 recorded
                    // this pixel under dx = -1. Testing guideWeight again could disagree, since it
                    // was called with the outlier's footprint.
                    if (outlier.share <= 0.0f || !(outlier.accepted & (1u << neighbourBit(-dx, -dy)))) continue;
                    for (int ch = 0; ch < 3; ++ch) {
                        // Light from an outlier with albedo 0.8 counts double on a pixel with
                        // albedo 0.4, which halves it again when the albedo is multiplied back.
                        const float scale =
                            diffuse ? clampAlbedo(guides[k].albedo[ch]) / clampAlbedo(guides[i].albedo[ch]) : 1.0f;
                        filtered[i].rgb[ch] += outlier.share * outlier.rgb[ch] * scale;
                    }
                }
        }
    });

    // The gap between samples widens and then returns to 1; a preview leaves out the widest step.
    const std::vector<int> steps = preview ? std::vector<int>{1, 2, 1} : std::vector<int>{1, 2, 4, 1};
    for (int k = 0; k < int(steps.size()); ++k) {
        if (cancel.load()) break;
        const int step = steps[std::size_t(k)];
        runPass(height, cancel, [&](int y) {
            for (int x = 0; x < width; ++x) {
                const std::size_t i = index(x, y);
                const DenoiseGuide& g = guides[i];
                const Filtered& p = filtered[i];
                Working& out = work[i];
                const float c = g.pathClass;
                // Class 0 is never smoothed, and classes from 2 up stop after two steps to keep
                // their detail. They are still copied, because the whole of work replaces filtered
                // afterwards.
                if (c == 0.0f || (c >= 2.0f && k >= 2)) {
                    std::copy(p.rgb, p.rgb + 3, out.rgb);
                    out.sigma = p.sigma;
                    continue;
                }
                const bool diffuse = c == 1.0f;
                float weights = 1.0f, sigmaSum = p.sigma;
                float colour[3] = {p.rgb[0], p.rgb[1], p.rgb[2]};
                const float lp = luminance(p.rgb);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (dx == 0 && dy == 0) continue;
                        const int nx = x + dx * step, ny = y + dy * step;
                        if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                        const std::size_t o = index(nx, ny);
                        const float a =
                            guideWeight(g, guides[o], float(step) * std::min(work[o].footprint, work[i].footprint));
                        if (a <= 0.0f) continue;
                        const Filtered& q = filtered[o];
                        const float tolerance =
                            std::max(std::max(q.sigma, p.sigma) * (diffuse ? 2.8f : 1.65f) * (diffuse && preview ? 0.85f : 1.0f),
                                     0.001f);
                        const float kernel = (dx == 0 || dy == 0) ? 0.85f : 0.6f;
                        const float ln = luminance(q.rgb);
                        // Differences within the noise count fully and larger ones fade. For
                        // diffuse luminances 1 and 0.5 with deviation 0.1, the divisor is 0.025 +
                        // 0.28 and r about 1.64, leaving 27 percent of the weight.
                        const float r = (lp - ln) / (std::max(lp, ln) * (diffuse ? 0.025f : 0.015f) + tolerance);
                        const float w = a * kernel / (r * r + 1.0f);
                        weights += w;
                        for (int ch = 0; ch < 3; ++ch) colour[ch] += w * q.rgb[ch];
                        sigmaSum += w * q.sigma;
                    }
                for (int ch = 0; ch < 3; ++ch) out.rgb[ch] = colour[ch] / weights;
                // The deviation is lowered with each step, which makes later steps stricter about
                // brightness differences.
                out.sigma = 0.67f * sigmaSum / weights;
            }
        });
        // The copy back needs its own pass, as the filter above still reads neighbours from
        // filtered while it runs.
        runPass(height, cancel, [&](int y) {
            for (int x = 0; x < width; ++x) {
                const std::size_t i = index(x, y);
                std::copy(work[i].rgb, work[i].rgb + 3, filtered[i].rgb);
                filtered[i].sigma = work[i].sigma;
            }
        });
        report(92 + 2 * k);
    }

    // The caller's colours are first changed here, so an earlier cancel leaves them untouched,
    // while one during this pass leaves some rows already replaced.
    if (!cancel.load()) {
        runPass(height, cancel, [&](int y) {
            for (int x = 0; x < width; ++x) {
                const std::size_t i = index(x, y);
                const DenoiseGuide& g = guides[i];
                float* px = result.pixels.data() + i * 4;
                const float variance = px[3];
                for (int k = 0; k < 3; ++k)
                    px[k] = g.pathClass == 1.0f ? filtered[i].rgb[k] * clampAlbedo(g.albedo[k]) : filtered[i].rgb[k];
                if (!preview) {
                    px[3] = 1.0f;
                } else {
                    const float s = std::sqrt(std::max(variance, 0.0f));
                    // Relative noise up to 0.12 gives a confidence of 1, and 0.5 or more gives
                    // 0.28. At 0.31 gg is 0.5 and the result 0.64.
                    const float gg = std::clamp((s / (luminance(px) + 0.04f) - 0.12f) / 0.38f, 0.0f, 1.0f);
                    px[3] = 1.0f - 0.72f * gg * gg * (3.0f - 2.0f * gg);
                }
            }
        });
    }
    if (cancel.load()) throw std::runtime_error(kPathTracingCancelled);
    result.statistics["denoiser"] = preview ? kPreviewDenoiserName : kFullDenoiserName;
    result.statistics["denoise_ms"] = double(timer.elapsed());
    report(100);
}

}  // namespace varno::render

#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

namespace ruvo {

struct CadTaskProgress;

namespace model_observation {
struct Scene;
struct ViewFrame;
} // namespace model_observation

// What the pixels of an observation image show.
enum class ObservationImageMode : std::int32_t {
    Gray = 0,       // shaded grey with standalone edges drawn over
    Wire = 1,       // light surfaces with every edge
    Normal = 2,     // world normals as colours
    Depth = 3,      // 16-bit view-axis depth, 0 for background
    Silhouette = 4, // white where the model is
    ObjectId = 5,   // the object palette colour of each scene object
};

// The object palette colour of scene object `index` (from 0): the low 24 bits
// of (index + 1) * 0x9E3779.
std::uint32_t objectPaletteColour(std::int32_t index);

// One ray per pixel through the frame; throws "Could not allocate observation
// image." and "Observation cancelled." (checked once per row).
QImage renderObservationImage(const model_observation::Scene& scene, const model_observation::ViewFrame& frame,
                              ObservationImageMode mode, const CadTaskProgress& progress);

// The edge overlay of the grey and wire modes, tested against the depth buffer
// of the surfaces.
void drawObservationEdges(QImage& image, const model_observation::Scene& scene,
                          const model_observation::ViewFrame& frame, const std::vector<double>& depth, bool wire,
                          const CadTaskProgress& progress);

} // namespace ruvo

#pragma once

#include <QOpenGLFunctions_3_2_Core>
#include <QSize>

namespace ruvo {

// The opaque scene of a presentation frame, drawn before the surfaces that
// read it. With the ray-tracing guide it also holds every pixel's world
// position and face normal, and it is the surface buffer the tracer reads
// back. Names are 0 and the size is (-1, -1) when there is none.
struct OpticalSceneBuffer {
    GLuint framebuffer = 0;
    GLuint colour = 0; // colour 0: RGBA16F, trilinear with mipmaps
    GLuint depth = 0;  // DEPTH_COMPONENT24
    GLuint normal = 0; // colour 1: RGBA16F, normal x 0.5 + 0.5 and signed roughness
    GLuint world = 0;  // colour 2, guide only: RGBA32F, world position and encoded face normal
    QSize size{-1, -1};
};

// Deletes the buffer's objects and creates them at `size`, the world texture
// only with `guide`, attached with draw buffers 0, 1 (and 2) and read buffer 0.
// Leaves the framebuffer bound and answers its status; the caller stores the
// size once it accepts the buffer.
GLenum allocateOpticalSceneBuffer(QOpenGLFunctions_3_2_Core& gl, OpticalSceneBuffer& buffer, const QSize& size,
                                  bool guide);
void releaseOpticalSceneBuffer(QOpenGLFunctions_3_2_Core& gl, OpticalSceneBuffer& buffer);

} // namespace ruvo

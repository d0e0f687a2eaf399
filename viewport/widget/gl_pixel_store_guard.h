#pragma once

#include <QOpenGLFunctions_3_2_Core>

namespace ruvo {

// Holds the texture upload state of the current context for one upload:
// saves the active unit, its 2D texture, the pixel-unpack buffer and the
// unpack parameters, sets tightly packed rows from client memory, and puts
// everything back when it goes, also when an exception passes.
class GlPixelStoreGuard {
public:
    explicit GlPixelStoreGuard(QOpenGLFunctions_3_2_Core& gl);
    ~GlPixelStoreGuard();
    GlPixelStoreGuard(const GlPixelStoreGuard&) = delete;
    GlPixelStoreGuard& operator=(const GlPixelStoreGuard&) = delete;

private:
    QOpenGLFunctions_3_2_Core& gl;
    GLint activeUnit = GL_TEXTURE0;
    GLint texture = 0;
    GLint unpackBuffer = 0;
    GLint alignment = 4;
    GLint rowLength = 0;
    GLint skipRows = 0;
    GLint skipPixels = 0;
    GLint swapBytes = 0;
};

} // namespace ruvo

#pragma once

#include <QByteArray>
#include <QHash>
#include <QOpenGLShaderProgram>
#include <QString>
#include <qopengl.h>

namespace ruvo {

// The texture of one underlay and the PNG bytes it was last uploaded from.
struct PdfTexture {
    GLuint texture = 0;
    QByteArray png;
};

// The project's PDF underlays as drawn: their program and a texture per
// underlay id, current while its bytes equal the underlay's PNG.
struct ViewportUnderlayState {
    QOpenGLShaderProgram pdfProgram;
    QHash<QString, PdfTexture> pdfTextures;
};

} // namespace ruvo

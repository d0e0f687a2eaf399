/*
 * Saves the OpenGL state a texture upload depends on, sets known values for the upload, and
 * restores the saved ones on destruction. The same context must be current at both ends, as the
 * values belong to it.
 */
#include "viewport/widget/gl_pixel_store_guard.h"

namespace ruvo {

GlPixelStoreGuard::GlPixelStoreGuard(QOpenGLFunctions_3_2_Core& gl) : gl(gl)
{
    gl.glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    gl.glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
    gl.glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    gl.glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    gl.glGetIntegerv(GL_UNPACK_SKIP_ROWS, &skipRows);
    gl.glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &skipPixels);
    gl.glGetIntegerv(GL_UNPACK_SWAP_BYTES, &swapBytes);
    // While an unpack buffer is bound, OpenGL reads an upload's data pointer as an offset into
    // that buffer, so it must be unbound for client memory.
    gl.glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    gl.glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    gl.glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
}

GlPixelStoreGuard::~GlPixelStoreGuard()
{
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    gl.glPixelStorei(GL_UNPACK_SKIP_ROWS, skipRows);
    gl.glPixelStorei(GL_UNPACK_SKIP_PIXELS, skipPixels);
    gl.glPixelStorei(GL_UNPACK_SWAP_BYTES, swapBytes);
    gl.glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer));
    // The unit comes before the texture: the saved binding was read from this unit, and binding
    // first could put it on another.
    gl.glActiveTexture(static_cast<GLenum>(activeUnit));
    gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
}

} // namespace ruvo

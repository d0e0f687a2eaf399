/*
 * Creates and deletes the textures and framebuffer that hold the opaque scene. Allocation releases
 * whatever the buffer held, makes the textures through opticalTexture, then attaches them and
 * returns the framebuffer status. The 2D texture binding is put back afterwards, but the
 * framebuffer binding is not. Both calls need the owning GL context to be current.
 */
#include "viewport/presentation/optical_scene_buffer.h"

namespace ruvo {

namespace {

// Reserves level 0 without filling it and leaves the new texture bound, which the mipmap call
// after the colour texture relies on.
GLuint opticalTexture(QOpenGLFunctions_3_2_Core& gl, const QSize& size, GLenum internal, GLenum layout, GLenum type,
                      GLint minFilter)
{
    GLuint name = 0;
    gl.glGenTextures(1, &name);
    gl.glBindTexture(GL_TEXTURE_2D, name);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), size.width(), size.height(), 0, layout, type,
                    nullptr);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    // Magnification accepts no mipmap filter, so anything but GL_NEAREST becomes GL_LINEAR.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, minFilter == GL_NEAREST ? GL_NEAREST : GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return name;
}

void dropTexture(QOpenGLFunctions_3_2_Core& gl, GLuint& name)
{
    if (name != 0)
        gl.glDeleteTextures(1, &name);
    name = 0;
}

} // namespace

GLenum allocateOpticalSceneBuffer(QOpenGLFunctions_3_2_Core& gl, OpticalSceneBuffer& buffer, const QSize& size,
                                  bool guide)
{
    releaseOpticalSceneBuffer(gl, buffer);
    GLint bound = 0;
    gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    buffer.colour = opticalTexture(gl, size, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, GL_LINEAR_MIPMAP_LINEAR);
    // The colour's minifying filter reads mipmaps, and without the full chain the texture would be
    // incomplete.
    gl.glGenerateMipmap(GL_TEXTURE_2D);
    buffer.depth = opticalTexture(gl, size, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, GL_NEAREST);
    buffer.normal = opticalTexture(gl, size, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, GL_NEAREST);
    if (guide)
        buffer.world = opticalTexture(gl, size, GL_RGBA32F, GL_RGBA, GL_FLOAT, GL_NEAREST);
    gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    gl.glGenFramebuffers(1, &buffer.framebuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, buffer.framebuffer);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, buffer.colour, 0);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, buffer.normal, 0);
    if (guide)
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT2, GL_TEXTURE_2D, buffer.world, 0);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, buffer.depth, 0);
    const GLenum outputs[3] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2};
    // Without the guide only the first two outputs count, as nothing is attached to the third.
    gl.glDrawBuffers(guide ? 3 : 2, outputs);
    gl.glReadBuffer(GL_COLOR_ATTACHMENT0);
    // On an incomplete status the objects still exist and stay in the buffer until they are
    // released.
    return gl.glCheckFramebufferStatus(GL_FRAMEBUFFER);
}

void releaseOpticalSceneBuffer(QOpenGLFunctions_3_2_Core& gl, OpticalSceneBuffer& buffer)
{
    if (buffer.framebuffer != 0)
        gl.glDeleteFramebuffers(1, &buffer.framebuffer);
    buffer.framebuffer = 0;
    dropTexture(gl, buffer.colour);
    dropTexture(gl, buffer.depth);
    dropTexture(gl, buffer.normal);
    dropTexture(gl, buffer.world);
    buffer.size = QSize(-1, -1);
}

} // namespace ruvo

// The presentation program drawn on its own: one square facing the camera
// into a small target with the three outputs of the surface pass.
#include "widget_test_support.h"
#include "viewport/presentation/presentation_resources.h"

#include <QMatrix3x3>
#include <QOpenGLShaderProgram>
#include <QOpenGLFunctions_3_2_Core>
#include <QVector3D>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr int kSide = 8;

class PresentationProgramTest : public wt::ViewportTest {
protected:
    void SetUp() override
    {
        wt::ViewportTest::SetUp();
        viewport->makeCurrent();
        ASSERT_TRUE(gl.initializeOpenGLFunctions());
        QString error;
        ASSERT_TRUE(resources.ensureProgram(gl, false, false, error)) << error.toStdString();
        resources.bindTextures(gl);
        gl.glGenFramebuffers(1, &target);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, target);
        const GLenum formats[3] = {GL_RGBA16F, GL_RGBA16F, GL_RGBA32F};
        for (int i = 0; i < 3; ++i) {
            gl.glGenTextures(1, &outputs[i]);
            gl.glBindTexture(GL_TEXTURE_2D, outputs[i]);
            gl.glTexImage2D(GL_TEXTURE_2D, 0, formats[i], kSide, kSide, 0, GL_RGBA, GL_FLOAT, nullptr);
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, outputs[i], 0);
        }
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        const GLenum buffers[3] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2};
        gl.glDrawBuffers(3, buffers);
        ASSERT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        gl.glGenVertexArrays(1, &vertexArray);
        gl.glBindVertexArray(vertexArray);
        const float square[18] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, -1, 1, 0};
        gl.glGenBuffers(1, &buffer);
        gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
        gl.glBufferData(GL_ARRAY_BUFFER, sizeof(square), square, GL_STATIC_DRAW);
        gl.glEnableVertexAttribArray(0);
        gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        gl.glGenBuffers(1, &normalBuffer);
        gl.glBindVertexArray(0);
    }

    void TearDown() override
    {
        viewport->makeCurrent();
        gl.glBindFramebuffer(GL_FRAMEBUFFER, viewport->defaultFramebufferObject());
        gl.glDeleteFramebuffers(1, &target);
        gl.glDeleteTextures(3, outputs.data());
        gl.glDeleteBuffers(1, &buffer);
        gl.glDeleteBuffers(1, &normalBuffer);
        gl.glDeleteVertexArrays(1, &vertexArray);
        if (mirrorImage)
            gl.glDeleteTextures(1, &mirrorImage);
        resources.release(gl);
        wt::ViewportTest::TearDown();
    }

    // Draws the square in the plane z = 0 (world = clip space) with `normal` and the uniforms
    // `set` gives, unlit unless told; the middle texel of output `output`.
    std::array<float, 4> draw(const QVector3D& normal, const std::function<void(QOpenGLShaderProgram&)>& set,
                              int output)
    {
        QOpenGLShaderProgram& program = *resources.current;
        program.bind();
        program.setUniformValue("mvp", QMatrix4x4());
        program.setUniformValue("model", QMatrix4x4());
        program.setUniformValue("normalMatrix", QMatrix3x3());
        program.setUniformValue("textureMatrix", QMatrix4x4());
        program.setUniformValue("lightMatrix", QMatrix4x4());
        program.setUniformValue("sceneVP", QMatrix4x4());
        program.setUniformValue("sceneInverseVP", QMatrix4x4());
        program.setUniformValue("eye", QVector3D(0.0f, 0.0f, 3.0f));
        program.setUniformValue("lightDirection", QVector3D(0.0f, 0.0f, 1.0f));
        program.setUniformValue("sceneColor", 5);
        program.setUniformValue("sceneDepth", 6);
        program.setUniformValue("sceneNormal", 9);
        program.setUniformValue("outputSize", QVector2D(kSide, kSide));
        program.setUniformValue("sceneStep", 0.01f);
        program.setUniformValue("reflectionSteps", 8);
        program.setUniformValue("ior", 1.52f);
        program.setUniformValue("glassThickness", 6.0f);
        set(program);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, target);
        gl.glViewport(0, 0, kSide, kSide);
        gl.glDisable(GL_DEPTH_TEST);
        gl.glDisable(GL_BLEND);
        gl.glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        gl.glBindVertexArray(vertexArray);
        std::array<float, 18> normals{};
        for (std::size_t i = 0; i < normals.size(); i += 3) {
            normals[i] = normal.x();
            normals[i + 1] = normal.y();
            normals[i + 2] = normal.z();
        }
        gl.glBindBuffer(GL_ARRAY_BUFFER, normalBuffer);
        gl.glBufferData(GL_ARRAY_BUFFER, sizeof(normals), normals.data(), GL_STREAM_DRAW);
        gl.glEnableVertexAttribArray(1);
        gl.glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        gl.glDrawArrays(GL_TRIANGLES, 0, 6);
        gl.glBindVertexArray(0);
        program.release();
        std::array<float, 4> texel{-1.0f, -1.0f, -1.0f, -1.0f};
        gl.glReadBuffer(GL_COLOR_ATTACHMENT0 + output);
        gl.glReadPixels(kSide / 2, kSide / 2, 1, 1, GL_RGBA, GL_FLOAT, texel.data());
        return texel;
    }

    // One mirror image on unit 10, all red.
    void bindRedMirrorImage()
    {
        const std::array<float, 16> red{1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1};
        gl.glActiveTexture(GL_TEXTURE10);
        gl.glGenTextures(1, &mirrorImage);
        gl.glBindTexture(GL_TEXTURE_2D_ARRAY, mirrorImage);
        gl.glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA16F, 2, 2, 1, 0, GL_RGBA, GL_FLOAT, red.data());
        gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.glActiveTexture(GL_TEXTURE0);
    }

    QOpenGLFunctions_3_2_Core gl;
    ruvo::PresentationResources resources;
    GLuint target = 0;
    std::array<GLuint, 3> outputs{};
    GLuint vertexArray = 0;
    GLuint buffer = 0;
    GLuint normalBuffer = 0;
    GLuint mirrorImage = 0;
};

// The normal a guide code stands for, as the tracer's side reads it back.
QVector3D decodedNormal(float code)
{
    const int value = static_cast<int>(code) - 2;
    float x = float(value % 2048) * 2.0f / 2047.0f - 1.0f;
    float y = float(value / 2048) * 2.0f / 2047.0f - 1.0f;
    const float z = 1.0f - std::abs(x) - std::abs(y);
    if (z < 0.0f) {
        const float fx = (1.0f - std::abs(y)) * (x >= 0.0f ? 1.0f : -1.0f);
        const float fy = (1.0f - std::abs(x)) * (y >= 0.0f ? 1.0f : -1.0f);
        x = fx;
        y = fy;
    }
    return QVector3D(x, y, z).normalized();
}

// The guide pass writes where each surface point is and which way its face looks, in both
// hemispheres and on the fold between them.
TEST_F(PresentationProgramTest, TheGuidePassWritesThePointAndItsEncodedFaceNormal)
{
    const QVector3D normals[] = {{0.0f, 0.0f, 1.0f},   {0.48f, -0.6f, 0.64f}, {1.0f, 0.0f, 0.0f},
                                 {0.0f, -1.0f, 0.0f},  {-0.6f, 0.1f, -0.79f}, {0.3f, 0.55f, -0.78f},
                                 {0.02f, -0.03f, -1.0f}};
    // World = clip space: the middle texel's centre.
    const float middle = (float(kSide / 2) + 0.5f) / float(kSide) * 2.0f - 1.0f;
    for (QVector3D normal : normals) {
        normal.normalize();
        const std::array<float, 4> guide
            = draw(normal, [](QOpenGLShaderProgram& program) { program.setUniformValue("dxrGuidePass", 1); }, 2);
        EXPECT_NEAR(guide[0], middle, 1e-4f);
        EXPECT_NEAR(guide[1], middle, 1e-4f);
        EXPECT_NEAR(guide[2], 0.0f, 1e-4f);
        ASSERT_GE(guide[3], 2.0f) << normal.x() << " " << normal.y() << " " << normal.z();
        EXPECT_EQ(guide[3], std::floor(guide[3]));
        EXPECT_GT(QVector3D::dotProduct(decodedNormal(guide[3]), normal), 0.9995f)
            << normal.x() << " " << normal.y() << " " << normal.z() << " code " << guide[3];
    }
}

// The guide code of a unit normal, as the guide pass writes it.
float encodedNormal(const QVector3D& n)
{
    float x = n.x() / (std::abs(n.x()) + std::abs(n.y()) + std::abs(n.z()));
    float y = n.y() / (std::abs(n.x()) + std::abs(n.y()) + std::abs(n.z()));
    if (n.z() < 0.0f) {
        const float fx = (1.0f - std::abs(y)) * (x >= 0.0f ? 1.0f : -1.0f);
        const float fy = (1.0f - std::abs(x)) * (y >= 0.0f ? 1.0f : -1.0f);
        x = fx;
        y = fy;
    }
    const float qx = std::floor((x * 0.5f + 0.5f) * 2047.0f + 0.5f);
    const float qy = std::floor((y * 0.5f + 0.5f) * 2047.0f + 0.5f);
    return 2.0f + qx + qy * 2048.0f;
}

// The cosine between two view directions at which a traced reflection of roughness 0.55 or
// more keeps `history` of its weight: smoothstep(0.972, 0.993, cosine) = history.
float cosineKeeping(float history)
{
    float lo = 0.0f;
    float hi = 1.0f;
    for (int i = 0; i < 60; ++i) {
        const float t = 0.5f * (lo + hi);
        (t * t * (3.0f - 2.0f * t) < history ? lo : hi) = t;
    }
    return 0.972f + 0.021f * 0.5f * (lo + hi);
}

// A texture of `width` x `height` RGBA float texels, all `texel`, read texel by texel.
GLuint uniformTexture(QOpenGLFunctions_3_2_Core& gl, int width, int height, const std::array<float, 4>& texel)
{
    std::vector<float> texels;
    for (int i = 0; i < width * height; ++i)
        texels.insert(texels.end(), texel.begin(), texel.end());
    GLuint name = 0;
    gl.glGenTextures(1, &name);
    gl.glBindTexture(GL_TEXTURE_2D, name);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, texels.data());
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

// A rough mirror in the plane z = 0 seen along -z in a parallel view, with a bright green
// traced reflection on a 2 x 2 ray grid: the mirror takes it as its reflection, weighted by its
// confidence, only above 0.8 and only where the traced receiver is this surface. Below that the
// reflection still tints the environment the mirror shows, by the same confidence (at this
// roughness the traced reflection keeps its full weight there).
TEST_F(PresentationProgramTest, AMirrorTakesTheTracedReflectionOnlyWhenItsConfidenceExceedsFourFifths)
{
    constexpr float kRoughness = 0.6f;
    const std::array<float, 4> green{0.0f, 4.0f, 0.0f, 1.0f};
    const QVector3D up(0.0f, 0.0f, 1.0f);
    const float tilted = std::sin(20.0f * 3.14159265f / 180.0f);
    const QVector3D aside(0.0f, tilted, std::sqrt(1.0f - tilted * tilted));
    struct Case {
        const char* what;
        bool rayTracedProgram;
        bool composite;
        bool sourceGuide; // the guide of an earlier frame beside the normals, else this frame's
        float history;    // how much of the traced view direction still holds
        QVector3D receiverNormal;
        float storedRoughness; // negative on mirrors
        float depth;           // this frame's optical depth under the guide texel
        float environment;     // expected share of the traced colour in the environment
        float weight;          // expected share of the traced colour in the reflection
    };
    const Case cases[] = {
        {"without a composite", true, false, true, 1.0f, up, -kRoughness, 0.5f, 0.0f, 0.0f},
        {"unchanged view", true, true, true, 1.0f, up, -kRoughness, 0.5f, 1.0f, 1.0f},
        {"confidence 0.9", true, true, true, 0.9f, up, -kRoughness, 0.5f, 0.9f, 0.9f},
        {"confidence 0.7", true, true, true, 0.7f, up, -kRoughness, 0.5f, 0.7f, 0.0f},
        {"traced for a face turned 20 degrees", true, true, true, 1.0f, aside, -kRoughness, 0.5f, 0.0f, 0.0f},
        {"traced on a surface that is no mirror", true, true, true, 1.0f, up, kRoughness, 0.5f, 0.0f, 0.0f},
        {"this frame's guide", true, true, false, 1.0f, up, -kRoughness, 0.5f, 1.0f, 1.0f},
        {"this frame's guide over the sky", true, true, false, 1.0f, up, -kRoughness, 1.0f, 0.0f, 0.0f},
        {"the raster-only program", false, true, true, 1.0f, up, -kRoughness, 0.5f, 0.0f, 0.0f},
    };
    std::array<float, 4> plain{};
    for (const Case& c : cases) {
        QString error;
        ASSERT_TRUE(resources.ensureProgram(gl, false, c.rayTracedProgram, error)) << error.toStdString();
        const std::array<float, 4> receiver{0.0f, 0.0f, 0.0f, encodedNormal(c.receiverNormal)};
        const std::array<float, 4> surface{0.5f, 0.5f, 1.0f, c.storedRoughness};
        std::vector<GLuint> textures;
        const auto bind = [&](GLenum unit, GLuint name) {
            textures.push_back(name);
            gl.glActiveTexture(unit);
            gl.glBindTexture(GL_TEXTURE_2D, name);
            gl.glActiveTexture(GL_TEXTURE0);
        };
        bind(GL_TEXTURE12, uniformTexture(gl, 2, 2, green));
        if (c.sourceGuide) {
            // The receivers on the left half, their normals and roughness on the right.
            std::vector<float> guide;
            for (int row = 0; row < 2; ++row)
                for (const auto& texel : {receiver, receiver, surface, surface})
                    guide.insert(guide.end(), texel.begin(), texel.end());
            const GLuint name = uniformTexture(gl, 4, 2, {});
            gl.glBindTexture(GL_TEXTURE_2D, name);
            gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 2, GL_RGBA, GL_FLOAT, guide.data());
            gl.glBindTexture(GL_TEXTURE_2D, 0);
            bind(GL_TEXTURE13, name);
        } else {
            bind(GL_TEXTURE13, uniformTexture(gl, kSide, kSide, receiver));
            bind(GL_TEXTURE6, uniformTexture(gl, kSide, kSide, {c.depth, 0.0f, 0.0f, 1.0f}));
            bind(GL_TEXTURE9, uniformTexture(gl, kSide, kSide, surface));
        }
        const float cosine = c.history < 1.0f ? cosineKeeping(c.history) : 1.0f;
        const std::array<float, 4> shaded = draw(
            up,
            [&](QOpenGLShaderProgram& program) {
                program.setUniformValue("hasMaterial", 1);
                program.setUniformValue("mirrorSurface", 1);
                program.setUniformValue("materialTint", QVector3D(1.0f, 1.0f, 1.0f));
                program.setUniformValue("roughness", kRoughness);
                program.setUniformValue("ambient", 1.0f);
                program.setUniformValue("opticalScene", 1);
                program.setUniformValue("parallelView", up);
                program.setUniformValue("dxrComposite", c.composite ? 1 : 0);
                program.setUniformValue("dxrSourceGuide", c.sourceGuide ? 1 : 0);
                program.setUniformValue("dxrSourceVP", QMatrix4x4());
                program.setUniformValue("dxrSourceParallel",
                                        QVector3D(0.0f, std::sqrt(1.0f - cosine * cosine), cosine));
            },
            0);
        for (GLuint name : textures)
            gl.glDeleteTextures(1, &name);
        resources.bindTextures(gl);
        if (c.weight == 0.0f && c.history == 1.0f && !c.composite)
            plain = shaded;
        for (int k = 0; k < 3; ++k) {
            const float environment = plain[k] + (green[k] - plain[k]) * c.environment;
            EXPECT_NEAR(shaded[k], environment + (green[k] - environment) * c.weight, 0.02f)
                << c.what << " channel " << k;
        }
    }
    EXPECT_GT(plain[2], 0.1f) << "the environment shows on the mirror without a traced reflection";
}

// The linear value of one sRGB channel.
float linearChannel(float c)
{
    return c < 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// What a diffuse square in the plane z = 0 is given by the traced bounce and the probe grid.
struct BounceInputs {
    bool rayTracedProgram = true;
    bool composite = false;
    bool bounceReady = false;
    float bounceStrength = 0.7f;
    bool mirror = false;
    float transmission = 0.0f;
    bool probeReady = false;
    QVector3D probeOrigin{-0.5f, -0.5f, -0.5f};
};

// Colour, metallic and the other uniforms of the diffuse receiver the bounce cases share.
constexpr std::array<float, 3> kBounceColour{0.8f, 0.5f, 0.3f};
constexpr float kBounceMetallic = 0.25f;

// Sets the uniforms `in` names on a dimly lit diffuse receiver seen along -z.
void setBounceUniforms(QOpenGLShaderProgram& program, const BounceInputs& in)
{
    program.setUniformValue("color", QVector4D(kBounceColour[0], kBounceColour[1], kBounceColour[2], 1.0f));
    program.setUniformValue("metallic", kBounceMetallic);
    program.setUniformValue("roughness", 0.5f);
    program.setUniformValue("ambient", 0.4f);
    program.setUniformValue("bounceStrength", in.bounceStrength);
    program.setUniformValue("mirrorSurface", in.mirror ? 1 : 0);
    program.setUniformValue("transmission", in.transmission);
    program.setUniformValue("dxrComposite", in.composite ? 1 : 0);
    program.setUniformValue("dxrSourceGuide", 1);
    program.setUniformValue("dxrSourceVP", QMatrix4x4());
    program.setUniformValue("dxrBounceReady", in.bounceReady ? 1 : 0);
    program.setUniformValue("dxrProbeReady", in.probeReady ? 1 : 0);
    program.setUniformValue("dxrProbeGrid", QVector3D(2.0f, 2.0f, 2.0f));
    program.setUniformValue("dxrProbeOrigin", QVector4D(in.probeOrigin, 1.0f));
}

// The radiance a bounce light of `light` adds to the receiver: light x base x (1 - metallic) x strength.
std::array<float, 3> bounceAdded(const std::array<float, 3>& light, float strength)
{
    std::array<float, 3> added{};
    for (int k = 0; k < 3; ++k)
        added[k] = light[k] * linearChannel(kBounceColour[k]) * (1.0f - kBounceMetallic) * strength;
    return added;
}

// The composite textures of a square ray grid traced for a surface facing `receiverNormal` (a
// mirror when `storedRoughness` is negative), with one bounce texel each, row by row from the
// bottom (2 x 2 for four texels, 3 x 3 for nine); bound on units 12, 13 and 15. Returns the
// texture names.
std::vector<GLuint> bindTracedBounce(QOpenGLFunctions_3_2_Core& gl, const QVector3D& receiverNormal,
                                     float storedRoughness, const std::vector<std::array<float, 4>>& bounce)
{
    const int side = static_cast<int>(std::lround(std::sqrt(double(bounce.size()))));
    std::vector<GLuint> names;
    const auto bind = [&](GLenum unit, GLuint name) {
        names.push_back(name);
        gl.glActiveTexture(unit);
        gl.glBindTexture(GL_TEXTURE_2D, name);
        gl.glActiveTexture(GL_TEXTURE0);
    };
    bind(GL_TEXTURE12, uniformTexture(gl, side, side, {-1.0f, -1.0f, -1.0f, 1.0f}));
    const std::array<float, 4> receiver{0.0f, 0.0f, 0.0f, encodedNormal(receiverNormal)};
    const std::array<float, 4> surface{0.5f, 0.5f, 1.0f, storedRoughness};
    std::vector<float> guide;
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < 2 * side; ++column) {
            const auto& texel = column < side ? receiver : surface;
            guide.insert(guide.end(), texel.begin(), texel.end());
        }
    const GLuint world = uniformTexture(gl, 2 * side, side, {});
    gl.glBindTexture(GL_TEXTURE_2D, world);
    gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 2 * side, side, GL_RGBA, GL_FLOAT, guide.data());
    bind(GL_TEXTURE13, world);
    std::vector<float> texels;
    for (const auto& texel : bounce)
        texels.insert(texels.end(), texel.begin(), texel.end());
    const GLuint light = uniformTexture(gl, side, side, {});
    gl.glBindTexture(GL_TEXTURE_2D, light);
    gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, side, side, GL_RGBA, GL_FLOAT, texels.data());
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    bind(GL_TEXTURE15, light);
    return names;
}

// A diffuse square lit by the traced bounce of a small ray grid traced for it: a valid sample
// replaces the incoming light, adding bounce x base x (1 - metallic) x bounceStrength to what the
// square shows without it; invalid samples, mirrors, glass and the raster-only program add nothing.
// Where the texels around the point differ, their light is averaged with weights that fall off
// as exp(-0.65 x squared texel distance).
TEST_F(PresentationProgramTest, AValidTracedBounceReplacesTheIncomingLightOfADiffuseReceiver)
{
    const std::array<float, 3> light{2.0f, 1.0f, 0.5f};
    const std::array<float, 4> valid{light[0], light[1], light[2], 0.5f};
    const std::array<float, 4> invalid{light[0], light[1], light[2], 0.45f};
    const std::array<float, 4> invalidDark{0.0f, 0.0f, 0.0f, 0.2f};
    const QVector3D up(0.0f, 0.0f, 1.0f);
    const float tilted = std::sin(20.0f * 3.14159265f / 180.0f);
    const QVector3D aside(0.0f, tilted, std::sqrt(1.0f - tilted * tilted));
    // A 3 x 3 grid whose left column holds red light, its bottom row green, every texel some blue;
    // the middle pixel lies at (1.6875, 1.6875) texels, up and right of the middle texel's centre.
    std::vector<std::array<float, 4>> graded;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            graded.push_back({column == 0 ? 3.0f : 0.0f, row == 0 ? 3.0f : 0.0f, 0.5f, 1.0f});
    std::array<float, 3> gradedLight{};
    {
        const float at = (kSide / 2 + 0.5f) / kSide * 3.0f;
        float total = 0.0f;
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column) {
                const float dx = column + 0.5f - at;
                const float dy = row + 0.5f - at;
                const float w = std::exp(-0.65f * (dx * dx + dy * dy));
                for (int k = 0; k < 3; ++k)
                    gradedLight[k] += w * graded[std::size_t(row * 3 + column)][std::size_t(k)];
                total += w;
            }
        for (float& channel : gradedLight)
            channel /= total;
    }
    struct Case {
        const char* what;
        BounceInputs in;
        QVector3D receiverNormal;
        float storedRoughness;
        std::vector<std::array<float, 4>> bounce;
        bool brightened;
        std::array<float, 3> light;
    };
    const auto traced = [](float strength, bool mirror, float transmission, bool rayTracedProgram = true) {
        BounceInputs in;
        in.rayTracedProgram = rayTracedProgram;
        in.composite = true;
        in.bounceReady = true;
        in.bounceStrength = strength;
        in.mirror = mirror;
        in.transmission = transmission;
        return in;
    };
    BounceInputs withoutComposite = traced(0.7f, false, 0.0f);
    withoutComposite.composite = false;
    BounceInputs withoutBounceTexture = traced(0.7f, false, 0.0f);
    withoutBounceTexture.bounceReady = false;
    const Case cases[] = {
        {"a valid sample", traced(0.7f, false, 0.0f), up, 0.5f, {valid, valid, valid, valid}, true, light},
        {"half strength", traced(0.35f, false, 0.0f), up, 0.5f, {valid, valid, valid, valid}, true, light},
        {"the valid ones of mixed samples", traced(0.7f, false, 0.0f), up, 0.5f,
         {valid, invalidDark, valid, invalidDark}, true, light},
        {"neighbours of different light", traced(0.7f, false, 0.0f), up, 0.5f, graded, true, gradedLight},
        {"an invalid sample", traced(0.7f, false, 0.0f), up, 0.5f, {invalid, invalid, invalid, invalid}, false,
         light},
        {"bounce strength 0", traced(0.0f, false, 0.0f), up, 0.5f, {valid, valid, valid, valid}, false, light},
        {"a mirror", traced(0.7f, true, 0.0f), up, -0.5f, {valid, valid, valid, valid}, false, light},
        {"a transmitting surface", traced(0.7f, false, 0.4f), up, 0.5f, {valid, valid, valid, valid}, false,
         light},
        {"traced for a face turned 20 degrees", traced(0.7f, false, 0.0f), aside, 0.5f,
         {valid, valid, valid, valid}, false, light},
        {"without a composite", withoutComposite, up, 0.5f, {valid, valid, valid, valid}, false, light},
        {"without a bounce texture", withoutBounceTexture, up, 0.5f, {valid, valid, valid, valid}, false, light},
        {"the raster-only program", traced(0.7f, false, 0.0f, false), up, 0.5f, {valid, valid, valid, valid},
         false, light},
    };
    for (const Case& c : cases) {
        QString error;
        ASSERT_TRUE(resources.ensureProgram(gl, false, c.in.rayTracedProgram, error)) << error.toStdString();
        const std::vector<GLuint> textures = bindTracedBounce(gl, c.receiverNormal, c.storedRoughness, c.bounce);
        BounceInputs none = c.in;
        none.bounceReady = false;
        const std::array<float, 4> plain
            = draw(up, [&](QOpenGLShaderProgram& program) { setBounceUniforms(program, none); }, 0);
        const std::array<float, 4> shaded
            = draw(up, [&](QOpenGLShaderProgram& program) { setBounceUniforms(program, c.in); }, 0);
        for (GLuint name : textures)
            gl.glDeleteTextures(1, &name);
        resources.bindTextures(gl);
        const std::array<float, 3> added = bounceAdded(c.light, c.in.bounceStrength);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(shaded[k] - plain[k], c.brightened ? added[k] : 0.0f, 0.01f) << c.what << " channel " << k;
        EXPECT_GT(plain[0], 0.05f) << c.what << ": the receiver shows without the bounce";
    }
}

// A square 2 m wide under a bright red ceiling 100 mm above it in the optical buffer gathers red light
// from its neighbourhood; a valid traced bounce takes the place of that light instead of adding
// to it, so the square then shows what it shows with the traced bounce alone.
TEST_F(PresentationProgramTest, AValidTracedBounceTakesThePlaceOfTheNeighbourhoodsLight)
{
    QString error;
    ASSERT_TRUE(resources.ensureProgram(gl, false, true, error)) << error.toStdString();
    const QVector3D up(0.0f, 0.0f, 1.0f);
    const std::array<float, 4> green{0.0f, 1.5f, 0.0f, 1.0f};
    std::vector<GLuint> textures = bindTracedBounce(gl, up, 0.5f, {green, green, green, green});
    const auto bind = [&](GLenum unit, GLuint name) {
        textures.push_back(name);
        gl.glActiveTexture(unit);
        gl.glBindTexture(GL_TEXTURE_2D, name);
        gl.glActiveTexture(GL_TEXTURE0);
    };
    // Depth 0.55 is z = 100 mm through the buffer's inverse projection; the ceiling faces down.
    bind(GL_TEXTURE5, uniformTexture(gl, kSide, kSide, {4.0f, 0.0f, 0.0f, 1.0f}));
    bind(GL_TEXTURE6, uniformTexture(gl, kSide, kSide, {0.55f, 0.0f, 0.0f, 1.0f}));
    bind(GL_TEXTURE9, uniformTexture(gl, kSide, kSide, {0.5f, 0.5f, 0.0f, 0.5f}));
    QMatrix4x4 toMillimetres;
    toMillimetres.scale(1000.0f);
    const auto shade = [&](bool neighbourhood, bool traced) {
        BounceInputs in;
        in.composite = true;
        in.bounceReady = traced;
        return draw(
            up,
            [&](QOpenGLShaderProgram& program) {
                setBounceUniforms(program, in);
                program.setUniformValue("model", toMillimetres);
                program.setUniformValue("sceneVP", toMillimetres.inverted());
                program.setUniformValue("sceneInverseVP", toMillimetres);
                program.setUniformValue("dxrSourceVP", toMillimetres.inverted());
                program.setUniformValue("eye", QVector3D(0.0f, 0.0f, 3000.0f));
                program.setUniformValue("sceneEffects", neighbourhood ? 1 : 0);
                program.setUniformValue("photographicSamples", 16);
                program.setUniformValue("contactRadius", 25.0f);
                program.setUniformValue("bounceRadius", 200.0f);
            },
            0);
    };
    const std::array<float, 4> alone = shade(false, false);
    const std::array<float, 4> gathered = shade(true, false);
    const std::array<float, 4> tracedAlone = shade(false, true);
    const std::array<float, 4> replaced = shade(true, true);
    for (GLuint name : textures)
        gl.glDeleteTextures(1, &name);
    resources.bindTextures(gl);
    ASSERT_GT(gathered[0], alone[0] + 0.05f) << "the neighbourhood's red light reaches the square";
    EXPECT_GT(tracedAlone[1], alone[1] + 0.1f);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(replaced[k], tracedAlone[k], 0.01f) << "channel " << k;
}

// The probe program with a 2 x 2 x 2 grid of unit spacing around a diffuse square at z = 0: the
// probes below it are behind the surface, the two columns above it hold known light facing +z,
// every other direction a light no case may pick. Where no traced bounce exists the probes' light,
// weighted trilinearly over the probes that may see the point, replaces the incoming light.
TEST_F(PresentationProgramTest, TheProbeGridLightsADiffuseReceiverWithoutATracedBounce)
{
    GLint units = 0;
    gl.glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    ASSERT_GT(units, 16) << "the probe program needs a seventeenth texture unit";
    const std::array<float, 3> column[2] = {{0.2f, 0.4f, 0.1f}, {1.0f, 0.4f, 0.1f}}; // by probe x
    const std::array<float, 3> behind{0.0f, 0.0f, 4.0f};
    const std::array<float, 3> elsewhere{3.0f, 3.0f, 3.0f};
    const std::array<float, 3> tracedLight{0.3f, 1.5f, 0.2f};
    // The middle texel's point is (0.125, 0.125, 0): 0.625 of the way from probe x 0 to x 1.
    std::array<float, 3> seen{};
    for (int k = 0; k < 3; ++k)
        seen[k] = 0.375f * column[0][k] + 0.625f * column[1][k];
    const std::array<float, 3> nothing{0.0f, 0.0f, 0.0f};
    const auto probes = [&](float freeDistance) {
        std::vector<float> texels(12 * 4 * 4, 0.0f);
        for (int z = 0; z < 2; ++z)
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x)
                    for (int d = 0; d < 6; ++d) {
                        const std::array<float, 3>& light = z == 0 ? behind : d == 4 ? column[x] : elsewhere;
                        float* texel = texels.data() + 4 * ((y + 2 * z) * 12 + 6 * x + d);
                        std::copy(light.begin(), light.end(), texel);
                        texel[3] = freeDistance;
                    }
        GLuint name = uniformTexture(gl, 12, 4, {});
        gl.glBindTexture(GL_TEXTURE_2D, name);
        gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 12, 4, GL_RGBA, GL_FLOAT, texels.data());
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        return name;
    };
    const auto probed = [](bool mirror, float transmission) {
        BounceInputs in;
        in.probeReady = true;
        in.mirror = mirror;
        in.transmission = transmission;
        return in;
    };
    BounceInputs notReady = probed(false, 0.0f);
    notReady.probeReady = false;
    BounceInputs outside = probed(false, 0.0f);
    outside.probeOrigin = QVector3D(0.5f, -0.5f, -0.5f);
    BounceInputs afterTraced = probed(false, 0.0f);
    afterTraced.composite = true;
    afterTraced.bounceReady = true;
    // The midpoints between the point and the probes above it lie at window depth 0.65.
    struct Case {
        const char* what;
        BounceInputs in;
        float freeDistance;
        float opticalDepth;
        std::array<float, 3> light;
    };
    const Case cases[] = {
        {"probes of known light", probed(false, 0.0f), 100.0f, 1.0f, seen},
        {"midpoints in front of the optical depth by less than the margin", probed(false, 0.0f), 100.0f, 0.64999f,
         seen},
        {"midpoints hidden in the optical depth", probed(false, 0.0f), 100.0f, 0.6499f, nothing},
        {"free distances shorter than the way to the point", probed(false, 0.0f), 0.5f, 1.0f, nothing},
        {"probes not ready", notReady, 100.0f, 1.0f, nothing},
        {"a point outside the grid", outside, 100.0f, 1.0f, nothing},
        {"a mirror", probed(true, 0.0f), 100.0f, 1.0f, nothing},
        {"a transmitting surface", probed(false, 0.4f), 100.0f, 1.0f, nothing},
        {"a traced bounce first", afterTraced, 100.0f, 1.0f, tracedLight},
    };
    const QVector3D up(0.0f, 0.0f, 1.0f);
    const std::array<float, 4> valid{tracedLight[0], tracedLight[1], tracedLight[2], 1.0f};
    QString error;
    ASSERT_TRUE(resources.ensureProgram(gl, false, true, error)) << error.toStdString();
    for (const Case& c : cases) {
        std::vector<GLuint> textures = bindTracedBounce(gl, up, 0.5f, {valid, valid, valid, valid});
        const auto bind = [&](GLenum unit, GLuint name) {
            textures.push_back(name);
            gl.glActiveTexture(unit);
            gl.glBindTexture(GL_TEXTURE_2D, name);
            gl.glActiveTexture(GL_TEXTURE0);
        };
        bind(GL_TEXTURE16, probes(c.freeDistance));
        bind(GL_TEXTURE6, uniformTexture(gl, kSide, kSide, {c.opticalDepth, 0.0f, 0.0f, 1.0f}));
        BounceInputs none = c.in;
        none.probeReady = false;
        none.bounceReady = false;
        const std::array<float, 4> plain
            = draw(up, [&](QOpenGLShaderProgram& program) { setBounceUniforms(program, none); }, 0);
        const std::array<float, 4> shaded
            = draw(up, [&](QOpenGLShaderProgram& program) { setBounceUniforms(program, c.in); }, 0);
        for (GLuint name : textures)
            gl.glDeleteTextures(1, &name);
        resources.bindTextures(gl);
        const std::array<float, 3> added = bounceAdded(c.light, c.in.bounceStrength);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(shaded[k] - plain[k], added[k], 0.01f) << c.what << " channel " << k;
    }
}

// A mirror takes its planar image only in a frame whose optical scene is valid, or while the
// optical buffer's own mirror redraw runs; otherwise it is shaded as a plain surface.
TEST_F(PresentationProgramTest, AMirrorShowsItsPlanarImageOnlyWithTheOpticalScene)
{
    bindRedMirrorImage();
    struct Case {
        bool opticalScene;
        bool mirrorCapturePass;
        bool red;
    };
    for (const Case c : {Case{true, false, true}, Case{false, true, true}, Case{false, false, false}}) {
        const std::array<float, 4> shaded = draw(
            {0.0f, 0.0f, 1.0f},
            [&c](QOpenGLShaderProgram& program) {
                program.setUniformValue("hasMaterial", 1);
                program.setUniformValue("mirrorSurface", 1);
                program.setUniformValue("materialTint", QVector3D(1.0f, 1.0f, 1.0f));
                program.setUniformValue("roughness", 0.04f);
                program.setUniformValue("planarMirrorMap", 10);
                program.setUniformValue("planarMirrorCount", 1);
                program.setUniformValue("planarMirrorMatrix[0]", QMatrix4x4());
                program.setUniformValue("planarMirrorPlane[0]", QVector4D(0.0f, 0.0f, 1.0f, 0.0f));
                program.setUniformValue("opticalScene", c.opticalScene ? 1 : 0);
                program.setUniformValue("mirrorCapturePass", c.mirrorCapturePass ? 1 : 0);
            },
            0);
        if (c.red) {
            EXPECT_NEAR(shaded[0], 1.0f, 0.01f) << c.opticalScene << c.mirrorCapturePass;
            EXPECT_NEAR(shaded[1], 0.0f, 0.01f) << c.opticalScene << c.mirrorCapturePass;
        } else {
            EXPECT_LT(shaded[0], 0.2f) << c.opticalScene << c.mirrorCapturePass;
        }
    }
}

float smoothstep(float edge0, float edge1, float x)
{
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Which texels of a 4 x 4 ray grid were traced for this surface (the others hold no receiver).
// The middle pixel sits at 2.25 texels on both axes: all of them; the three partly beside it
// towards the origin; or only the one a full texel off, which counts but covers nothing.
enum class Matched { All, Partly, Beside };

// The receiver confidence the tracer's data earn: from how much of the tent around this pixel
// the matched texels cover.
float confidenceOf(Matched matched)
{
    const auto tent = [](int texel) { return std::max(0.0f, 1.0f - std::abs(float(texel) + 0.5f - 2.25f)); };
    float coverage = 0.0f;
    switch (matched) {
    case Matched::All:
        for (int y = 1; y <= 3; ++y)
            for (int x = 1; x <= 3; ++x)
                coverage += tent(x) * tent(y);
        break;
    case Matched::Partly:
        coverage = tent(1) * tent(1) + tent(1) * tent(2) + tent(2) * tent(1);
        break;
    case Matched::Beside:
        coverage = tent(3) * tent(3);
        break;
    }
    return smoothstep(0.02f, 0.55f, coverage);
}

// The plain (non-mirror, opaque) square of the program test lit by the sun, a lamp, the ambient
// light or its environment, with a ray-traced composite fed to units 12 to 14 as the
// presentation frame binds it: a 4 x 4 ray grid traced from this view, with its guide.
class TracedShadingTest : public PresentationProgramTest {
protected:
    struct Traced {
        bool rayTracedProgram = true;
        bool composite = true;
        std::array<float, 4> map{-1.0f, -1.0f, -1.0f, -1.0f};    // reflection rgb, sun visibility
        std::array<float, 4> indoor{-1.0f, -1.0f, -1.0f, -1.0f}; // lamps 0 to 2, occlusion
        Matched matched = Matched::All;
        float roughness = 0.5f; // of the surface, traced and shaded
    };

    // A texture of its own on `unit`, dropped after the next shade().
    void bindAt(GLenum unit, GLenum target, GLuint name)
    {
        owned.push_back(name);
        gl.glActiveTexture(unit);
        gl.glBindTexture(target, name);
        gl.glActiveTexture(GL_TEXTURE0);
    }

    // A one-layer depth array for the lamps' shadows: 1 lets everything through, 0 shadows all.
    GLuint lampShadowMap(float depth)
    {
        GLuint name = 0;
        gl.glGenTextures(1, &name);
        gl.glBindTexture(GL_TEXTURE_2D_ARRAY, name);
        gl.glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_R32F, 1, 1, 1, 0, GL_RED, GL_FLOAT, &depth);
        gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
        return name;
    }

    std::array<float, 4> shade(const Traced& t, const std::function<void(QOpenGLShaderProgram&)>& set)
    {
        QString error;
        if (!resources.ensureProgram(gl, false, t.rayTracedProgram, error)) {
            ADD_FAILURE() << error.toStdString();
            return {};
        }
        const QVector3D up(0.0f, 0.0f, 1.0f);
        const std::array<float, 4> receiver{0.0f, 0.0f, 0.0f, encodedNormal(up)};
        const std::array<float, 4> surface{0.5f, 0.5f, 1.0f, t.roughness};
        const std::array<float, 4> nobody{0.0f, 0.0f, 0.0f, 0.0f};
        const auto matched = [&](int x, int y) {
            switch (t.matched) {
            case Matched::All:
                return true;
            case Matched::Partly:
                return (x == 1 && y == 1) || (x == 1 && y == 2) || (x == 2 && y == 1);
            case Matched::Beside:
                return x == 3 && y == 3;
            }
            return false;
        };
        // Receivers on the left half of the guide, their normals and roughness on the right.
        std::vector<float> guide;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 8; ++x) {
                const std::array<float, 4>& texel = x < 4 ? (matched(x, y) ? receiver : nobody) : surface;
                guide.insert(guide.end(), texel.begin(), texel.end());
            }
        }
        const GLuint guideTexture = uniformTexture(gl, 8, 4, {});
        gl.glBindTexture(GL_TEXTURE_2D, guideTexture);
        gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 8, 4, GL_RGBA, GL_FLOAT, guide.data());
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        bindAt(GL_TEXTURE12, GL_TEXTURE_2D, uniformTexture(gl, 4, 4, t.map));
        bindAt(GL_TEXTURE13, GL_TEXTURE_2D, guideTexture);
        bindAt(GL_TEXTURE14, GL_TEXTURE_2D, uniformTexture(gl, 4, 4, t.indoor));
        const std::array<float, 4> shaded = draw(
            up,
            [&](QOpenGLShaderProgram& program) {
                program.setUniformValue("color", QVector4D(0.5f, 0.5f, 0.5f, 1.0f));
                program.setUniformValue("sunColor", QVector3D(1.0f, 1.0f, 1.0f));
                program.setUniformValue("roughness", t.roughness);
                program.setUniformValue("parallelView", up);
                program.setUniformValue("dxrComposite", t.composite ? 1 : 0);
                program.setUniformValue("dxrSourceGuide", 1);
                program.setUniformValue("dxrSourceVP", QMatrix4x4());
                program.setUniformValue("dxrSourceParallel", up);
                program.setUniformValue("dxrIndoorReady", 1);
                set(program);
            },
            0);
        for (GLuint name : owned)
            gl.glDeleteTextures(1, &name);
        owned.clear();
        resources.bindTextures(gl);
        return shaded;
    }

    std::vector<GLuint> owned;
};

// A traced sun visibility of 0 shadows the sunlit square by the shadow strength as far as the
// receiver confidence goes; the shadow map fills in the rest, and is not read at all once the
// traced value is fully trusted, nor needed beyond its volume.
TEST_F(TracedShadingTest, TheSunTermBlendsTheTracedVisibilityWithTheShadowMapByConfidence)
{
    constexpr float kStrength = 0.8f;
    const float partly = confidenceOf(Matched::Partly);
    ASSERT_GT(partly, 0.2f);
    ASSERT_LT(partly, 0.95f);
    ASSERT_EQ(confidenceOf(Matched::Beside), 0.0f);
    struct Case {
        const char* what;
        Traced traced;
        float mapDepth; // 1: nothing between the square and the sun, 0.2: a caster
        bool beyondMap;
        float visibility;
    };
    const float shadowed = 1.0f - kStrength;
    const std::array<float, 4> dark{-1.0f, -1.0f, -1.0f, 0.0f}; // no reflection, sun visibility 0
    const std::array<float, 4> sunny{-1.0f, -1.0f, -1.0f, 1.0f};
    const std::array<float, 4> none{-1.0f, -1.0f, -1.0f, -1.0f};
    const Case cases[] = {
        {"a traced shadow trusted fully", {true, true, dark, none, Matched::All}, 1.0f, false, shadowed},
        {"a traced shadow of confidence 0", {true, true, dark, none, Matched::Beside}, 1.0f, false, 1.0f},
        {"a traced shadow partly trusted", {true, true, dark, none, Matched::Partly}, 1.0f, false,
         1.0f + (shadowed - 1.0f) * partly},
        {"traced sunlight over a shadowing map", {true, true, sunny, none, Matched::All}, 0.2f, false, 1.0f},
        {"traced sunlight partly trusted over a shadowing map", {true, true, sunny, none, Matched::Partly}, 0.2f,
         false, shadowed + (1.0f - shadowed) * partly},
        {"the shadow map alone", {true, false, sunny, none, Matched::All}, 0.2f, false, shadowed},
        {"a traced shadow beyond the map", {true, true, dark, none, Matched::Partly}, 0.2f, true,
         1.0f + (shadowed - 1.0f) * partly},
        {"beyond the map without a traced value", {true, false, dark, none, Matched::All}, 0.2f, true, 1.0f},
        {"the raster-only program", {false, true, dark, none, Matched::All}, 1.0f, false, 1.0f},
    };
    const auto sunlit = [&](const Traced& traced, float mapDepth, bool beyondMap) {
        const GLuint map = uniformTexture(gl, 4, 4, {mapDepth, mapDepth, mapDepth, 1.0f});
        bindAt(GL_TEXTURE3, GL_TEXTURE_2D, map);
        return shade(traced, [&](QOpenGLShaderProgram& program) {
            program.setUniformValue("sunlight", 1.0f);
            program.setUniformValue("shadows", 1);
            program.setUniformValue("shadowMap", 3);
            program.setUniformValue("shadowStrength", kStrength);
            program.setUniformValue("shadowTexel", 0.25f);
            program.setUniformValue("shadowSoftness", 1.0f);
            program.setUniformValue("shadowWorldSpan", 1000.0f);
            program.setUniformValue("sunAngularRadius", 0.5f);
            QMatrix4x4 light;
            if (beyondMap)
                light.translate(5.0f, 0.0f, 0.0f);
            program.setUniformValue("lightMatrix", light);
        });
    };
    const std::array<float, 4> lit = sunlit({true, false}, 1.0f, false);
    ASSERT_GT(lit[0], 0.05f);
    for (const Case& c : cases) {
        const std::array<float, 4> shaded = sunlit(c.traced, c.mapDepth, c.beyondMap);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(shaded[k], lit[k] * c.visibility, 0.004f + 0.01f * lit[k]) << c.what << " channel " << k;
    }
}

// The first lamp's traced visibility (red channel of the indoor texture) darkens the square it
// lights by the receiver confidence, over the lamp's own shadow map, which it replaces once
// fully trusted.
TEST_F(TracedShadingTest, ALampTakesItsTracedVisibilityBlendedWithItsShadowMapByConfidence)
{
    const float partly = confidenceOf(Matched::Partly);
    // One spot lamp half a metre above the square, its shadow matrix the identity.
    const std::array<std::array<float, 4>, 9> record{{{0.0f, 0.0f, 500.0f, 5000.0f},
                                                      {1.0f, 1.0f, 1.0f, 1.0f},
                                                      {0.0f, 0.0f, -1.0f, -1.0f},
                                                      {50.0f, 0.0f, 0.0f, 0.0f},
                                                      {0.0f, 1.0f, 1.0f, 10000.0f},
                                                      {1.0f, 0.0f, 0.0f, 0.0f},
                                                      {0.0f, 1.0f, 0.0f, 0.0f},
                                                      {0.0f, 0.0f, 1.0f, 0.0f},
                                                      {0.0f, 0.0f, 0.0f, 1.0f}}};
    struct Case {
        const char* what;
        Traced traced;
        bool shadowMapDark;
        float visibility;
    };
    const Case cases[] = {
        {"a traced shadow trusted fully", {true, true, {-1, -1, -1, -1}, {0, -1, -1, -1}, Matched::All}, false, 0.0f},
        {"a traced shadow partly trusted", {true, true, {-1, -1, -1, -1}, {0, -1, -1, -1}, Matched::Partly}, false,
         1.0f - partly},
        {"a traced shadow of confidence 0", {true, true, {-1, -1, -1, -1}, {0, -1, -1, -1}, Matched::Beside}, false,
         1.0f},
        {"traced light over a dark shadow map", {true, true, {-1, -1, -1, -1}, {1, -1, -1, -1}, Matched::All}, true,
         1.0f},
        {"traced light partly trusted over a dark shadow map",
         {true, true, {-1, -1, -1, -1}, {1, -1, -1, -1}, Matched::Partly}, true, partly},
        {"only the other lamps and the occlusion traced",
         {true, true, {-1, -1, -1, -1}, {-1, 0, 0, 0}, Matched::All}, false, 1.0f},
        {"the shadow map alone", {true, false, {-1, -1, -1, -1}, {1, 1, 1, 1}, Matched::All}, true, 0.0f},
        {"the raster-only program", {false, true, {-1, -1, -1, -1}, {0, -1, -1, -1}, Matched::All}, false, 1.0f},
    };
    const auto lampLit = [&](const Traced& traced, bool dark) {
        const GLuint lights = uniformTexture(gl, 9, 1, {});
        gl.glBindTexture(GL_TEXTURE_2D, lights);
        gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 9, 1, GL_RGBA, GL_FLOAT, record.data());
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        bindAt(GL_TEXTURE17, GL_TEXTURE_2D, lights);
        bindAt(GL_TEXTURE7, GL_TEXTURE_2D_ARRAY, lampShadowMap(dark ? 0.0f : 1.0f));
        return shade(traced, [&](QOpenGLShaderProgram& program) {
            program.setUniformValue("localLightCount", 1);
            program.setUniformValue("lightCells", 0);
            program.setUniformValue("localShadows", 1);
            program.setUniformValue("localShadowTexel", 0.001f);
        });
    };
    const std::array<float, 4> lit = lampLit({true, false}, false);
    ASSERT_GT(lit[0], 0.05f);
    for (const Case& c : cases) {
        const std::array<float, 4> shaded = lampLit(c.traced, c.shadowMapDark);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(shaded[k], lit[k] * c.visibility, 0.004f + 0.01f * lit[k]) << c.what << " channel " << k;
    }
}

// With contact shadows on, a traced occlusion (alpha of the indoor texture) darkens the ambient
// light as the screen's own contact occlusion would, blended in by the receiver confidence;
// with them off it changes nothing.
TEST_F(TracedShadingTest, ATracedOcclusionDarkensTheAmbientLightOnlyWithContactShadows)
{
    constexpr float kStrength = 0.9f;
    constexpr float kRoughness = 0.5f;
    const float partly = confidenceOf(Matched::Partly);
    const auto occluded = [&](float traced) {
        return 1.0f - std::clamp((1.0f - traced) * 1.4f, 0.0f, 0.7f) * kStrength;
    };
    struct Case {
        const char* what;
        Traced traced;
        bool contactShadows;
        float ao;
    };
    const Case cases[] = {
        {"contact shadows off", {true, true, {-1, -1, -1, -1}, {-1, -1, -1, 0.6f}, Matched::All}, false, 1.0f},
        {"no composite", {true, false, {-1, -1, -1, -1}, {-1, -1, -1, 0.6f}, Matched::All}, true, 1.0f},
        {"a traced occlusion trusted fully", {true, true, {-1, -1, -1, -1}, {-1, -1, -1, 0.6f}, Matched::All}, true,
         occluded(0.6f)},
        {"a traced occlusion partly trusted", {true, true, {-1, -1, -1, -1}, {-1, -1, -1, 0.6f}, Matched::Partly},
         true, 1.0f + (occluded(0.6f) - 1.0f) * partly},
        {"a fully occluded point, clamped", {true, true, {-1, -1, -1, -1}, {-1, -1, -1, 0.0f}, Matched::All}, true,
         occluded(0.0f)},
        {"no traced occlusion", {true, true, {-1, -1, -1, -1}, {0, 0, 0, -1}, Matched::All}, true, 1.0f},
        {"the raster-only program", {false, true, {-1, -1, -1, -1}, {-1, -1, -1, 0.6f}, Matched::All}, true, 1.0f},
    };
    // Facing straight up and viewed from straight above: the sky's upper colour lights the
    // base, the environment's upper colour is reflected with F0 = 0.04, half occluded.
    const float base = std::pow((0.5f + 0.055f) / 1.055f, 2.4f);
    const std::array<float, 3> sky{0.88f, 0.92f, 1.0f};
    const std::array<float, 3> environment{0.45f, 0.50f, 0.60f};
    const float specular = 0.04f * (1.0f - 0.65f * kRoughness);
    for (const Case& c : cases) {
        Traced traced = c.traced;
        traced.roughness = kRoughness;
        const std::array<float, 4> shaded = shade(traced, [&](QOpenGLShaderProgram& program) {
            program.setUniformValue("ambient", 1.0f);
            program.setUniformValue("contactShadows", c.contactShadows ? 1 : 0);
            program.setUniformValue("contactStrength", kStrength);
        });
        for (int k = 0; k < 3; ++k) {
            const float expected = sky[k] * base * c.ao + environment[k] * specular * (c.ao + 1.0f) * 0.5f;
            EXPECT_NEAR(shaded[k], expected, 0.002f + 0.005f * expected) << c.what << " channel " << k;
        }
    }
}

// A black glossy square reflects only its environment (F0 0.04 seen head-on). A traced
// reflection trusted to 0.995 or more replaces what the screen rays find; a less trusted one
// leaves them running and mixes in by its confidence; rough surfaces fade the traced one out.
TEST_F(TracedShadingTest, ATrustedTracedReflectionReplacesTheScreenReflectionOnAGlossySurface)
{
    const float partly = confidenceOf(Matched::Partly);
    const std::array<float, 4> green{0.0f, 40.0f, 0.0f, 1.0f};
    const std::array<float, 3> environment{0.45f, 0.50f, 0.60f};
    constexpr float kCeiling = 400.0f;
    // The optical buffer holds a bright red ceiling 2.7 above the square, facing it; the scene
    // projection squeezes depth so that the screen ray reaches it within the buffer.
    QMatrix4x4 squeezed;
    squeezed.scale(1.0f, 1.0f, 0.1f);
    const float ceiling = 0.1f * 2.7f * 0.5f + 0.5f;
    const auto reflecting = [&](const Traced& traced, bool screenReflections) {
        bindAt(GL_TEXTURE5, GL_TEXTURE_2D, uniformTexture(gl, kSide, kSide, {kCeiling, 0.0f, 0.0f, 1.0f}));
        bindAt(GL_TEXTURE6, GL_TEXTURE_2D, uniformTexture(gl, kSide, kSide, {ceiling, 0.0f, 0.0f, 1.0f}));
        bindAt(GL_TEXTURE9, GL_TEXTURE_2D, uniformTexture(gl, kSide, kSide, {0.5f, 0.5f, 0.0f, 0.3f}));
        return shade(traced, [&](QOpenGLShaderProgram& program) {
            program.setUniformValue("color", QVector4D(0.0f, 0.0f, 0.0f, 1.0f));
            program.setUniformValue("ambient", 1.0f);
            program.setUniformValue("opticalScene", 1);
            program.setUniformValue("sceneEffects", 1);
            program.setUniformValue("screenReflections", screenReflections ? 1 : 0);
            program.setUniformValue("sceneVP", squeezed);
            program.setUniformValue("sceneInverseVP", squeezed.inverted());
            program.setUniformValue("sceneStep", 1.0f);
        });
    };
    const auto specular = [](float r) { return 0.04f * (1.0f - 0.65f * r); };
    const auto expectEnvironment = [&](const std::array<float, 4>& shaded, float r, float tracedShare,
                                       const char* what) {
        for (int k = 0; k < 3; ++k) {
            const float expected = (environment[k] + (green[k] - environment[k]) * tracedShare) * specular(r);
            EXPECT_NEAR(shaded[k], expected, 0.002f + 0.005f * expected) << what << " channel " << k;
        }
    };
    const Traced none{true, false};
    const Traced trusted{true, true, green, {-1, -1, -1, -1}, Matched::All, 0.3f};
    const Traced doubted{true, true, green, {-1, -1, -1, -1}, Matched::Partly, 0.3f};

    const std::array<float, 4> plain = reflecting({true, false, {}, {-1, -1, -1, -1}, Matched::All, 0.3f}, false);
    expectEnvironment(plain, 0.3f, 0.0f, "nothing traced, no screen rays");
    Traced noneGlossy = none;
    noneGlossy.roughness = 0.3f;
    const std::array<float, 4> screen = reflecting(noneGlossy, true);
    EXPECT_GT(screen[0], plain[0] + 0.05f) << "the screen ray finds the red ceiling";

    expectEnvironment(reflecting(trusted, true), 0.3f, 1.0f, "a trusted traced reflection over screen rays");
    expectEnvironment(reflecting(doubted, false), 0.3f, partly, "a doubted traced reflection, no screen rays");
    // Under a doubted one the screen rays still run: the environment takes the ceiling's red by
    // the share the screen hit had alone, then the traced green by its confidence.
    const std::array<float, 3> red{kCeiling, 0.0f, 0.0f};
    const float hitShare = (screen[0] / specular(0.3f) - environment[0]) / (red[0] - environment[0]);
    ASSERT_GT(hitShare, 0.01f);
    const std::array<float, 4> doubtedOverScreen = reflecting(doubted, true);
    for (int k = 0; k < 3; ++k) {
        const float hit = environment[k] + (red[k] - environment[k]) * hitShare;
        const float expected = (hit + (green[k] - hit) * partly) * specular(0.3f);
        EXPECT_NEAR(doubtedOverScreen[k], expected, 0.002f + 0.005f * expected)
            << "a doubted traced reflection over screen rays channel " << k;
    }

    // Rough enough for the traced reflection to fade, smooth enough for screen rays: a trusted
    // one still keeps them off.
    Traced fading = trusted;
    fading.roughness = 0.66f;
    expectEnvironment(reflecting(fading, true), 0.66f, 1.0f - smoothstep(0.62f, 0.8f, 0.66f),
                      "a trusted traced reflection fading over screen rays");

    Traced rough = trusted;
    rough.roughness = 0.7f;
    expectEnvironment(reflecting(rough, true), 0.7f, 1.0f - smoothstep(0.62f, 0.8f, 0.7f),
                      "a trusted traced reflection on a rougher surface");

    Traced raster = trusted;
    raster.rayTracedProgram = false;
    const std::array<float, 4> rasterOnly = reflecting(raster, true);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(rasterOnly[k], screen[k], 0.002f + 0.005f * screen[k]) << "the raster-only program channel " << k;
}

} // namespace

#pragma once

// A real viewport with input helpers for the edit-command tests.
#include "tests/viewport/widget/viewport_input_support.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>

namespace et {

using ruvo::Vec3;

// A small PNG of one colour, the image of a custom material texture.
inline QByteArray pngBytes(QColor colour)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The texture id of image bytes: their SHA-256 in lower-case hexadecimal.
inline QString textureId(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

class EditsTest : public wt::ViewportInput<> {
protected:
    ruvo::Entity worldPlaced(const ruvo::Entity& e) { return ruvo::worldPlacedEntity(objects(), e); }
    ruvo::Bounds bounds(const ruvo::Entity& e) { return ruvo::shapeBounds(ruvo::entityWorldShape(worldPlaced(e))); }
    const ruvo::Entity* named(const QString& name)
    {
        for (const ruvo::Entity& e : objects())
            if (e.name == name)
                return &e;
        return nullptr;
    }
    // Runs a step as the menus do; false and the message on a refusal.
    bool run(const std::function<void()>& step) { return viewport->runToolStep(step); }
    // The step was one undo step and undo returns the project before it.
    void expectOneUndoStep(const ruvo::ProjectData& before, std::size_t stepsBefore, const char* what)
    {
        EXPECT_EQ(document->undoIndex(), stepsBefore + 1) << what;
        document->undo();
        viewport->syncDocument();
        EXPECT_TRUE(document->data() == before) << what;
        document->redo();
        viewport->syncDocument();
    }
};

} // namespace et

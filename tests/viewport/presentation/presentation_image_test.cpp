/*
 * Writes presentation images to a temporary folder and reads them back, checking pixels, embedded
 * text and the files left behind. Failures must return false without creating the image.
 */
#include "viewport/presentation/presentation_image.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(PresentationImage, WritesThePngWholeWithItsText)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("view.png"));
    QImage image(32, 16, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    image.setText(QStringLiteral("RenderBackend"), QStringLiteral("OpenGL raster"));
    QString error;
    ASSERT_TRUE(ruvo::writePresentationPng(image, path, error)) << error.toStdString();
    QImageReader reader(path);
    EXPECT_EQ(reader.text(QStringLiteral("RenderBackend")), QStringLiteral("OpenGL raster"));
    EXPECT_EQ(reader.read().pixelColor(3, 3), QColor(10, 200, 30));
    // The full listing also shows that no temporary file stays beside the image.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("view.png")});
}

TEST(PresentationImage, AFailedWriteSaysWhyAndWritesNothing)
{
    QTemporaryDir folder;
    // The subfolder is never created, so the file cannot be opened for writing.
    const QString path = folder.filePath(QStringLiteral("missing/view.png"));
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    QString error;
    EXPECT_FALSE(ruvo::writePresentationPng(image, path, error));
    EXPECT_FALSE(error.isEmpty());
    // A null image is refused although its folder exists, so this failure comes from the image and
    // not the path.
    EXPECT_FALSE(ruvo::writePresentationPng(QImage(), folder.filePath(QStringLiteral("null.png")), error));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("null.png"))));
}

} // namespace

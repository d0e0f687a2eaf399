// The reference photo loader: local PNG, JPEG and WebP by content, upright
// by its orientation tag, and refusals before anything is decoded.
#include "photo_files.h"

#include "furniture/photo_form/reference_image.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

using namespace form_test;

std::string refusal(const QString& path)
{
    try {
        ruvo::loadReferenceImage(path);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return {};
}

TEST(ReferenceImage, FormatComesFromTheContentAndOtherFilesAreRefused)
{
    QTemporaryDir dir;
    const QImage photo = pattern(40, 20);
    ASSERT_TRUE(writeImage(dir.filePath("jpeg.png"), photo, "jpeg"));
    ASSERT_TRUE(writeImage(dir.filePath("plain.png"), photo, "png"));
    ASSERT_TRUE(writeImage(dir.filePath("photo.webp"), photo, "webp"));
    // The smallest GIF: one white pixel (Qt reads GIF but does not write it).
    ASSERT_TRUE(writeBytes(dir.filePath("gif.png"),
                           QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00,\x00\x00\x00"
                                      "\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
                                      35)));
    ASSERT_TRUE(writeBytes(dir.filePath("notes.png"), "not an image at all"));
    struct Case {
        QString path;
        std::string message; // empty: loads
    };
    const std::string local = "Choose a local PNG, JPEG or WebP image.";
    const std::string format = "Choose a PNG, JPEG or WebP image.";
    const std::vector<Case> cases{
        {dir.filePath("jpeg.png"), ""},
        {dir.filePath("plain.png"), ""},
        {dir.filePath("photo.webp"), ""},
        {dir.filePath("gif.png"), format},
        {dir.filePath("notes.png"), format},
        {QStringLiteral("plain.png"), local},
        {dir.path(), local},
        {dir.filePath("missing.png"), local},
        {QString(), local},
    };
    for (const Case& each : cases)
        EXPECT_EQ(refusal(each.path), each.message) << each.path.toStdString();
    EXPECT_EQ(ruvo::loadReferenceImage(dir.filePath("plain.png")), photo.convertToFormat(QImage::Format_RGB32));
}

TEST(ReferenceImage, AnOrientationTagIsAppliedOnLoading)
{
    QTemporaryDir dir;
    // Stored as is, tagged to be shown turned a quarter clockwise.
    ASSERT_TRUE(writeImage(dir.filePath("turned.jpg"), pattern(40, 20), "jpeg", QImageIOHandler::TransformationRotate90));
    const QImage upright = ruvo::loadReferenceImage(dir.filePath("turned.jpg"));
    ASSERT_EQ(upright.size(), QSize(20, 40));
    EXPECT_GT(qRed(upright.pixel(15, 5)), 150) << "the red quarter turned to the top right";
    EXPECT_LT(qGreen(upright.pixel(15, 5)), 100);
}

TEST(ReferenceImage, APhotoPastTheDecodingLimitIsRefusedFromItsHeader)
{
    QTemporaryDir dir;
    // 9000 × 8000 pixels need 288 MB decoded, beyond the reader's limit.
    ASSERT_TRUE(writeBytes(dir.filePath("huge.png"), pngHeaderOnly(9000, 8000)));
    ASSERT_LT(QImageReader::allocationLimit(), 288);
    EXPECT_EQ(refusal(dir.filePath("huge.png")),
              QStringLiteral("The photo is too large to open: 9000 × 8000 pixels need more than %1 MB. "
                             "Use a smaller copy of it.")
                  .arg(QImageReader::allocationLimit())
                  .toStdString());
    // Within the limit the reader gets to decode it; this one holds no pixels.
    ASSERT_TRUE(writeBytes(dir.filePath("within.png"), pngHeaderOnly(2000, 1000)));
    const std::string within = refusal(dir.filePath("within.png"));
    EXPECT_FALSE(within.empty());
    EXPECT_EQ(within.find("too large"), std::string::npos) << within;
}

TEST(ReferenceImage, TheDecodedFormatDecidesWhetherAPhotoFitsTheProgramsLimit)
{
    const ProgramDecodingLimit programLimit;
    const qint64 limit = 256ll * 1024 * 1024;
    QTemporaryDir dir;
    const struct {
        std::uint32_t w, h;
        quint8 bits, colourType;
        qint64 decodedBytes; // as the reader allocates them
    } cases[] = {
        {5800, 5800, 16, 2, 5800ll * 5800 * 8}, // 16-bit colour: 8 bytes a pixel
        {8192, 4096, 16, 2, 8192ll * 4096 * 8},
        {8192, 4097, 16, 2, 8192ll * 4097 * 8},
        {8192, 4097, 16, 6, 8192ll * 4097 * 8},
        {8192, 8192, 16, 0, 8192ll * 8192 * 4}, // grey, and 8-bit colour: counted at 4 bytes
        {8192, 8193, 16, 0, 8192ll * 8193 * 4},
        {8192, 8192, 8, 2, 8192ll * 8192 * 4},
        {8192, 8193, 8, 6, 8192ll * 8193 * 4},
        {8192, 8193, 8, 0, 8192ll * 8193 * 4},
    };
    for (const auto& c : cases) {
        const QString name = QStringLiteral("%1x%2-%3-%4.png").arg(c.w).arg(c.h).arg(c.bits).arg(c.colourType);
        ASSERT_TRUE(writeBytes(dir.filePath(name), pngHeaderOnly(c.w, c.h, c.bits, c.colourType)));
        const std::string message = refusal(dir.filePath(name));
        if (c.decodedBytes > limit)
            EXPECT_EQ(message, QStringLiteral("The photo is too large to open: %1 × %2 pixels need more than 256 MB. "
                                              "Use a smaller copy of it.")
                                   .arg(c.w)
                                   .arg(c.h)
                                   .toStdString())
                << name.toStdString();
        else // left to the reader, which finds no pixels in these files
            EXPECT_EQ(message.find("too large"), std::string::npos) << name.toStdString() << ": " << message;
    }
}

} // namespace

#pragma once

// Photo files for the loader and the window tests, written into a test's
// own folder.
#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QString>

#include <array>
#include <cstdint>

namespace form_test {

inline QImage pattern(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(200, 180, 140));
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w / 2; ++x)
            image.setPixel(x, y, qRgb(200, 30, 30)); // a red top-left quarter shows the orientation
    return image;
}

inline bool writeImage(const QString& path, const QImage& image, const char* format,
                       QImageIOHandler::Transformations transform = QImageIOHandler::TransformationNone)
{
    QImageWriter writer(path, format);
    writer.setTransformation(transform);
    return writer.write(image);
}

inline std::uint32_t crc32(const QByteArray& bytes)
{
    std::uint32_t crc = 0xffffffffu;
    for (char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG that declares `w` × `h` pixels of `bits` per channel in its header
// but holds only a token of image data: the size is what the loader must
// judge. Colour type 2 is RGB, 6 RGBA, 0 grey.
inline QByteArray pngHeaderOnly(std::uint32_t w, std::uint32_t h, quint8 bits = 8, quint8 colourType = 2)
{
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    const auto chunk = [&out](const char* type, const QByteArray& data) {
        QByteArray body(type, 4);
        body += data;
        QByteArray length;
        QDataStream(&length, QIODevice::WriteOnly) << static_cast<quint32>(data.size());
        QByteArray crc;
        QDataStream(&crc, QIODevice::WriteOnly) << static_cast<quint32>(crc32(body));
        out += length + body + crc;
    };
    QByteArray header;
    QDataStream stream(&header, QIODevice::WriteOnly);
    stream << static_cast<quint32>(w) << static_cast<quint32>(h) << bits << colourType << quint8(0) << quint8(0)
           << quint8(0);
    chunk("IHDR", header);
    chunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    chunk("IEND", {});
    return out;
}

// The program raises the image reader's limit to 256 MB at start; a test
// holding this runs under the same limit, the one before it coming back after.
struct ProgramDecodingLimit {
    int before = QImageReader::allocationLimit();
    ProgramDecodingLimit() { QImageReader::setAllocationLimit(256); }
    ~ProgramDecodingLimit() { QImageReader::setAllocationLimit(before); }
    ProgramDecodingLimit(const ProgramDecodingLimit&) = delete;
    ProgramDecodingLimit& operator=(const ProgramDecodingLimit&) = delete;
};

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace form_test

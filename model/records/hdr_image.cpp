/*
 * Decodes a Radiance RGBE panorama into a float grid and its diffuse lighting terms. A
 * bounds-checked reader goes through the bytes strictly in order: magic line, header lines up to a
 * blank one, the size line, then one scanline after another. Each scanline is expanded into a row
 * buffer and its pixels are summed into grid cells, with the fourth channel counting samples. A
 * second pass turns the sums into averages and adds each texel, weighted by its solid angle, to
 * the lighting terms. Input that breaks a rule ends in the same exception.
 */
#include "model/records/hdr_image.h"

#include <QList>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace ruvo {

namespace {

[[noreturn]] void refuse()
{
    throw std::runtime_error("Invalid or unsupported Radiance RGBE panorama");
}

// Reads one line of at most maxBytes bytes, newline included, the way a device would.
class ByteReader {
public:
    explicit ByteReader(const QByteArray& bytes)
        : data_(reinterpret_cast<const unsigned char*>(bytes.constData()))
        , size_(bytes.size())
    {
    }

    bool atEnd() const { return pos_ >= size_; }
    qsizetype pos() const { return pos_; }
    qsizetype remaining() const { return size_ - pos_; }

    // May return a piece without a newline when the limit or the end of the data comes first; the
    // next call then carries on from that point.
    QByteArray readLine(qsizetype maxBytes)
    {
        const qsizetype start = pos_;
        while (pos_ < size_ && pos_ - start < maxBytes) {
            if (data_[pos_++] == '\n')
                break;
        }
        return QByteArray(reinterpret_cast<const char*>(data_ + start), pos_ - start);
    }

    unsigned char byte()
    {
        if (pos_ >= size_)
            refuse();
        return data_[pos_++];
    }

    // Comparing with what remains, instead of adding count to the position, cannot overflow. The
    // pointer leads into the caller's bytes and lasts no longer than they do.
    const unsigned char* take(qsizetype count)
    {
        if (count > size_ - pos_)
            refuse();
        const unsigned char* p = data_ + pos_;
        pos_ += count;
        return p;
    }

private:
    const unsigned char* data_;
    qsizetype size_;
    qsizetype pos_ = 0;
};

// A count above 128 is a run: 131 means the next byte repeated 3 times. A count from 1 to 128 is
// followed by that many literal bytes. Zero is refused because it would add nothing to the row,
// and a packet may not spill over into the next plane.
void readRunLengthRow(ByteReader& in, int width, std::vector<unsigned char>& row)
{
    // Planes red, green, blue, exponent, each width bytes.
    for (int plane = 0; plane < 4; ++plane) {
        unsigned char* out = row.data() + std::size_t(plane) * std::size_t(width);
        int filled = 0;
        while (filled < width) {
            int count = in.byte();
            if (count > 128) {
                count -= 128;
                if (count > width - filled)
                    refuse();
                const unsigned char value = in.byte();
                std::fill(out + filled, out + filled + count, value);
            } else {
                if (count == 0 || count > width - filled)
                    refuse();
                const unsigned char* src = in.take(count);
                std::copy(src, src + count, out + filled);
            }
            filled += count;
        }
    }
}

} // namespace

HdrPanorama decodeRgbePanorama(const QByteArray& bytes)
{
    ByteReader in(bytes);

    const QByteArray magic = in.readLine(1024).trimmed();
    if (magic != "#?RADIANCE" && magic != "#?RGBE")
        refuse();

    bool formatNoted = false;
    for (;;) {
        if (in.atEnd())
            refuse();
        const QByteArray line = in.readLine(8192).trimmed();
        // Caps the header at 64 KiB, so a file without a blank line is not scanned to its end.
        if (in.pos() >= 65536)
            refuse();
        if (line.isEmpty())
            break;
        if (line == "FORMAT=32-bit_rle_rgbe")
            formatNoted = true;
    }

    // Whitespace is collapsed first, so a size line such as "-Y 512 +X 1024" gives exactly four
    // tokens.
    const QList<QByteArray> tokens = in.readLine(128).simplified().split(' ');
    if (tokens.size() != 4 || !formatNoted || tokens[0] != "-Y" || tokens[2] != "+X")
        refuse();
    bool heightOk = false;
    bool widthOk = false;
    const int height = tokens[1].toInt(&heightOk);
    const int width = tokens[3].toInt(&widthOk);
    if (!heightOk || !widthOk || width < 8 || width > 8192 || width % 2 != 0 || height != width / 2)
        refuse();

    // Every row takes at least its 4-byte start and, in each of its four planes,
    // one 2-byte packet per 128 pixels: bytes too few for the rows the line
    // names are refused before the grid is made for them.
    const qsizetype shortestRow = 4 + 4 * 2 * qsizetype((width + 127) / 128);
    // For a width of 1024 the shortest row is 4 + 8 * 8 = 68 bytes, so 512 rows need at least
    // 34,816 bytes.
    if (in.remaining() < qsizetype(height) * shortestRow)
        refuse();

    // Number of source pixels per cell side, rounded up. A width of 8192 gives block 4 and a 2048
    // by 1024 grid; a width of 3000 gives block 2 and 1500 by 750.
    const int block = (width + 2047) / 2048;
    const int rows = (height + block - 1) / block;
    const int columns = 2 * rows;

    HdrPanorama result;
    std::vector<float> texels(std::size_t(columns) * std::size_t(rows) * 4, 0.0f);
    // Four bytes per pixel fit either layout: four planes in a row, or interleaved pixels.
    std::vector<unsigned char> row(std::size_t(width) * 4);

    for (int i = 0; i < height; ++i) {
        if (in.remaining() < 4)
            refuse();
        const unsigned char* head = in.take(4);
        // A run-length row starts with 2, 2 and its width as two bytes, high byte first. The clear
        // top bit of the third byte is part of the mark; a width of 1024 reads 2, 2, 4, 0.
        const bool runLength = head[0] == 2 && head[1] == 2 && (head[2] & 0x80) == 0;
        // Pixel k lives at r[k], g[k], b[k], e[k] with a stride depending on the layout.
        const unsigned char* r;
        const unsigned char* g;
        const unsigned char* b;
        const unsigned char* e;
        std::size_t stride;
        if (runLength) {
            if (((int(head[2]) << 8) | int(head[3])) != width)
                refuse();
            readRunLengthRow(in, width, row);
            r = row.data();
            g = r + width;
            b = g + width;
            e = b + width;
            stride = 1;
        } else {
            // In a flat row the four bytes already taken are the first pixel, so they go back to
            // the front of the row.
            std::copy(head, head + 4, row.data());
            const unsigned char* rest = in.take(qsizetype(width) * 4 - 4);
            std::copy(rest, rest + std::size_t(width) * 4 - 4, row.data() + 4);
            for (int k = 0; k < width; ++k) {
                const unsigned char* p = row.data() + std::size_t(k) * 4;
                // A pixel of 1, 1, 1 marks a repeat in the older Radiance run-length scheme, which
                // is not decoded here.
                if (p[0] == 1 && p[1] == 1 && p[2] == 1)
                    refuse();
            }
            r = row.data();
            g = r + 1;
            b = r + 2;
            e = r + 3;
            stride = 4;
        }

        // Spreads source rows evenly over the grid: with 1500 rows onto 750, rows 0 and 1 go to
        // grid row 0 and row 1499 goes to 749. The 64-bit product leaves no room for overflow.
        const std::size_t gridRow = std::size_t((std::int64_t(rows) * i) / height);
        float* texelRow = texels.data() + gridRow * std::size_t(columns) * 4;
        for (int k = 0; k < width; ++k) {
            const std::size_t at = std::size_t(k) * stride;
            const int exponent = e[at];
            // The exponent is biased by 128, and another 8 turns the byte into a fraction of 256.
            // Exponent 129 with a byte of 128 gives 128 / 128 = 1.0; exponent 0 means black.
            const double scale = exponent == 0 ? 0.0 : std::ldexp(1.0, exponent - 136);
            const std::size_t column = std::size_t((std::int64_t(columns) * k) / width);
            float* texel = texelRow + column * 4;
            // The cap applies to each pixel before averaging, so no texel can end up above 60000.
            texel[0] += float(std::min(r[at] * scale, 60000.0));
            texel[1] += float(std::min(g[at] * scale, 60000.0));
            texel[2] += float(std::min(b[at] * scale, 60000.0));
            texel[3] += 1.0f;
        }
    }

    result.width = columns;
    result.height = rows;
    constexpr double pi = std::numbers::pi;
    for (int r = 0; r < rows; ++r) {
        const double theta = (r + 0.5) * pi / rows;
        const double sinTheta = std::sin(theta);
        const double z = std::cos(theta);
        // The area of a texel on the unit sphere: pi / rows high, 2 pi / columns wide, narrowing
        // with the sine toward the poles. Over the whole grid these add up to about 4 pi.
        const double solidAngle = 2.0 * pi * pi * sinTheta / (double(columns) * rows);
        for (int c = 0; c < columns; ++c) {
            // Longitude runs from -pi to pi, so the middle of the image faces +x, and the top row
            // faces +z.
            const double phi = ((c + 0.5) / columns - 0.5) * 2.0 * pi;
            const double x = sinTheta * std::cos(phi);
            const double y = sinTheta * std::sin(phi);
            // Spherical-harmonic values with the cosine-lobe factors 1, 2/3 and 1/4 of the three
            // bands already multiplied in. A uniform panorama of 1 gives a first term of 0.282095
            // * 4 pi, about 3.545, and the others near zero.
            const double basis[9] = {
                0.282095,
                0.488603 * y * 2.0 / 3.0,
                0.488603 * z * 2.0 / 3.0,
                0.488603 * x * 2.0 / 3.0,
                1.092548 * x * y / 4.0,
                1.092548 * y * z / 4.0,
                0.315392 * (3.0 * z * z - 1.0) / 4.0,
                1.092548 * x * z / 4.0,
                0.546274 * (x * x - y * y) / 4.0,
            };
            float* texel = texels.data() + (std::size_t(r) * columns + c) * 4;
            if (texel[3] > 0.0f) {
                texel[0] /= texel[3];
                texel[1] /= texel[3];
                texel[2] /= texel[3];
            }
            texel[3] = 1.0f;
            // Channels lie side by side within a term, so entries 3, 4 and 5 are the red, green
            // and blue of the second term.
            for (int term = 0; term < 9; ++term)
                for (int channel = 0; channel < 3; ++channel)
                    result.diffuseLighting[std::size_t(term) * 3 + channel] +=
                        float(double(texel[channel]) * basis[term] * solidAngle);
        }
    }
    result.texels = std::move(texels);
    return result;
}

} // namespace ruvo

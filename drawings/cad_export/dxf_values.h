#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <deque>
#include <optional>

namespace ruvo {

// Both DXF readers work on views into the file's bytes instead of one QString
// per line; these give the same values as trimming and converting the UTF-8
// text would.
class DxfValueStore {
public:
    // The line without surrounding white space (as QString::trimmed() counts it).
    QByteArrayView trimmed(QByteArrayView line);

private:
    std::deque<QByteArray> spilled_; // lines whose edges needed Unicode trimming
};

// The lines of DXF text as splitting it at every line feed gives them, less
// the trailing lines that are blank; read one after the other.
class DxfLines {
public:
    DxfLines(const QByteArray& bytes, DxfValueStore& store);
    qsizetype count() const { return count_; }
    QByteArrayView next();

private:
    const char* data_;
    qsizetype position_ = 0;
    qsizetype end_ = -1; // end of the last line kept; -1 when none is
    qsizetype count_ = 0;
};

// Optional sign and decimal digits, within 32 bits.
std::optional<std::int32_t> dxfInteger(QByteArrayView text);
// Hexadecimal digits (an optional 0x before them), within 64 bits.
std::optional<std::uint64_t> dxfHex(QByteArrayView text);
// A C-locale real; infinities and NaN are left to the caller.
std::optional<double> dxfReal(QByteArrayView text);

inline QString dxfText(QByteArrayView bytes)
{
    return QString::fromUtf8(bytes.data(), bytes.size());
}

} // namespace ruvo

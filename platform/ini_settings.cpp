/*
 * Turns a settings map into INI text and back, in the notation QSettings uses for its own INI
 * files. Writing groups keys into sections, gives a value its typed text first and escapes that
 * text second. Reading goes the other way round: it finds a logical line, undoes escapes and
 * quotes, and only then interprets a leading '@' as a type. Serialised values are walked by
 * VariantBytes before QDataStream may read them. The two directions share no changing state, only
 * the notation, so a change to one needs its counterpart in the other.
 */
#include "platform/ini_settings.h"

#include <QDataStream>
#include <QIODevice>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#include <utility>

namespace ruvo {
namespace {

constexpr char hexUpper[] = "0123456789ABCDEF";

int hexValue(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int octalValue(char c)
{
    return c >= '0' && c <= '7' ? c - '0' : -1;
}

// ---- writing ----

void appendKey(const QString& key, QByteArray& out)
{
    // Goes by UTF-16 unit: 'é' (U+00E9) becomes %E9 and '€' (U+20AC) becomes %U20AC, while a
    // character beyond U+FFFF gives two %U groups. A backslash in the key itself becomes %5C, so a
    // bare one stands for a slash.
    for (const QChar qc : key) {
        const char16_t c = qc.unicode();
        if (c == u'/') {
            out += '\\';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
                   || c == '.') {
            out += char(c);
        } else if (c <= 0xFF) {
            out += '%';
            out += hexUpper[c >> 4];
            out += hexUpper[c & 15];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hexUpper[(c >> shift) & 15];
        }
    }
}

// Gives a value its typed text, still unescaped. Numbers and booleans lose their type here: 42 is
// read back as the string "42", which QVariant converts when asked for a number.
QString variantText(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray:
        // Latin-1 maps each byte to the character of the same number, so toLatin1 gets the same
        // bytes back on reading.
        return QStringLiteral("@ByteArray(") + QString::fromLatin1(value.toByteArray()) + u')';
    case QMetaType::QKeySequence:
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Float:
    case QMetaType::Double: {
        QString text = value.toString();
        if (text.contains(QChar::Null))
            return QStringLiteral("@String(") + text + u')';
        // Marks a plain string that would look typed: "@home" is written as "@@home", and the
        // reader drops one '@'.
        if (text.startsWith(u'@'))
            text.prepend(u'@');
        return text;
    }
    case QMetaType::QRect: {
        const QRect r = value.toRect();
        return QString::asprintf("@Rect(%d %d %d %d)", r.x(), r.y(), r.width(), r.height());
    }
    case QMetaType::QSize: {
        const QSize s = value.toSize();
        return QString::asprintf("@Size(%d %d)", s.width(), s.height());
    }
    case QMetaType::QPoint: {
        const QPoint p = value.toPoint();
        return QString::asprintf("@Point(%d %d)", p.x(), p.y());
    }
    default: {
        // Date-times carry their zone only from Qt 5.6's stream on; the rest
        // keep Qt 4.0's, which every reader of these files expects.
        const bool dateTime = value.metaType().id() == QMetaType::QDateTime;
        QByteArray bytes;
        {
            QDataStream stream(&bytes, QIODevice::WriteOnly);
            // variantFromText reads with these same versions and VariantBytes expects their byte
            // layout, so a change here has to be made in all three.
            stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
            stream << value;
        }
        return QLatin1String(dateTime ? "@DateTime(" : "@Variant(") + QString::fromLatin1(bytes) + u')';
    }
    }
}

void appendValueText(const QString& text, QByteArray& out)
{
    // Binary payloads stay one byte per character, escaped above ASCII.
    const bool utf8 = !(text.startsWith(QLatin1String("@ByteArray(")) || text.startsWith(QLatin1String("@Variant("))
                        || text.startsWith(QLatin1String("@DateTime(")));
    const qsizetype start = out.size();
    bool needsQuotes = false;
    // After \0 or \xNN a hex digit would be read as part of the escape.
    bool escapeHexDigit = false;
    // Lives outside the loop because it is fed one UTF-16 unit at a time: it holds a high
    // surrogate until the low one arrives, so a pair still becomes one UTF-8 sequence.
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == ';' || c == ',' || c == '=')
            needsQuotes = true;
        // U+0001 followed by "ab" goes out as \x1\x61\x62. The flag stays set through the run,
        // since after \x61 a plain b would again be read as a digit.
        if (escapeHexDigit && hexValue(c) >= 0) {
            out += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        escapeHexDigit = false;
        switch (c) {
        case '\0':
            out += "\\0";
            escapeHexDigit = true;
            break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"':
        case '\\':
            out += '\\';
            out += char(c);
            break;
        default:
            if (c <= 0x1F || (c >= 0x7F && !utf8)) {
                out += "\\x" + QByteArray::number(c, 16);
                escapeHexDigit = true;
            } else if (utf8) {
                out += QByteArray(toUtf8(QStringView(&qc, 1)));
            } else {
                out += char(c);
            }
        }
    }
    // valueTexts trims spaces outside quotes, so a space at either end needs them too; tabs are
    // already escaped. Only the part from start on is this value, and the size check keeps an
    // empty one from being indexed.
    if (needsQuotes || (start < out.size() && (out.at(start) == ' ' || out.back() == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

void appendValue(const QVariant& value, QByteArray& out)
{
    // A one-item list would read back as its item, so it goes as one variant.
    const int type = value.metaType().id();
    if (type != QMetaType::QStringList && (type != QMetaType::QVariantList || value.toList().size() == 1)) {
        appendValueText(variantText(value), out);
        return;
    }
    const QVariantList items = value.toList();
    // An empty list has no items to write; @Invalid() reads back as an invalid QVariant, whose
    // toList() is empty too.
    if (items.isEmpty()) {
        out += "@Invalid()";
        return;
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i != 0)
            out += ", ";
        appendValueText(variantText(items.at(i)), out);
    }
}

// ---- reading ----

bool isLineSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isLineSpecial(char c)
{
    return c == '\n' || c == '\r' || c == '"' || c == ';' || c == '=' || c == '\\';
}

// One logical line from `pos` on: an escaped line end or a quoted one goes
// on, a ';' outside quotes ends it, a line starting with ';' is skipped.
bool nextLine(QByteArrayView data, qsizetype& pos, qsizetype& start, qsizetype& length, qsizetype& equals)
{
    const qsizetype size = data.size();
    bool inQuotes = false;
    equals = -1;
    start = pos;
    while (start < size && isLineSpace(data.at(start)))
        ++start;
    qsizetype i = start;
    while (i < size) {
        while (i < size && !isLineSpecial(data.at(i)))
            ++i;
        if (i == size)
            break;
        const char c = data.at(i++);
        if (c == '=') {
            // Only the first unquoted '=' separates: a=b=c is the key a with the value b=c.
            if (!inQuotes && equals == -1)
                equals = i - 1;
        } else if (c == '\n' || c == '\r') {
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (c == '\\') {
            if (i < size) {
                const char escaped = data.at(i++);
                if (i < size) {
                    const char next = data.at(i);
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                        ++i;
                }
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (i == start + 1) {
            // Only ';' is left by now, here as the line's first character. The comment and the
            // blank space after it are passed over and start moves on, so the same call goes on to
            // return the next real line.
            while (i < size && data.at(i) != '\n' && data.at(i) != '\r')
                ++i;
            while (i < size && isLineSpace(data.at(i)))
                ++i;
            start = i;
        } else if (!inQuotes) {
            // Leaves the ';' unread: a=1;note gives a=1, and the next call finds ';' as its first
            // character and skips ;note as a comment.
            --i;
            break;
        }
    }
    pos = i;
    length = i - start;
    // A line that ends at a line end or a ';' holds at least one character, so zero length means
    // the data has run out.
    return length > 0;
}

QString keyFromText(QByteArrayView text)
{
    const QString decoded = QString::fromUtf8(text);
    const qsizetype size = decoded.size();
    QString key;
    key.reserve(size);
    qsizetype i = 0;
    while (i < size) {
        const QChar c = decoded.at(i);
        if (c == u'\\') {
            key += u'/';
            ++i;
            continue;
        }
        if (c != u'%' || i == size - 1) {
            key += c;
            ++i;
            continue;
        }
        qsizetype first = i + 1;
        qsizetype digits = 2;
        if (decoded.at(first) == u'U') {
            ++first;
            digits = 4;
        }
        bool ok = false;
        // The length check keeps sliced in range. With too few digits or none that parse, ok stays
        // false and the '%' is kept as itself: "%zz" reads as "%zz".
        const ushort code = first + digits <= size ? QStringView(decoded).sliced(first, digits).toUShort(&ok, 16) : 0;
        if (!ok) {
            key += u'%';
            ++i;
            continue;
        }
        key += QChar(code);
        i = first + digits;
    }
    return key;
}

void chopTrailingSpaces(QString& text, qsizetype limit)
{
    // Characters before limit came before or from an escape or a closed quote; a space there was
    // written on purpose and stays.
    while (text.size() > limit && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
}

// Returns a pointer so that null can mean "no simple escape". \0 and \x are missing from the table
// because valueTexts reads them as numbers.
const char* escapedCharacter(char c)
{
    static const char codes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'},
        {'v', '\v'}, {'"', '"'}, {'?', '?'}, {'\'', '\''}, {'\\', '\\'}};
    for (const auto& code : codes) {
        if (code[0] == c)
            return &code[1];
    }
    return nullptr;
}

// The value's text with its escapes and quotes undone; true with `items` set
// when an unquoted comma makes it a list. Spaces around unquoted parts go,
// except where the text ends inside an escape.
bool valueTexts(QByteArrayView text, QString& single, QStringList& items)
{
    const qsizetype size = text.size();
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    bool endedInEscape = false;
    qsizetype i = 0;
    QStringDecoder fromUtf8(QStringDecoder::Utf8);
    const auto skipSpaces = [&] {
        while (i < size && (text.at(i) == ' ' || text.at(i) == '\t'))
            ++i;
    };
    skipSpaces();
    qsizetype chopLimit = single.size();
    while (i < size) {
        const char c = text.at(i);
        if (c == '\\') {
            if (++i >= size) {
                endedInEscape = true;
                break;
            }
            const char e = text.at(i++);
            if (const char* plain = escapedCharacter(e)) {
                single += QLatin1Char(*plain);
            } else if (e == 'x' || octalValue(e) >= 0) {
                const bool hex = e == 'x';
                if (hex && i >= size) {
                    endedInEscape = true;
                    break;
                }
                // Without a hex digit after it, \x adds nothing and the next character is read
                // normally: \xg gives g.
                if (!hex || hexValue(uchar(text.at(i))) >= 0) {
                    char16_t code = hex ? 0 : char16_t(octalValue(e));
                    // Takes as many digits as follow, with no fixed width, which is why
                    // appendValueText escapes a hex digit after an escape. \x61 gives 6 * 16 + 1 =
                    // 97, 'a'; \101 gives (1 * 8 + 0) * 8 + 1 = 65, 'A'. Only the low 16 bits are
                    // kept.
                    for (; i < size; ++i) {
                        const int digit = hex ? hexValue(uchar(text.at(i))) : octalValue(text.at(i));
                        if (digit < 0)
                            break;
                        code = char16_t((code << (hex ? 4 : 3)) + digit);
                    }
                    single += QChar(code);
                    if (i >= size) {
                        endedInEscape = true;
                        break;
                    }
                }
            } else if (e == '\n' || e == '\r') {
                // An escaped line end joins two lines and adds nothing, with \r\n taken as one. An
                // unknown escape such as \q matches no branch and vanishes with its letter.
                if (i < size && (text.at(i) == '\n' || text.at(i) == '\r') && text.at(i) != e)
                    ++i;
            }
            chopLimit = single.size();
        } else if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipSpaces();
                chopLimit = single.size();
            }
        } else if (c == ',' && !inQuotes) {
            // A quoted part keeps its spaces: a , "b " gives the items "a" and "b " with its
            // space.
            if (!quoted)
                chopTrailingSpaces(single, chopLimit);
            if (!isList) {
                isList = true;
                items.clear();
            }
            items.append(single);
            single.clear();
            quoted = false;
            ++i;
            skipSpaces();
            chopLimit = 0;
        } else {
            // A run is decoded in one go and stops only at ASCII characters, so a UTF-8 sequence
            // is not cut in two. Starting the search at i + 1 lets a quoted comma, which also
            // lands here, pass as text and keeps the loop moving.
            qsizetype j = i + 1;
            while (j < size && text.at(j) != '\\' && text.at(j) != '"' && text.at(j) != ',')
                ++j;
            single += QString(fromUtf8(text.sliced(i, j - i)));
            i = j;
        }
    }
    if (!endedInEscape && !quoted)
        chopTrailingSpaces(single, chopLimit);
    if (isList)
        items.append(single);
    return isList;
}

// "@Rect(1 2 3 4)" into its parts, `open` being the index of the '('.
QStringList arguments(const QString& text, qsizetype open)
{
    QStringList parts;
    QString part;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u')') {
            parts.append(part);
        } else if (c == u' ') {
            parts.append(part);
            part.clear();
        } else {
            part += c;
        }
    }
    return parts;
}

// Qt's stream reader reserves room for as many elements as a list, map or
// string says it holds before it reads one, so a damaged count of a few
// bytes asks for gigabytes; and a value of a type that needs a GUI (a
// pixmap, say) aborts a program without one. The walk knows the types that
// settings hold, in Qt 4.0's stream as this format writes them, and refuses
// any other type and any count or length the bytes cannot hold.
class VariantBytes {
public:
    explicit VariantBytes(const QByteArray& bytes) : bytes_(bytes) {}
    // Walks one serialised QVariant: a type number, then the bytes that type takes in the stream.
    // True means that all of it lies within the array; bytes left over after it are not an error.
    bool value(int depth = 0)
    {
        quint32 type = 0;
        // A nested list costs only eight bytes, its type and its count, so without a depth limit a
        // short text could exhaust the stack, here or in QDataStream.
        if (depth > 16 || !word(type))
            return false;
        switch (type) {
        case 0: // invalid, followed by an empty string
        case 10: // QString
        case 12: // QByteArray
        case 17: // QUrl
        case 18: // QLocale
            return block();
        case 1:   // bool
        case 131: // char
        case 134: // uchar
            return skip(1);
        case 7:   // QChar
        case 130: // short
            return skip(2);
        case 2:   // int
        case 3:   // uint
        case 14:  // QDate
        case 15:  // QTime
        case 135: // float
            return skip(4);
        case 4: // qlonglong
        case 5: // qulonglong
        case 6: // double
        case 21: // QSize
        case 25: // QPoint
            return skip(8);
        case 16: // QDateTime
            return skip(9);
        case 67: // QColor
            return skip(11);
        case 19: // QRect
        case 22: // QSizeF
        case 23: // QLine
        case 26: // QPointF
            return skip(16);
        case 20: // QRectF
        case 24: // QLineF
            return skip(32);
        case 76: { // QKeySequence
            quint32 n = 0;
            return count(n, 4) && skip(qsizetype(n) * 4);
        }
        case 11: { // QStringList
            quint32 n = 0;
            // Even a null string takes its 4-byte length, so n strings need at least n * 4 bytes;
            // a list's items need as much for their types.
            if (!count(n, 4))
                return false;
            for (quint32 i = 0; i < n; ++i)
                if (!block())
                    return false;
            return true;
        }
        case 9: { // QVariantList
            quint32 n = 0;
            if (!count(n, 4))
                return false;
            for (quint32 i = 0; i < n; ++i)
                if (!value(depth + 1))
                    return false;
            return true;
        }
        case 8:    // QVariantMap
        case 28: { // QVariantHash
            quint32 n = 0;
            // An entry takes at least 8 bytes: 4 for the key's length and 4 for the value's type.
            if (!count(n, 8))
                return false;
            for (quint32 i = 0; i < n; ++i)
                if (!block() || !value(depth + 1))
                    return false;
            return true;
        }
        default:
            return false;
        }
    }

    // A date-time in Qt 5.6's stream: its type, the null flag, the day, the
    // time and the time spec, then an offset or a time zone.
    bool dateTime()
    {
        quint32 type = 0;
        // The type takes 4 bytes, the null flag 1, the day 8 and the time 4. The time spec is
        // skipped last, so at_ - 1 below is its index and is known to exist.
        if (!word(type) || type != 16 || !skip(1 + 8 + 4) || !skip(1))
            return false;
        switch (bytes_.at(at_ - 1)) {
        case 0: // local time
        case 1: // UTC
            return true;
        case 2: // offset from UTC
            return skip(4);
        case 3: { // time zone: its id, or a custom zone's fields
            const qsizetype id = at_;
            if (!block())
                return false;
            // The marker as the stream writes it: a 4-byte length and 13 two-byte characters, 30
            // bytes in all, compared with the raw bytes from id on. A zone with any other id ends
            // right after it.
            static const QByteArray custom = [] {
                QByteArray bytes;
                QDataStream stream(&bytes, QIODevice::WriteOnly);
                stream << QStringLiteral("OffsetFromUtc");
                return bytes;
            }();
            if (bytes_.mid(id, at_ - id) != custom)
                return true;
            return block() && skip(4) && block() && block() && skip(4) && block();
        }
        default:
            return false;
        }
    }

private:
    bool word(quint32& out)
    {
        if (bytes_.size() - at_ < 4)
            return false;
        const auto* b = reinterpret_cast<const uchar*>(bytes_.constData() + at_);
        out = quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]);
        at_ += 4;
        return true;
    }
    bool skip(qsizetype n)
    {
        if (bytes_.size() - at_ < n)
            return false;
        at_ += n;
        return true;
    }
    // With 12 bytes left after the count and 4 for each element, 3 passes and 4 is refused.
    // Dividing the rest, rather than multiplying n, leaves nothing to overflow.
    bool count(quint32& n, qsizetype each) { return word(n) && qsizetype(n) <= (bytes_.size() - at_) / each; }
    // A length-prefixed string or byte array; all ones is a null one.
    bool block()
    {
        quint32 length = 0;
        if (!word(length))
            return false;
        if (length == 0xffffffffu)
            return true;
        if (qsizetype(length) > bytes_.size() - at_)
            return false;
        at_ += qsizetype(length);
        return true;
    }
    // A reference, so the array given to the constructor has to outlive the walker.
    const QByteArray& bytes_;
    qsizetype at_ = 0;
};

QVariant variantFromText(const QString& text)
{
    if (!text.startsWith(u'@'))
        return text;
    if (text.endsWith(u')')) {
        if (text.startsWith(QLatin1String("@ByteArray(")))
            return QStringView(text).sliced(11).chopped(1).toLatin1();
        if (text.startsWith(QLatin1String("@String(")))
            return QStringView(text).sliced(8).chopped(1).toString();
        if (text.startsWith(QLatin1String("@Variant(")) || text.startsWith(QLatin1String("@DateTime("))) {
            const bool dateTime = text.at(1) == u'D';
            // The closing parenthesis stays on as one trailing byte; it lies behind the value,
            // where neither the walk nor the stream needs to look.
            QByteArray bytes = QStringView(text).sliced(dateTime ? 10 : 9).toLatin1();
            // A refused payload becomes an invalid QVariant, the same as @Invalid(), and the
            // stream below does not get to read it.
            if (!(dateTime ? VariantBytes(bytes).dateTime() : VariantBytes(bytes).value()))
                return QVariant();
            QDataStream stream(&bytes, QIODevice::ReadOnly);
            stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
            QVariant value;
            stream >> value;
            return value;
        }
        if (text.startsWith(QLatin1String("@Rect("))) {
            const QStringList p = arguments(text, 5);
            // With another number of parts, as in "@Rect(1 2)", control falls through to the end
            // and the text comes back as a string.
            if (p.size() == 4)
                return QRect(p[0].toInt(), p[1].toInt(), p[2].toInt(), p[3].toInt());
        } else if (text.startsWith(QLatin1String("@Size("))) {
            const QStringList p = arguments(text, 5);
            if (p.size() == 2)
                return QSize(p[0].toInt(), p[1].toInt());
        } else if (text.startsWith(QLatin1String("@Point("))) {
            const QStringList p = arguments(text, 6);
            if (p.size() == 2)
                return QPoint(p[0].toInt(), p[1].toInt());
        } else if (text == QLatin1String("@Invalid()")) {
            return QVariant();
        }
    }
    if (text.startsWith(QLatin1String("@@")))
        return text.sliced(1);
    return text;
}

// A list of plain strings stays a QStringList; one typed item makes every
// item a variant.
QVariant variantFromTexts(QStringList items)
{
    // Items before the first typed one are unescaped in place; a typed list
    // reads every item from its text as written.
    const QStringList written = items;
    // The item "@@@a" stands for "@@a". Were a typed list read from items instead of written, an
    // '@' already removed here would be followed by a second one, leaving "@a".
    for (QString& item : items) {
        if (!item.startsWith(u'@'))
            continue;
        if (item.size() < 2 || item.at(1) != u'@') {
            QVariantList values;
            values.reserve(items.size());
            for (const QString& raw : written)
                values.append(variantFromText(raw));
            return values;
        }
        item.remove(0, 1);
    }
    return items;
}

} // namespace

QByteArray encodeIniSettings(const QSettings::SettingsMap& settings)
{
    // The first key part names the section; sections and keys go in name order.
    // Leading slashes name no section: a key read as "//a/b" is written as the
    // "a/b" it stands for, or every save would drop one of them.
    QMap<QString, QList<std::pair<QString, QVariant>>> sections;
    // The key "window/size/w" goes to section "window" as "size/w", written size\w; a key without
    // a slash goes to the empty section name.
    for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
        QStringView key = it.key();
        while (key.startsWith(u'/'))
            key = key.sliced(1);
        const qsizetype slash = key.indexOf(u'/');
        sections[slash < 0 ? QString() : key.first(slash).toString()].append(
            {(slash < 0 ? key : key.sliced(slash + 1)).toString(), it.value()});
    }
    QByteArray out;
    for (auto section = sections.cbegin(); section != sections.cend(); ++section) {
        QByteArray name;
        appendKey(section.key(), name);
        if (section != sections.cbegin())
            out += '\n';
        // Keys without a section go under [General], which sorts first as the empty name. A
        // section really called general gets the '%' to stay apart from them, since the reader
        // gives [General] no prefix.
        if (name.isEmpty())
            out += "[General]";
        else if (name.compare("general", Qt::CaseInsensitive) == 0)
            out += "[%General]";
        else
            out += '[' + name + ']';
        out += '\n';
        for (const auto& [key, value] : section.value()) {
            appendKey(key, out);
            out += '=';
            appendValue(value, out);
            out += '\n';
        }
    }
    return out;
}

QSettings::SettingsMap decodeIniSettings(const QByteArray& text, bool* wellFormed)
{
    QByteArrayView data(text);
    // Left in, the byte order mark would hide the '[' of a first section line from the test below.
    if (data.startsWith("\xef\xbb\xbf"))
        data = data.sliced(3);
    QSettings::SettingsMap settings;
    bool ok = true;
    QString section;
    qsizetype pos = 0;
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype equals = -1;
    while (nextLine(data, pos, start, length, equals)) {
        const QByteArrayView line = data.sliced(start, length);
        if (line.startsWith('[')) {
            qsizetype close = line.indexOf(']');
            if (close < 0) {
                // Flags the text but reads on, with the rest of the line taken as the name.
                ok = false;
                close = line.size();
            }
            const QByteArrayView name = line.first(close).sliced(1).trimmed();
            if (name.compare("general", Qt::CaseInsensitive) == 0) {
                section.clear();
            } else {
                // Has to be caught before keyFromText, which would keep the '%' because "Ge" is no
                // hex number. The slash added below makes the section a prefix for the keys that
                // follow.
                section = name.compare("%general", Qt::CaseInsensitive) == 0 ? QString::fromLatin1(name.sliced(1))
                                                                             : keyFromText(name);
                section += u'/';
            }
            continue;
        }
        if (equals < 0) {
            if (!line.startsWith(';'))
                ok = false;
            continue;
        }
        const qsizetype at = equals - start;
        QString single;
        QStringList items;
        const bool isList = valueTexts(line.sliced(at + 1), single, items);
        // insert replaces, so of a repeated key the last value stays. Keys before the first
        // section line get no prefix, just like those under [General].
        settings.insert(section + keyFromText(line.first(at).trimmed()),
            isList ? variantFromTexts(items) : variantFromText(single));
    }
    // Speaks only of a missing ']' or '='; a value whose payload was refused does not clear it.
    if (wellFormed)
        *wellFormed = ok;
    return settings;
}

} // namespace ruvo

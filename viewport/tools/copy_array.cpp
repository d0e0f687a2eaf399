/*
 * Turns typed array text into a count and mode, then into one offset per copy. Text is first
 * recognised loosely and parsed strictly afterwards, so recognised text can still be refused with
 * a message.
 */
#include "viewport/tools/copy_array.h"

#include <QRegularExpression>

#include <stdexcept>

namespace ruvo {

CopyArrayRequest parseCopyArray(const QString& text)
{
    // Operator-first text fills groups 1 and 2, number-first text groups 3 and 4: "4x" gives "4"
    // in group 3 and "x" in group 4.
    static const QRegularExpression pattern(
        QString::fromUtf8(R"(^\s*(?:([*/xX×÷])\s*([0-9]+)|([0-9]+)\s*([*/xX×÷]))\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    const QString op = match.captured(1).isEmpty() ? match.captured(4) : match.captured(1);
    const QString number = match.captured(2).isEmpty() ? match.captured(3) : match.captured(2);
    bool ok = false;
    const int count = number.toInt(&ok, 10);
    if (!match.hasMatch() || !ok || count < 1 || count > 1000)
        throw std::runtime_error("請輸入 *數量 或 /等份，例如 *4、/4；數字須為 1–1000 的整數。");
    return CopyArrayRequest{count, op == QLatin1String("/") || op == QString::fromUtf8("÷")};
}

bool isCopyArrayText(const QString& text, bool copyRemembered)
{
    const QString t = text.trimmed();
    if (t.contains(QLatin1Char('*')) || t.contains(QLatin1Char('/')) || t.contains(QChar(0x00D7))
        || t.contains(QChar(0x00F7)))
        return true;
    return copyRemembered && !t.isEmpty()
        && (t.front().toLower() == QLatin1Char('x') || t.back().toLower() == QLatin1Char('x'));
}

std::vector<Vec3> copyArrayOffsets(const Vec3& offset, const CopyArrayRequest& request)
{
    std::vector<Vec3> result;
    result.reserve(static_cast<std::size_t>(request.count));
    // For an offset of 12, "/4" steps by 3 and gives 3, 6, 9, 12, while "*4" gives 12, 24, 36, 48.
    // The count must not be zero here.
    const Vec3 step = request.divide ? offset / request.count : offset;
    for (int i = 1; i <= request.count; ++i)
        result.push_back(step * static_cast<double>(i));
    return result;
}

} // namespace ruvo

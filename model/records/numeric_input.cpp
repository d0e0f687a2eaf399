/*
 * Turns typed text into numbers by splitting it at commas and matching each part against one
 * pattern of a number with an optional unit. The flag decides which units pass and whether lengths
 * are scaled to millimetres. The first part that fails ends the call with an exception, so no
 * partial list is returned.
 */
#include "model/records/numeric_input.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <stdexcept>

namespace ruvo {

std::vector<double> parseLengthInput(const QString& input, bool angleOrScale)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*([+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?)\s*(mm|cm|m|in|inch|"|deg|°|x)?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);

    // Dropping one leading R lets a radius be typed as R25, which gives 25. Only the start of the
    // whole text is treated so.
    QString text = input.trimmed();
    text.replace(QChar(0xFF0C), QLatin1Char(','));
    if (text.startsWith(QLatin1Char('R'), Qt::CaseInsensitive))
        text.remove(0, 1);

    std::vector<double> values;
    // Empty parts are kept so that they fail the pattern: "1,,2", a trailing comma and empty input
    // are all refused.
    const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    for (const QString& part : parts) {
        const QRegularExpressionMatch match = pattern.match(part);
        if (!match.hasMatch())
            throw std::runtime_error("Use numbers with mm, cm, m, in, degrees or scale factors");
        bool ok = false;
        double value = match.captured(1).toDouble(&ok);
        const QString unit = match.captured(2).toLower();
        const bool lengthUnit = unit == QLatin1String("mm") || unit == QLatin1String("cm")
            || unit == QLatin1String("m") || unit == QLatin1String("in") || unit == QLatin1String("inch")
            || unit == QLatin1String("\"");
        if (angleOrScale) {
            if (lengthUnit)
                throw std::runtime_error("Angles and scale factors cannot use length units");
        } else {
            if (!unit.isEmpty() && !lengthUnit)
                throw std::runtime_error("This tool needs a length");
            if (unit == QLatin1String("cm"))
                value *= 10.0;
            else if (unit == QLatin1String("m"))
                value *= 1000.0;
            else if (unit == QLatin1String("in") || unit == QLatin1String("inch") || unit == QLatin1String("\""))
                value *= 25.4;
        }
        // The limit applies after conversion, so 10000 m passes as 10,000,000 while 10001 m is
        // refused.
        if (!ok || !std::isfinite(value) || std::fabs(value) > 10'000'000.0)
            throw std::runtime_error("Number is outside the supported range");
        values.push_back(value);
    }
    if (values.size() > 3)
        throw std::runtime_error("Enter one to three values");
    return values;
}

} // namespace ruvo

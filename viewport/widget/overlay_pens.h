#pragma once

#include <QBrush>
#include <QColor>
#include <QPen>
#include <QString>

namespace ruvo {

// Pens of the overlay layers: a solid brush of the colour, Qt's square cap and
// bevel join unless the layer asks for rounded ends.
inline QPen overlayPen(const char* colour, double width, Qt::PenStyle style = Qt::SolidLine, bool rounded = false)
{
    return QPen(QBrush(QColor(QString::fromLatin1(colour))), width, style, rounded ? Qt::RoundCap : Qt::SquareCap,
                rounded ? Qt::RoundJoin : Qt::BevelJoin);
}

} // namespace ruvo

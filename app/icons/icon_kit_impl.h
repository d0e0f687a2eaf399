/*
 * Defines the paintedIcon template in a header, so each caller can instantiate it with its own
 * paint callable.
 */
#pragma once

#include <QPainter>

namespace ruvo {

template <typename Paint>
QIcon paintedIcon(std::initializer_list<int> sizes, double grid, Paint paint)
{
    QIcon icon;
    for (int size : sizes) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // grid is a double, so size 16 on a 32-unit grid scales by 0.5, not 0.
        painter.scale(size / grid, size / grid);
        paint(painter);
        painter.end();
        icon.addPixmap(pixmap, QIcon::Normal, QIcon::Off);
    }
    return icon;
}

} // namespace ruvo

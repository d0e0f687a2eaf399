#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace ruvo {

// One action icon before rendering, on the 32-unit grid: the object (stroke),
// what the command does to it (accent), solid marks (fill) and a short text on
// a dark plate.
struct IconGlyph {
    QPainterPath stroke;
    QPainterPath accent;
    QPainterPath fill;
    QColor accentColor{0xFF, 0xD0, 0x80};
    QString label;
    QRectF labelRect{2, 13, 28, 16};

    void addStrokePolyline(const QList<QPointF>& points);
    void addAccentPolyline(const QList<QPointF>& points);
    void addAccentArrow(QPointF from, QPointF to);
    void addAccentPlus(double x, double y, double h);
    void addRedCross(double x, double y, double h);
    void addSparkle(double x, double y);
    void addClock();
    void addLightning();
    void addDocument(const QString& text, bool exportArrow);
    void addEye();
    void addBox();
    void addCornerBrackets();
    void addPointer();
    void addMapPin();
    void addMonitor();
    void addLightBulb();
    void addPicture();
    void addRuler();
    void addSheet();
    void addDimensionFrame();
    void addChartLine();
    bool addDimensionGlyph(const QString& name);
    bool addSettingsGlyph(const QString& name);
    // A short text on the small corner plate (14, 14) 17 x 16.
    void setCornerLabel(const QString& text);
};

// The icon of a menu or toolbar command by its object name (or English label);
// null for a name the catalogue does not know (nulls are not cached).
QIcon actionIcon(const QString& name);

// How many action icons are held in the cache.
int actionIconCacheSize();

} // namespace ruvo

namespace ruvo {

// Every name the catalogue answers exactly, and one sample for each name
// prefix it matches ("3 points ·", "Units: ", ...), in no particular order.
QStringList actionIconNames();

} // namespace ruvo

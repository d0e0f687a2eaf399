/*
 * Captures the text of a viewport's overlay pass by giving QPainter a device whose engine stores
 * text items and drops pixmaps, paths and polygons. `texts` makes a fresh recorder of the view's
 * size, lets the view draw into it and returns the list, and `at` searches such a list for one
 * baseline. The engine writes through a pointer into the recorder's own list. It follows the
 * painter's transform, so positions come out in device coordinates.
 */
#pragma once

// Paints the view's overlay pass onto a device that keeps every text drawn,
// with its baseline, so a test reads what the user sees over the model.
#include "viewport/widget/viewport.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPointF>
#include <QStringList>

#include <climits>
#include <utility>
#include <vector>

namespace shell_test {

class OverlayTextRecorder : public QPaintDevice {
public:
    explicit OverlayTextRecorder(QSize size) : size(size) { engine.texts = &drawn; }

    // The texts of one overlay pass over `view`.
    static std::vector<std::pair<QPointF, QString>> texts(ruvo::Viewport& view)
    {
        OverlayTextRecorder device(view.size());
        {
            // The inner block ends the painter before the list is read and before the device is
            // destroyed, since a painter must not outlive its device.
            QPainter painter(&device);
            view.drawOverlays(painter);
        }
        return device.drawn;
    }

    // The text drawn at a baseline, empty when none is.
    static QString at(ruvo::Viewport& view, QPointF baseline)
    {
        QString found;
        // The loop runs on after a match, so of several texts on one baseline the last drawn wins.
        for (const auto& [where, text] : texts(view))
            if (where == baseline)
                found = text;
        return found;
    }

    QPaintEngine* paintEngine() const override { return &engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return size.width();
        case PdmHeight: return size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        // A fixed 96 dpi keeps font sizes given in points independent of the screen.
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override
        {
            // Qt flags what changed. Without that flag the earlier transform still holds.
            if (state.state() & DirtyTransform)
                transform = state.transform();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF& point, const QTextItem& item) override
        {
            // Under a translation by (10, 20), text drawn at (5, 5) is stored at (15, 25).
            texts->emplace_back(transform.map(point), item.text());
        }
        Type type() const override { return QPaintEngine::User; }
        std::vector<std::pair<QPointF, QString>>* texts = nullptr;
        QTransform transform;
    };

    QSize size;
    std::vector<std::pair<QPointF, QString>> drawn;
    // Mutable because `paintEngine()` is const but has to return a non-const pointer.
    mutable Engine engine;
};

} // namespace shell_test

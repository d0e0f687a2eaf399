/*
 * Draws the symbols of electrical kinds as lines, arcs and hatches in unit size around the origin.
 * A SymbolBuilder collects the primitives; planSymbol fills it with the plan view and faceplate
 * with the front view. The block function returns curves and hatches of the plan view, whereas the
 * curve function picks one of the two views and returns curves alone. Kinds are handled as plain
 * integers, so the numbers here depend on the enum's order.
 */
#include "import/electrical/electrical_symbols.h"

#include <QStringList>

#include <cmath>
#include <numbers>

namespace ruvo {
namespace {

constexpr double pi = std::numbers::pi;

const char* glyph(QChar c)
{
    // Strokes of a letter in a unit box with Y up. Semicolons part the strokes, spaces the points,
    // commas X from Y. A character without strokes gives null, which addStrokeText skips.
    switch (c.unicode()) {
    case 'U': return "0,1 0,0 1,0 1,1";
    case 'S': return "1,1 0,1 0,.5 1,.5 1,0 0,0";
    case 'B': return "0,0 0,1 .7,1 1,.75 .7,.5 0,.5; .7,.5 1,.25 .7,0 0,0";
    case 'T': return "0,1 1,1; .5,1 .5,0";
    case 'V': return "0,1 .5,0 1,1";
    case 'H': return "0,0 0,1; 1,0 1,1; 0,.5 1,.5";
    case 'D': return "0,0 0,1 .6,1 1,.7 1,.3 .6,0 0,0";
    case 'P': return "0,0 0,1 1,1 1,.5 0,.5";
    case 'R': return "0,0 0,1 1,1 1,.5 0,.5; .5,.5 1,0";
    default: return nullptr;
    }
}

// Appends primitives on the symbol's layer and colour.
class SymbolBuilder {
public:
    // The same layer names and colours that applyElectricalSymbol gives to entities; change them
    // together.
    explicit SymbolBuilder(bool existing)
        : layer(existing ? QStringLiteral("ELECTRICAL_EXISTING") : QStringLiteral("ELECTRICAL_NEW")),
          color(existing ? QStringLiteral("#0066cc") : QStringLiteral("#e53935"))
    {
    }

    void addSymbolLine(QPointF p, QPointF q)
    {
        DrawingCurve c = base(DrawingLine);
        c.start = p;
        c.end = q;
        curves.push_back(c);
    }

    void addSymbolArc(QPointF centre, double r, double sweep)
    {
        // Angles are in radians and start at 0. A sweep above 6.0 counts as a full turn, so 2 pi
        // (about 6.28) becomes a circle and pi a half arc.
        DrawingCurve c = base(sweep > 6.0 ? DrawingCircle : DrawingArc);
        c.center = centre;
        c.radius = r;
        c.startAngle = 0.0;
        c.endAngle = sweep;
        curves.push_back(c);
    }

    void addSymbolDisc(QPointF centre, double r, double sweep)
    {
        DrawingHatch h;
        h.layer = layer;
        h.color = color;
        std::vector<QPointF> loop;
        // Both ends are included, giving 49 points in 48 steps; a half disc advances 3.75 degrees
        // a step.
        for (int i = 0; i <= 48; ++i)
            loop.push_back(centre + r * QPointF(std::cos(i * sweep / 48.0), std::sin(i * sweep / 48.0)));
        // A partial sweep is closed through the centre like a pie slice. A full turn already ends
        // where it began.
        if (sweep < 6.0)
            loop.push_back(centre);
        h.boundaries.push_back(loop);
        hatches.push_back(h);
    }

    void addSymbolRectangle(double x, double y, double w, double h)
    {
        addSymbolLine({x, y}, {x + w, y});
        addSymbolLine({x + w, y}, {x + w, y + h});
        addSymbolLine({x + w, y + h}, {x, y + h});
        addSymbolLine({x, y + h}, {x, y});
    }

    void addStrokeText(const QString& text, QPointF origin, double h)
    {
        for (int k = 0; k < text.size(); ++k) {
            // Letters are 0.65 h wide and start 0.85 h apart. "USB" at X 0.4 with h 0.26 has its S
            // at 0.621 and its B at 0.842. A skipped character still takes up its place, since k
            // counts it.
            const char* strokes = glyph(text.at(k));
            if (!strokes)
                continue;
            for (const QString& stroke : QString::fromLatin1(strokes).split(QLatin1Char(';'))) {
                std::vector<QPointF> mapped;
                for (const QString& point : stroke.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                    const QStringList xy = point.split(QLatin1Char(','));
                    const double px = xy.value(0).toDouble();
                    const double py = xy.value(1).toDouble();
                    mapped.emplace_back(origin.x() + px * 0.65 * h + k * 0.85 * h, origin.y() + py * h);
                }
                // Joins successive points; a stroke of fewer than two points draws nothing.
                for (std::size_t i = 1; i < mapped.size(); ++i)
                    addSymbolLine(mapped[i - 1], mapped[i]);
            }
        }
    }

    std::vector<DrawingCurve> curves;
    std::vector<DrawingHatch> hatches;

private:
    DrawingCurve base(int type) const
    {
        DrawingCurve c;
        c.type = type;
        c.layer = layer;
        c.color = color;
        return c;
    }

    QString layer;
    QString color;
};

bool isSocketFamily(int k) { return k == 0 || k == 1 || (k >= 7 && k <= 12); }
// The same six kinds as the mask in isSwitchKind.
bool isSwitchFamily(int k) { return (k >= 2 && k <= 4) || (k >= 18 && k <= 20); }

void planSymbol(SymbolBuilder& b, int k)
{
    // The two families are settled first and return, so the switch further down sees only the
    // remaining kinds. A kind it does not know draws nothing.
    if (isSocketFamily(k)) {
        b.addSymbolLine({-0.6, 0}, {0.6, 0});
        b.addSymbolArc({0, 0}, 0.45, pi);
        // This kind is a filled half disc without a stem, hence the early return.
        if (k == 12) {
            b.addSymbolDisc({0, 0}, 0.45, pi);
            return;
        }
        // Twin sockets get two stems, the other kinds one.
        if (k == 1 || k == 11) {
            b.addSymbolLine({-0.13, 0}, {-0.13, 0.63});
            b.addSymbolLine({0.13, 0}, {0.13, 0.63});
        } else {
            b.addSymbolLine({0, 0}, {0, 0.63});
        }
        if (k == 7) {
            b.addSymbolLine({-0.6, -0.12}, {0.6, -0.12});
            b.addSymbolLine({0.6, -0.12}, {0.6, 0.64});
            b.addSymbolLine({0.6, 0.64}, {-0.6, 0.64});
            b.addSymbolLine({-0.6, 0.64}, {-0.6, -0.12});
        } else if (k == 8 || k == 11) {
            b.addStrokeText(QStringLiteral("USB"), {0.4, 0.56}, 0.26);
        } else if (k == 9) {
            const QPointF c(0.57, 0.66);
            // Three strokes through one centre, 60 degrees apart, make a six-armed star.
            for (double theta : {0.0, pi / 3.0, 2.0 * pi / 3.0}) {
                const QPointF d = 0.17 * QPointF(std::cos(theta), std::sin(theta));
                b.addSymbolLine(c - d, c + d);
            }
        } else if (k == 10) {
            b.addStrokeText(QStringLiteral("S"), {0.4, 0.56}, 0.3);
        }
        return;
    }
    if (isSwitchFamily(k)) {
        b.addSymbolArc({0, 0}, 0.13, 2.0 * pi);
        b.addSymbolDisc({0, 0}, 0.13, 2.0 * pi);
        b.addSymbolLine({0, 0}, {0.15, 0.63});
        // Kinds 2 to 4 and 18 to 20 both map to 1 to 3 ticks: 3 - 1 and 19 - 17 each give 2.
        const int gangs = k <= 4 ? k - 1 : k - 17;
        for (int i = 0; i < gangs; ++i) {
            const double height = 0.42 + 0.12 * i;
            // Puts the tick's start on the lever, which runs from the origin to (0.15, 0.63): at
            // height 0.42, X is 0.1.
            const double x = 0.15 * height / 0.63;
            b.addSymbolLine({x, height}, {x + 0.16, height + 0.07});
        }
        // The two-way kinds extend the lever with a tail on the opposite side.
        if (k >= 18)
            b.addSymbolLine({0, 0}, {-0.16, -0.38});
        return;
    }
    switch (k) {
    case 21:
    case 22:
        b.addSymbolArc({0, 0}, 0.35, 2.0 * pi);
        b.addSymbolLine({-0.5, 0}, {0.5, 0});
        b.addSymbolLine({0, -0.5}, {0, 0.5});
        if (k == 22)
            b.addSymbolRectangle(-0.28, -0.28, 0.56, 0.56);
        return;
    case 23:
        b.addSymbolLine({-0.6, 0}, {0.6, 0});
        b.addSymbolLine({-0.6, 0.08}, {0.6, 0.08});
        return;
    case 24:
        b.addSymbolArc({0, 0}, 0.4, 2.0 * pi);
        // Four blades a quarter turn apart: a spoke to the rim, then an edge back to radius 0.25,
        // turned on by 0.65 radians (about 37 degrees).
        for (double theta : {0.0, pi / 2.0, pi, 3.0 * pi / 2.0}) {
            const QPointF tip = 0.4 * QPointF(std::cos(theta), std::sin(theta));
            b.addSymbolLine({0, 0}, tip);
            b.addSymbolLine(tip, 0.25 * QPointF(std::cos(theta + 0.65), std::sin(theta + 0.65)));
        }
        return;
    case 25:
        b.addSymbolRectangle(-0.6, -0.15, 0.6, 0.3);
        // The circle spans X 0.01 to 0.39, just clear of the rectangle, which ends at X 0.
        b.addSymbolArc({0.2, 0}, 0.19, 2.0 * pi);
        return;
    case 5:
        b.addSymbolLine({0, -0.22}, {0, 0.7});
        b.addSymbolRectangle(-0.22, 0.1, 0.44, 0.44);
        return;
    case 14:
        b.addSymbolLine({0, -0.22}, {0, 0.7});
        b.addSymbolLine({-0.28, 0}, {0.28, 0});
        b.addSymbolLine({0.28, 0}, {0, 0.65});
        b.addSymbolLine({0, 0.65}, {-0.28, 0});
        return;
    default:
        break;
    }
    QString letters;
    switch (k) {
    case 6: letters = QStringLiteral("TV"); break;
    case 13: letters = QStringLiteral("HD"); break;
    case 15: letters = QStringLiteral("SP"); break;
    case 16: letters = QStringLiteral("S"); break;
    case 17: letters = QStringLiteral("D"); break;
    default: return;
    }
    b.addSymbolLine({0, -0.22}, {0, 0});
    b.addSymbolRectangle(-0.45, 0, 0.9, 0.7);
    // The text is 0.32 high from Y 0.19, so it is centred in the 0.7 high box. Two letters span
    // 0.48 and start further left than a single one, which is 0.208 wide.
    b.addStrokeText(letters, {letters.size() == 1 ? -0.12 : -0.27, 0.19}, 0.32);
}

// A rectangle drawn counter-clockwise from its lower-left corner.
void slot(SymbolBuilder& b, double x0, double x1, double y0, double y1)
{
    // Takes the edges, X range first and then Y range, unlike addSymbolRectangle with its corner
    // and size.
    b.addSymbolRectangle(x0, y0, x1 - x0, y1 - y0);
}

void faceplate(SymbolBuilder& b, int k)
{
    // The twin socket has a wider plate, to hold two outlets centred at -0.42 and 0.42.
    const double w = k == 1 ? 1.7 : 1.0;
    b.addSymbolLine({-w / 2, -0.5}, {w / 2, -0.5});
    b.addSymbolLine({w / 2, -0.5}, {w / 2, 0.5});
    b.addSymbolLine({w / 2, 0.5}, {-w / 2, 0.5});
    b.addSymbolLine({-w / 2, 0.5}, {-w / 2, -0.5});
    if (k == 0 || k == 1) {
        const std::vector<double> centres = k == 0 ? std::vector<double>{0.0} : std::vector<double>{-0.42, 0.42};
        // Each outlet is one upright slot above two level ones.
        for (double l : centres) {
            slot(b, l - 0.035, l + 0.035, 0.1, 0.3);
            slot(b, l - 0.24, l - 0.07, -0.2, -0.135);
            slot(b, l + 0.07, l + 0.24, -0.2, -0.135);
        }
    } else if (k >= 2 && k <= 4) {
        const int n = k - 1;
        // The rockers share a width of 0.7 equally, each with a margin of 0.025. For kind 3, p is
        // 0.35 and the rockers run from -0.325 to -0.025 and from 0.025 to 0.325.
        const double p = 0.7 / n;
        for (int i = 0; i < n; ++i) {
            const double l = i * p - 0.35;
            slot(b, l + 0.025, l + p - 0.025, -0.32, 0.32);
            b.addSymbolLine({l + 0.06, 0.13}, {l + p - 0.06, 0.13});
        }
    } else if (k == 5) {
        b.addSymbolLine({-0.28, -0.12}, {0.28, -0.12});
        b.addSymbolLine({0.28, -0.12}, {0.28, 0.22});
        b.addSymbolLine({0.28, 0.22}, {-0.28, 0.22});
        b.addSymbolLine({-0.28, 0.22}, {-0.28, -0.12});
        for (double x : {-0.15, -0.05, 0.05, 0.15})
            b.addSymbolLine({x, 0.1}, {x, 0.2});
        b.addSymbolLine({-0.13, -0.12}, {-0.13, -0.25});
        b.addSymbolLine({-0.13, -0.25}, {0.13, -0.25});
        b.addSymbolLine({0.13, -0.25}, {0.13, -0.12});
    } else if (k == 6) {
        b.addSymbolArc({0, 0}, 0.22, 2.0 * pi);
        b.addSymbolArc({0, 0}, 0.05, 2.0 * pi);
    }
}

} // namespace

DrawingBlock electricalSymbolBlock(const QString& name, ElectricalKind kind, bool existing)
{
    SymbolBuilder b(existing);
    planSymbol(b, static_cast<int>(kind));
    DrawingBlock block;
    block.name = name;
    block.curves = std::move(b.curves);
    block.hatches = std::move(b.hatches);
    return block;
}

std::vector<DrawingCurve> electricalSymbolCurves(ElectricalKind kind, bool existing)
{
    const int k = static_cast<int>(kind);
    // Only kinds 0 to 6 have a faceplate. The others fall back to the plan symbol without its
    // hatches, so filled parts show as outlines.
    if (k < 0 || k > 6)
        return electricalSymbolBlock(QString(), kind, existing).curves;
    SymbolBuilder b(existing);
    faceplate(b, k);
    // A member of a local is not moved on return by itself, so without std::move the vector would
    // be copied.
    return std::move(b.curves);
}

} // namespace ruvo

/*
 * Supplies the texts and the icon for each cabinet preset, chosen by the same kind number in both
 * functions. Nothing is stored: quickCabinetPreset assembles its strings on each call in the
 * requested language, and quickCabinetPresetIcon paints a fresh pixmap. Kinds with a shape of
 * their own are drawn in place, and the rest share drawCarcass.
 */
#include "furniture/dialogs/quick_cabinet_presets.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

namespace ruvo {

namespace {

QString pick(bool english, const char* englishText, const char* chinese)
{
    return english ? QString::fromUtf8(englishText) : QString::fromUtf8(chinese);
}

// Carcass outline with its side edges, door split, knobs and shelves.
void drawCarcass(QPainter& p, int kind)
{
    // The low cabinet starts further down but keeps the same floor line: 27 + 38 and 7 + 58 both
    // give 65, where the side edges below end.
    const int y0 = kind == 2 ? 27 : 7;
    const int h = kind == 2 ? 38 : 58;
    p.drawRect(QRectF(19, y0, 58, h));
    p.drawLine(QPointF(77, y0), QPointF(86, y0 - 5));
    p.drawLine(QPointF(86, y0 - 5), QPointF(86, 59));
    p.drawLine(QPointF(77, 65), QPointF(86, 59));
    // Kind 1 shows four shelves; the others get a centre split at x 48 with a knob 5 to each side.
    if (kind == 1) {
        for (int y : {18, 29, 40, 51})
            p.drawLine(QPointF(20, y), QPointF(76, y));
    } else {
        p.drawLine(QPointF(48, y0), QPointF(48, 65));
        p.drawPoint(QPointF(43, 45));
        p.drawPoint(QPointF(53, 45));
    }
    // Kind 4 adds a line near the top for the upper cabinet and a second upright beside the one at
    // 48, which reads as two separate carcasses.
    if (kind == 4) {
        p.drawLine(QPointF(20, 22), QPointF(76, 22));
        p.drawLine(QPointF(50, 7), QPointF(50, 65));
    }
}

void drawLines(QPainter& p, std::initializer_list<QLineF> lines)
{
    for (const QLineF& line : lines)
        p.drawLine(line);
}

} // namespace

QuickCabinetPreset quickCabinetPreset(int kind, bool english)
{
    const QString open = pick(english, "Open", "開放式");
    // The position in these lists is the stored door value, so 0 must stay the open cabinet and
    // new choices belong at the end.
    const QStringList doors{open, pick(english, "One door", "單門"), pick(english, "Two doors", "雙門")};
    const QStringList demoDoors{open, pick(english, "Demo doors and drawer fronts", "跟 Demo 門板及抽面")};
    const QString noteA = pick(english,
        "Outside depth includes the back and doors. Door-to-body clearance uses the same gap. Shelves are equally spaced.",
        "外深包括背板及門板；門板與櫃身留一條同尺寸門縫。層板等距排列。");
    const QString noteB = pick(english,
        "Outside dimensions include the plinth and trim. Separate upper/lower carcasses; doors meet the body with the "
        "specified edge gaps.",
        "外尺寸包含地台及收口。上下、左右各為獨立櫃箱；門板緊貼櫃身，門邊留所設門縫。");
    const QString noteC = pick(english,
        "Structure demo: outer sizes adjust bay proportions while retaining board thickness. Open cabinets reserve the "
        "door space. Drawer sides 15 / bottoms 10 / runner allowance 13 mm each side; hardware and installation "
        "allowances need confirmation.",
        "結構 Demo：改外尺寸會調整櫃格比例，保持指定板厚。開放式保留門板空間。抽側 15／抽底 10／路軌每側預留 13 mm；"
        "五金及安裝餘量另定。");
    switch (kind) {
    case 0:
        return {pick(english, "Wardrobe", "基本衣櫃"), QStringLiteral("Wardrobe"), doors, noteA};
    case 1:
        return {pick(english, "Bookcase", "書櫃"), QStringLiteral("Bookcase"), doors, noteA};
    case 2:
        return {pick(english, "Base cabinet", "地櫃"), QStringLiteral("Base cabinet"), doors, noteA};
    case 3:
        return {pick(english, "One board", "一塊木板"), QStringLiteral("Board"), doors, noteA};
    case 4:
        // The automatic choice is appended as index 3, leaving 0 to 2 with the same meaning as for
        // the simpler cabinets.
        return {pick(english, "Modular cabinet", "上下分體櫃"), QStringLiteral("Modular wardrobe"),
                doors + QStringList{pick(english, "Auto by carcass width", "按櫃闊自動分門")}, noteB};
    case 5:
        return {pick(english, "Wardrobe + drawers", "衣櫃連抽屜"), QStringLiteral("Wardrobe with drawers"), demoDoors, noteC};
    case 6:
        return {pick(english, "Sideboard", "高低餐邊櫃"), QStringLiteral("Sideboard"), demoDoors, noteC};
    // Kind 7 lands here, as does any number without a case, so a caller always gets a complete
    // preset.
    default:
        return {pick(english, "Base + wall cabinets", "地櫃＋吊櫃"), QStringLiteral("Kitchen base and wall cabinets"),
                demoDoors, noteC};
    }
}

QIcon quickCabinetPresetIcon(int kind)
{
    QPixmap pixmap(96, 72);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(QStringLiteral("#81c7ed")), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    p.setBrush(QColor(QStringLiteral("#655540")));
    switch (kind) {
    case 3: {
        // The top face is a filled slanted quad. The lines after it drop three of its corners by
        // 6, from 45 to 51 at the left for example, and join them to show the board's thickness.
        const QPolygonF top{{12, 45}, {65, 22}, {86, 32}, {33, 56}};
        p.drawPolygon(top, Qt::OddEvenFill);
        drawLines(p, {{12, 45, 12, 51}, {12, 51, 33, 62}, {33, 62, 86, 38}, {86, 38, 86, 32}, {33, 56, 33, 62}});
        break;
    }
    case 5:
        // The rectangle is filled with the brush, so it is drawn before the inner lines; the other
        // way round it would cover them.
        p.drawRect(QRectF(19, 7, 58, 58));
        drawLines(p, {{48, 7, 48, 65}, {19, 44, 77, 44}, {19, 51, 77, 51}, {19, 58, 77, 58}});
        break;
    case 6:
        p.drawRect(QRectF(12, 7, 74, 58));
        drawLines(p, {{31, 7, 31, 65}, {31, 26, 86, 26}, {31, 43, 86, 43}, {31, 50, 86, 50}, {58, 7, 58, 26},
                      {58, 43, 58, 65}});
        break;
    case 7:
        // Two boxes with an empty band from 29 to 43 between them, the wall cabinet above and the
        // base below.
        p.drawRect(QRectF(13, 6, 72, 23));
        drawLines(p, {{37, 6, 37, 29}, {61, 6, 61, 29}});
        p.drawRect(QRectF(13, 43, 72, 22));
        drawLines(p, {{49, 43, 49, 65}, {66, 43, 66, 65}, {49, 50, 66, 50}, {49, 57, 66, 57}});
        break;
    default:
        drawCarcass(p, kind);
        break;
    }
    // Painting ends before the pixmap is copied into the icon, since a pixmap should not be shared
    // while a painter is active on it.
    p.end();
    return QIcon(pixmap);
}

} // namespace ruvo

/*
 * Renders the tool, action, cursor and application icons and checks them by pixel, size, cache key
 * and paint count. The helpers turn an icon into an image and measure its covered area, compare
 * one pixel with a colour, or count the pixels where two images differ. The icon caches and their
 * counters outlive a single test, so the counter checks first read a base value and then compare
 * against it. The cursor size is read from the application's QSettings, which its test changes and
 * then clears. QPixmap needs a running QGuiApplication, so these tests do too.
 */
#include "app/icons/action_icons.h"
#include "app/icons/branding.h"
#include "app/icons/icon_kit.h"
#include "app/icons/tool_cursors.h"
#include "app/icons/tool_icons.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSettings>

#include <cmath>

using namespace ruvo;

namespace {

// Visible (non-transparent) pixels of an image and the box around them.
struct Coverage {
    int visible = 0;
    // Starts as a null rectangle, so the first united() takes over that pixel's square unchanged.
    // For a blank image it stays null, with width and height 0 and right() at -1.
    QRect box;
};

// An alpha of 24 or less counts as empty, so faint antialiased fringes neither raise the count nor
// stretch the box.
Coverage coverage(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    Coverage c;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 24) {
                ++c.visible;
                c.box = c.box.united(QRect(x, y, 1, 1));
            }
    return c;
}

// The icon paints a real glyph at that logical size and ratio: enough visible
// pixels, spread over a good part of its box.
void expectPaintsInBox(const QIcon& icon, int size, double ratio, const QString& what)
{
    ASSERT_FALSE(icon.isNull()) << what.toStdString();
    // QIcon may hand back a smaller pixmap than requested, which the width check below catches:
    // size 32 at ratio 2 must give 64 device pixels.
    const QPixmap pixmap = icon.pixmap(QSize(size, size), ratio);
    const int side = static_cast<int>(std::lround(size * ratio));
    ASSERT_EQ(pixmap.width(), side) << what.toStdString() << " at " << size << " x" << ratio;
    const Coverage c = coverage(pixmap.toImage());
    // Integer limits from the side in device pixels. At side 16 the glyph needs more than 12
    // visible pixels and a box at least 6 wide and 4 high. The height limit is looser, so flat
    // glyphs pass.
    EXPECT_GT(c.visible, side * side / 20) << what.toStdString() << " at " << size << " x" << ratio;
    EXPECT_GE(c.box.width(), side * 2 / 5) << what.toStdString() << " at " << size << " x" << ratio;
    EXPECT_GE(c.box.height(), side / 4) << what.toStdString() << " at " << size << " x" << ratio;
}

// A failed ASSERT in the helper only leaves that helper, so the remaining sizes and ratios are
// still tried.
void expectPaintsEverywhere(const QIcon& icon, const QString& what)
{
    for (int size : {16, 24, 32})
        for (double ratio : {1.0, 2.0})
            expectPaintsInBox(icon, size, ratio, what);
}

// The fixed format matters because QImage's == also compares formats, and the tests compare these
// images directly.
QImage imageOf(const QIcon& icon, int size = 32)
{
    return icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The pixel must be nearly opaque and each channel strictly within the tolerance. With the default
// 40, white accepts channels from 216 upwards.
bool nearColour(QRgb pixel, const QColor& colour, int tolerance = 40)
{
    return qAlpha(pixel) > 200 && std::abs(qRed(pixel) - colour.red()) < tolerance
        && std::abs(qGreen(pixel) - colour.green()) < tolerance && std::abs(qBlue(pixel) - colour.blue()) < tolerance;
}

// Pixels whose channels differ by more than antialiasing noise.
int differingPixels(const QImage& a, const QImage& b)
{
    // Walks the bounds of a, so b must be at least as large. A pixel counts once however many of
    // its channels differ.
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qAlpha(p) - qAlpha(q)) > 40 || std::abs(qRed(p) - qRed(q)) > 40
                || std::abs(qGreen(p) - qGreen(q)) > 40 || std::abs(qBlue(p) - qBlue(q)) > 40)
                ++count;
        }
    return count;
}

} // namespace

TEST(IconKit, CursorSizeIsReadAndClamped)
{
    struct Case {
        QVariant stored;
        int expected;
    };
    // An invalid QVariant stands for no stored value and expects the default 40. Numbers are held
    // to 24..128, and text that is no number ends at the lower bound 24, not at the default.
    const Case cases[] = {{QVariant(), 40}, {10, 24}, {300, 128}, {64, 64}, {QStringLiteral("big"), 24}};
    for (const Case& c : cases) {
        QSettings settings;
        if (c.stored.isValid())
            settings.setValue("cursor/size", c.stored);
        else
            settings.remove("cursor/size");
        EXPECT_EQ(cursorSize(), c.expected) << c.stored.toString().toStdString();
    }
    // Leaves no stored size behind for tests that run later.
    QSettings().remove("cursor/size");
}

TEST(IconKit, GlyphPixmapClampsSizeAndRatio)
{
    struct Case {
        int size;
        double ratio;
        int devicePixels;
        double expectedRatio;
    };
    // Size is held to 24..128 and ratio to 1..4 before they are multiplied: 40 at 6.0 gives 40 x 4
    // = 160 device pixels, and 20 at 1.0 gives 24.
    const Case cases[] = {{40, 1.25, 50, 1.25}, {40, 0.5, 40, 1.0}, {40, 6.0, 160, 4.0}, {20, 1.0, 24, 1.0},
        {200, 1.0, 128, 1.0}, {40, 2.0, 80, 2.0}};
    for (const Case& c : cases) {
        const QPixmap p = toolGlyphPixmap(9, c.size, c.ratio, 0, false);
        EXPECT_EQ(p.width(), c.devicePixels) << c.size << " x" << c.ratio;
        EXPECT_DOUBLE_EQ(p.devicePixelRatio(), c.expectedRatio);
    }
}

TEST(IconKit, CursorLayoutMarksTheHotSpotAndKindZeroIsThePointer)
{
    // 96 px: two pixels per grid unit. The white marker crosses at (8, 8).
    const QImage move = cursorPixmap(9, 96, 1.0, 0).toImage();
    // At two pixels per unit the crossing lies at pixel (16, 16), so (8, 15) is on the marker's
    // left arm.
    EXPECT_TRUE(nearColour(move.pixel(8, 15), QColor("#FFFFFF")));
    const QImage pointer = cursorPixmap(0, 96, 1.0, 0).toImage();
    EXPECT_TRUE(nearColour(pointer.pixel(22, 40), QColor("#F3FAFF"))); // the arrow's fill
    EXPECT_EQ(qAlpha(pointer.pixel(6, 15)), 0);                         // no hot-spot marker
    // An unknown kind shows only the marker in cursor layout, nothing as an icon.
    const Coverage unknownCursor = coverage(cursorPixmap(99, 48, 1.0, 0).toImage());
    EXPECT_GT(unknownCursor.visible, 0);
    // At 48 px a grid unit is one pixel, so the marker around (8, 8) must end by column 16.
    // Anything further right would be a glyph.
    EXPECT_LE(unknownCursor.box.right(), 16);
    EXPECT_EQ(coverage(toolGlyphPixmap(99, 48, 1.0, 0, true).toImage()).visible, 0);
}

TEST(IconKit, MoveIconLandsWhereTheIconLayoutMapsIt)
{
    // (30, 17) maps to (24, 8.14) at 48 px; the shaft runs down from there.
    const QImage move = toolGlyphPixmap(9, 48, 1.0, 0, true).toImage();
    EXPECT_TRUE(nearColour(move.pixel(24, 12), QColor("#B0D4FF")));
    // Right of the centre (24, 24), so the horizontal shaft is checked as well as the vertical
    // one.
    EXPECT_TRUE(nearColour(move.pixel(36, 24), QColor("#B0D4FF")));
    // The corner where cursor layout puts its marker stays empty in icon layout.
    EXPECT_EQ(qAlpha(move.pixel(4, 4)), 0);
}

TEST(IconKit, VariantsAddBadgesOrChangeOnlyTheirOwnGlyph)
{
    const QImage plain = cursorPixmap(0, 48, 1.0, 0).toImage();
    const QImage plus = cursorPixmap(0, 48, 1.0, 1).toImage();
    EXPECT_NE(plain, plus);
    // A point in the upper right that must show the badge's gold, so the difference above is not
    // just any change.
    EXPECT_TRUE(nearColour(plus.pixel(34, 4), QColor("#FFD27B")));
    // Variant 3 leaves kind 9 alone but alters kind 18; likewise variant 4 alters kind 25 but not
    // kind 6.
    EXPECT_EQ(cursorPixmap(9, 48, 1.0, 3).toImage(), cursorPixmap(9, 48, 1.0, 0).toImage());
    EXPECT_NE(cursorPixmap(18, 48, 1.0, 3).toImage(), cursorPixmap(18, 48, 1.0, 0).toImage());
    EXPECT_NE(cursorPixmap(25, 48, 1.0, 4).toImage(), cursorPixmap(25, 48, 1.0, 0).toImage());
    EXPECT_EQ(cursorPixmap(6, 48, 1.0, 4).toImage(), cursorPixmap(6, 48, 1.0, 0).toImage());
}

TEST(ToolIcons, EveryToolGlyphPaintsAndEachDiffers)
{
    std::vector<QImage> images;
    for (int kind = 0; kind <= 35; ++kind) {
        const QIcon icon = cursorIcon(kind);
        expectPaintsEverywhere(icon, QStringLiteral("tool %1").arg(kind));
        EXPECT_EQ(icon.availableSizes().size(), 5);
        images.push_back(imageOf(icon));
    }
    // Compares each pair once, 36 x 35 / 2 = 630 in all, at 32 px. A single differing pixel is
    // enough to pass.
    for (size_t a = 0; a < images.size(); ++a)
        for (size_t b = a + 1; b < images.size(); ++b)
            EXPECT_NE(images[a], images[b]) << "tools " << a << " and " << b << " look the same";
}

TEST(ToolIcons, CursorIconIsPaintedOncePerKind)
{
    // Fills the cache first, so the result does not depend on whether an earlier test already
    // painted kind 7.
    cursorIcon(7);
    const int before = cursorIconPaintCount();
    cursorIcon(7);
    EXPECT_EQ(cursorIconPaintCount(), before);
}

TEST(ToolIcons, DispatchByObjectNameAndLabel)
{
    EXPECT_EQ(imageOf(toolIcon("", "tool_9")), imageOf(cursorIcon(9)));
    // A suffix that is no number falls back to kind 0, while a number without a glyph, as in
    // tool_99, gives an icon that is not null but blank.
    EXPECT_EQ(imageOf(toolIcon("", "tool_abc")), imageOf(cursorIcon(0)));
    const QIcon tool99 = toolIcon("", "tool_99");
    EXPECT_FALSE(tool99.isNull());
    EXPECT_EQ(coverage(imageOf(tool99)).visible, 0);
    EXPECT_EQ(imageOf(toolIcon("", "surfaceUnite")), imageOf(actionIcon("surfaceUnite")));
    EXPECT_EQ(imageOf(toolIcon("", "Divide")), imageOf(cursorIcon(23)));
    EXPECT_EQ(imageOf(toolIcon("Set Gumball pivot", "")), imageOf(cursorIcon(16)));

    const QImage gear = imageOf(toolIcon("", ""));
    EXPECT_EQ(imageOf(toolIcon("", "save")), gear); // names are case-sensitive
    EXPECT_NE(imageOf(toolIcon("", "Save")), gear);
    // The label does not rescue an unknown object name: Redo is recognised below only because the
    // name is empty.
    EXPECT_EQ(imageOf(toolIcon("Redo", "someButton")), gear);

    // Redo is Undo flipped left to right.
    EXPECT_LT(differingPixels(imageOf(toolIcon("Redo", "")), imageOf(toolIcon("Undo", "")).mirrored(true, false)), 8);
    // Shows that the arrow is not symmetric; otherwise the mirror check above would pass even
    // without a flip.
    EXPECT_GT(differingPixels(imageOf(toolIcon("Redo", "")), imageOf(toolIcon("Undo", ""))), 40);

    // View cubes: highlight and arrow by name.
    const QImage iso = imageOf(toolIcon("", "viewIso"));
    const QImage back = imageOf(toolIcon("", "viewBack"));
    const QImage right = imageOf(toolIcon("", "viewRight"));
    EXPECT_NE(iso, back);
    EXPECT_NE(back, right);
    EXPECT_NE(imageOf(toolIcon("", "viewFront")), imageOf(toolIcon("", "viewLeft")));
}

TEST(ToolIcons, UnknownNamesShareOneCachedGear)
{
    // May paint the gear or find it cached. Counting starts after it, so the next two lookups must
    // add no paint.
    const QIcon a = toolIcon("", "noSuchCommand");
    const int painted = namedIconPaintCount();
    const QIcon b = toolIcon("Nothing like this", "");
    const QIcon c = toolIcon("", "");
    EXPECT_EQ(namedIconPaintCount(), painted);
    // Equal cache keys mean the very same shared icon, which is stricter than equal pixels.
    EXPECT_EQ(a.cacheKey(), b.cacheKey());
    EXPECT_EQ(a.cacheKey(), c.cacheKey());
    expectPaintsEverywhere(a, "gear");
}

TEST(ToolIcons, EveryFamilyPaintsAtEverySize)
{
    const char* names[] = {"surfaceDrawingMode", "surfaceJoin", "surfaceFill", "surfaceLoft", "surfaceSweep",
        "surfaceTwoRail", "surfaceProject", "surfaceSplit", "surfaceTrim", "surfaceExtend", "surfaceSew",
        "surfaceOffset", "surfaceThicken", "surfaceCap", "surfaceInspect", "surfaceFromPoints", "surfaceExtrude",
        "viewTop", "viewFront", "viewLeft", "viewRight", "viewBack", "viewIso", "sectionControls", "walkControls",
        "New project", "Open…", "Save", "Exit", "Undo", "Copy", "Paste", "Delete selection", "Explode",
        "Select all in context", "renderDaylight", "renderEyedropper", "sharpenCorners", "Weld",
        "geometrySnapToggle", "quickCabinet", "performanceSettings", "Shortcuts…", "Grid…", "Controls",
        "addDrawingNote", "exportCad", "hideDrawingDimension", "showDrawingDimensions", "deleteDrawingDimension",
        "applyElectricalStyle"};
    std::vector<QImage> images;
    for (const char* name : names) {
        // Menu labels are passed as object names here too. fromUtf8 keeps the ellipsis in names
        // such as "Open…" intact for the match.
        const QIcon icon = toolIcon("", QString::fromUtf8(name));
        expectPaintsEverywhere(icon, QString::fromUtf8(name));
        images.push_back(imageOf(icon));
    }
    for (size_t a = 0; a < images.size(); ++a)
        for (size_t b = a + 1; b < images.size(); ++b)
            EXPECT_NE(images[a], images[b]) << names[a] << " and " << names[b];
}

TEST(ActionIcons, EveryCatalogueEntryPaintsAtEverySize)
{
    const QStringList names = actionIconNames();
    EXPECT_GT(names.size(), 120);
    for (const QString& name : names) {
        const QIcon icon = actionIcon(name);
        expectPaintsEverywhere(icon, name);
        EXPECT_EQ(icon.availableSizes().size(), 9) << name.toStdString();
    }
}

TEST(ActionIcons, UnknownNamesAreNullAndNotCached)
{
    actionIcon(QStringLiteral("Save as…"));
    const int before = actionIconCacheSize();
    EXPECT_TRUE(actionIcon(QString()).isNull());
    EXPECT_TRUE(actionIcon(QStringLiteral("no such action")).isNull());
    // The prefix is case-sensitive: lower-case "aligned" finds nothing, while "Aligned" with a
    // measurement after it does.
    EXPECT_TRUE(actionIcon(QStringLiteral("aligned · 12")).isNull());
    EXPECT_EQ(actionIconCacheSize(), before);
    // Comes after the size check because a successful lookup may add a cache entry.
    EXPECT_FALSE(actionIcon(QStringLiteral("Aligned · 1200 mm")).isNull());
}

TEST(ActionIcons, LabelsAndPrefixesMakeTheirOwnEntries)
{
    const int before = actionIconCacheSize();
    const QImage mm = imageOf(actionIcon(QStringLiteral("Units: in")), 96);
    const QImage cm = imageOf(actionIcon(QStringLiteral("Units: cm")), 96);
    const QImage bare = imageOf(actionIcon(QStringLiteral("Units: ")), 96);
    // Holds only if none of the three labels was looked up earlier in this process, since a cached
    // one would not raise the count.
    EXPECT_EQ(actionIconCacheSize(), before + 3);
    EXPECT_NE(mm, cm);
    EXPECT_NE(mm, bare);
    // The plate (2, 13) 28 x 16 on the 32 grid is dark ink under the label.
    EXPECT_TRUE(nearColour(mm.pixel(10, 84), QColor("#101B2B"), 12));
    // At 96 px a grid unit is 3 pixels, so the plate spans x 6 to 89 and y 39 to 86, and (10, 84)
    // lies in its lower left corner. Without a label after the prefix no plate is drawn there.
    EXPECT_EQ(qAlpha(bare.pixel(10, 84)), 0);
    EXPECT_NE(imageOf(actionIcon("surfaceInsertNurbsKnotU")), imageOf(actionIcon("surfaceInsertNurbsKnotV")));
}

TEST(ActionIcons, SparklesAndCrossesColourTheAccent)
{
    auto hasColour = [](const QImage& image, const QColor& colour) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (nearColour(image.pixel(x, y), colour, 16))
                    return true;
        return false;
    };
    EXPECT_TRUE(hasColour(imageOf(actionIcon("aiWhiteModelMaterial"), 96), QColor("#D7ACFF")));
    EXPECT_TRUE(hasColour(imageOf(actionIcon("clearFurniture"), 96), QColor("#FF969A")));
    // The counterpart without a cross, showing that the red comes from the clear action and not
    // from the furniture glyph.
    EXPECT_FALSE(hasColour(imageOf(actionIcon("makeFurniture"), 96), QColor("#FF969A")));
}

TEST(ToolCursors, KeysHotSpotsAndClamps)
{
    struct Case {
        int size;
        double ratio;
        QString key;
        int hot;
        int devicePixels;
    };
    // The hot spot follows the marker at 8 of 48 units, rounded in logical pixels: 40 x 8 / 48 =
    // 6.67 gives 7, and ratio 2 leaves it at 7. Keys hold the clamped values, so sizes 20 and 24
    // share one.
    const Case cases[] = {{40, 1.0, "9/40/1.000/0", 7, 40}, {20, 1.0, "9/24/1.000/0", 4, 24},
        {500, 1.0, "9/128/1.000/0", 21, 128}, {40, 2.0, "9/40/2.000/0", 7, 80}, {40, 0.75, "9/40/1.000/0", 7, 40},
        {32, 1.0, "9/32/1.000/0", 5, 32}, {48, 1.0, "9/48/1.000/0", 8, 48}, {64, 1.0, "9/64/1.000/0", 11, 64},
        {96, 1.0, "9/96/1.000/0", 16, 96}};
    for (const Case& c : cases) {
        EXPECT_EQ(toolCursorKey(9, c.size, c.ratio, 0), c.key);
        const QCursor cursor = toolCursor(9, c.size, c.ratio, 0);
        EXPECT_EQ(cursor.hotSpot(), QPoint(c.hot, c.hot)) << c.size;
        EXPECT_EQ(cursor.pixmap().width(), c.devicePixels) << c.size;
    }
    EXPECT_EQ(toolCursorKey(9, 40, 1.25, 1), "9/40/1.250/1");
}

TEST(ToolCursors, EveryCursorPaintsAtEverySizeAndRatio)
{
    for (int kind = 0; kind <= 35; ++kind)
        for (int size : {24, 32})
            for (double ratio : {1.0, 2.0}) {
                const QPixmap pixmap = toolCursor(kind, size, ratio, 0).pixmap();
                const int side = static_cast<int>(size * ratio);
                ASSERT_EQ(pixmap.width(), side);
                const Coverage c = coverage(pixmap.toImage());
                // The count includes the hot-spot marker where a cursor has one; the width limit
                // of a third of the side asks for more than a small mark.
                EXPECT_GT(c.visible, side * side / 20) << "cursor " << kind << " at " << size << " x" << ratio;
                EXPECT_GE(c.box.width(), side / 3) << "cursor " << kind;
            }
}

TEST(ToolCursors, CacheHoldsTheLatest128)
{
    // Makes sure the cursor is cached, and the repeat below must then add no paint.
    toolCursor(3, 40, 1.0, 0);
    const int painted = toolCursorPaintCount();
    toolCursor(3, 40, 1.0, 0);
    EXPECT_EQ(toolCursorPaintCount(), painted);
    // 128 other distinct cursors push the first one out.
    for (int i = 0; i < 128; ++i)
        toolCursor(i % 36, 24 + i / 36 * 4 + 1, 3.0, 0);
    // The loop pairs kinds 0 to 35 with sizes 25, 29, 33 and 37, so no pair repeats: i = 40 gives
    // kind 4 at size 29. Ratio 3.0 is used by no other cursor test here, which keeps these keys
    // new.
    const int afterFill = toolCursorPaintCount();
    toolCursor(3, 40, 1.0, 0);
    EXPECT_EQ(toolCursorPaintCount(), afterFill + 1);
}

TEST(Branding, ApplicationIconOffersEightSizesAndTheLogoLoads)
{
    const QIcon icon = applicationIcon();
    QList<int> sizes;
    for (const QSize& s : icon.availableSizes())
        sizes.append(s.width());
    // Sorted so that the check does not depend on the order in which the icon lists its sizes.
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (QList<int>{16, 24, 32, 48, 64, 128, 256, 512}));
    EXPECT_EQ(applicationIcon().cacheKey(), icon.cacheKey());
    for (int size : {16, 32, 256}) {
        const QImage image = icon.pixmap(QSize(size, size)).toImage();
        EXPECT_EQ(image.width(), size);
        // The application icon must fill over half its square, far more than the twentieth asked
        // of tool glyphs.
        EXPECT_GT(coverage(image).visible, size * size / 2);
    }
    const QPixmap logo = fullLogoPixmap();
    EXPECT_EQ(logo.size(), QSize(4096, 1366));
}

// The preset search, the swatches, the map labels and the surface classes of
// the material library, over the real built-in library.
#include "render/materials/material_presets.h"

#include "model/records/builtin_materials.h"
#include "model/records/texture_store.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ruvo {
namespace {

// Tests match this against m.category with ==, so it must be spelt exactly as the built-in library
// spells the category.
const QString water = QStringLiteral("水面");

int shown(const QList<RenderMaterial>& library, const QString& text, const QString& category)
{
    return static_cast<int>(std::count_if(library.begin(), library.end(),
        [&](const RenderMaterial& m) { return materialMatchesSearch(m, text, category); }));
}

// Water presets must answer to the English word as well as to their Chinese category, and to parts
// of that word: "ate" and "r" both occur in "water". Text is compared without regard to case or
// surrounding spaces, and blank text keeps the whole library.
TEST(MaterialPresets, SearchFindsByNameCategoryAndTheWordWater)
{
    const QList<RenderMaterial> library = builtinMaterialLibrary();
    const int waters = static_cast<int>(
        std::count_if(library.begin(), library.end(), [](const RenderMaterial& m) { return m.category == water; }));
    // Pins the count before the table uses it. The surface test below also relies on six when it
    // indexes from the end of the library.
    ASSERT_EQ(waters, 6);
    // Presets other than water whose name or category holds the text, counted independently.
    const auto others = [&](const QString& text) {
        // Water is left out here because the table adds all the waters separately; a water preset
        // with the text in its name would otherwise count twice.
        return static_cast<int>(std::count_if(library.begin(), library.end(), [&](const RenderMaterial& m) {
            return m.category != water
                && (m.name.toLower().contains(text.toLower()) || m.category.toLower().contains(text.toLower()));
        }));
    };
    // Text and category must both match: "oak" within the water category gives 0, while empty text
    // there gives all six waters.
    const struct {
        QString text;
        QString category;
        int expected;
    } cases[] = {
        {"", "", static_cast<int>(library.size())},
        {"   ", "", static_cast<int>(library.size())},
        {"WATER", "", waters + others("water")},
        {"Water", "", waters + others("water")},
        {"ate", "", waters + others("ate")},
        {"r", "", waters + others("r")},
        {" 水面 ", "", waters},
        {"", water, waters},
        {"oak", water, 0},
        {"no such material", "", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shown(library, c.text, c.category), c.expected) << c.text.toStdString();
}

TEST(MaterialPresets, CategoriesComeOnceInLibraryOrder)
{
    const QList<RenderMaterial> library = builtinMaterialLibrary();
    QStringList categories = materialCategories(library);
    EXPECT_EQ(categories.first(), library.first().category);
    EXPECT_EQ(categories.last(), water);
    // removeDuplicates returns how many entries it dropped, so 0 proves that each category was
    // listed once.
    EXPECT_EQ(categories.removeDuplicates(), 0);
    for (const RenderMaterial& m : library)
        EXPECT_TRUE(categories.contains(m.category));
}

TEST(MaterialPresets, SwatchIsTintTimesAlbedoOrWaterShading)
{
    RenderMaterial plain;
    plain.tint = QColor(200, 100, 50);
    // With neither albedo nor normal map there is no image to take a size from, so the swatch is a
    // flat 96 by 96 square of the tint.
    const QImage flat = materialSwatch({}, plain, {});
    ASSERT_EQ(flat.size(), QSize(96, 96));
    EXPECT_EQ(QColor(flat.pixel(40, 40)), QColor(200, 100, 50));

    QImage albedo(8, 4, QImage::Format_RGBA8888);
    albedo.fill(QColor(128, 255, 0));
    const QImage textured = materialSwatch(albedo, plain, {});
    ASSERT_EQ(textured.size(), QSize(8, 4));
    const QColor mixed(textured.pixel(3, 2));
    // Each channel is tint times albedo over 255: red 200 * 128 / 255 = 100.4, green 100 * 255 /
    // 255 = 100, blue 50 * 0 = 0. The tolerance of 1 leaves the rounding open.
    EXPECT_NEAR(mixed.red(), 100, 1);
    EXPECT_NEAR(mixed.green(), 100, 1);
    EXPECT_EQ(mixed.blue(), 0);

    // Red 151 gives w = 1 at strength 1; row 0 of a white tint: v = 0.79.
    RenderMaterial calm;
    calm.category = water;
    // One colour fills the map, so the result does not depend on which texel a swatch pixel
    // samples. The swatch stays 96 by 96 and does not shrink to the map's 4 by 4.
    QImage normal(4, 4, QImage::Format_RGB32);
    normal.fill(QColor(151, 128, 255));
    const QImage shaded = materialSwatch({}, calm, normal);
    ASSERT_EQ(shaded.size(), QSize(96, 96));
    // Red is v * 255 with the fraction dropped: 0.79 * 255 = 201.45 gives 201. Green and blue lie
    // 7 and 11 above it, here and in the last row, where 0.958 * 255 gives 244.
    EXPECT_EQ(QColor(shaded.pixel(10, 0)), QColor(201, 208, 212));
    // The last row: v = 0.59 + 0.17 * 95 / 96 + 0.2.
    EXPECT_EQ(QColor(shaded.pixel(10, 95)), QColor(244, 251, 255));
}

TEST(MaterialPresets, MapLabelsNameBuiltinsAndShortenEmbeddedIds)
{
    // An embedded id is cut to its first 12 characters, so these 64 become 12, and ids of 12 or
    // fewer stay whole. The "builtin:" prefix is case-sensitive: "Builtin:oak" is labelled as an
    // embedded texture.
    const QString id = QString(64, QLatin1Char('a'));
    const struct {
        QString reference;
        QString label;
    } cases[] = {
        {"", "—"},
        {"builtin:oak", "builtin:oak"},
        {id, "工程內嵌貼圖 · aaaaaaaaaaaa"},
        {"abcdefabcdef", "工程內嵌貼圖 · abcdefabcdef"},
        {"Builtin:oak", "工程內嵌貼圖 · Builtin:oak"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(materialMapLabel(c.reference), c.label) << c.reference.toStdString();
}

TEST(MaterialPresets, SurfaceChoicesGiveTheirFinish)
{
    const QList<RenderMaterial> library = builtinMaterialLibrary();
    // Counts back over the six waters at the end of the library; the assertion below stops the
    // test if that order changes.
    const RenderMaterial firstWater = library[library.size() - 6];
    ASSERT_EQ(firstWater.category, water);
    EXPECT_EQ(materialSurfaceChoice(firstWater), 3);

    RenderMaterial named = library.first();
    named.name = QStringLiteral("My pond");
    // Choice 3 takes over the first water preset but keeps the user's name. Once the name is made
    // equal too, the whole materials must compare equal.
    RenderMaterial pond = materialWithSurfaceChoice(named, 3, library);
    EXPECT_EQ(pond.name, "My pond");
    pond.name = firstWater.name;
    EXPECT_EQ(pond, firstWater);

    // Glass on a water material that already became a custom one.
    RenderMaterial fromWater = firstWater;
    fromWater.category = QStringLiteral("自訂");
    fromWater.transmission = 0.5;
    const RenderMaterial glass = materialWithSurfaceChoice(fromWater, 1, library);
    // The finish has to replace what the water left behind, including its normal map and the
    // transmission of 0.5 set above.
    EXPECT_TRUE(glass.normal.isEmpty());
    EXPECT_EQ(glass.transmission, 0.963);
    EXPECT_EQ(glass.ior, 1.52);
    EXPECT_EQ(glass.roughness, 0.055);
    EXPECT_EQ(glass.metallic, 0.0);
    EXPECT_EQ(glass.bump, 0.0);
    EXPECT_EQ(glass.coat, 0.0);
    EXPECT_EQ(materialSurfaceChoice(glass), 1);

    const RenderMaterial mirror = materialWithSurfaceChoice(library.first(), 2, library);
    EXPECT_TRUE(mirror.mirror);
    EXPECT_EQ(mirror.metallic, 1.0);
    EXPECT_EQ(mirror.roughness, 0.04);
    EXPECT_EQ(materialSurfaceChoice(mirror), 2);
    // Going back to choice 0 must undo the mirror: roughness rises from 0.04 to 0.5 and the flag
    // is cleared.
    EXPECT_EQ(materialWithSurfaceChoice(mirror, 0, library).roughness, 0.5);
    EXPECT_FALSE(materialWithSurfaceChoice(mirror, 0, library).mirror);
}

TEST(MaterialPresets, PreviewsLoadEachReferenceOnceAndReportFailures)
{
    // Four references yield two entries: the empty one is skipped and the repeated brick shares
    // one.
    const QHash<QString, QImage> previews = materialPreviews(
        {QStringLiteral("builtin:brick"), QString(), QStringLiteral("builtin:brick"), QStringLiteral("builtin:mosaic")}, 96);
    EXPECT_EQ(previews.size(), 2);
    EXPECT_EQ(previews.value(QStringLiteral("builtin:brick")).size(), QSize(96, 96));
    EXPECT_EQ(previews.value(QStringLiteral("builtin:mosaic")), loadMaterialTexture(QStringLiteral("builtin:mosaic"), {}, 96));
    // One reference that cannot be loaded fails the whole call, even though the brick before it is
    // valid.
    EXPECT_THROW(materialPreviews({QStringLiteral("builtin:brick"), QString(64, QLatin1Char('a'))}, 96), std::runtime_error);
}

} // namespace
} // namespace ruvo

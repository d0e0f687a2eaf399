// The built-in material library: its families in order, a few rows of each
// table, and that every entry is a valid material.
#include "model/records/builtin_materials.h"
#include "model/records/render_material_json.h"

#include <gtest/gtest.h>

using namespace ruvo;

namespace {

// The expected names are Chinese text in UTF-8 literals, so the conversion names that encoding
// explicitly.
QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Finds the first entry with exactly this name, or null if there is none. The pointer leads into
// the list passed in, so that list must outlive it and stay unchanged; the tests keep it in a
// const local.
const RenderMaterial* named(const QList<RenderMaterial>& library, const char* name)
{
    for (const RenderMaterial& m : library)
        if (m.name == u(name))
            return &m;
    return nullptr;
}

} // namespace

TEST(BuiltinMaterials, FamiliesComeInOrderAndEveryEntryIsValid)
{
    const QList<RenderMaterial> library = builtinMaterialLibrary();
    // This stops the test on a wrong size, since the positions below index the list directly. The
    // family counts add up to it: 12 + 12 + 18 + 12 + 6 + 12 + 6 + 4 + 144 + 6 = 232.
    ASSERT_EQ(library.size(), 232);
    // First entry of each family by its position: 12 wood, 12 stone, 18 fabric
    // and leather, 12 paint, 6 metal, 12 concrete and tile, 6 glass, 4 mirrors,
    // 144 patterned, 6 water.
    const struct {
        // Two families change category part way: fabric runs from 24 to 35 and leather from 36 to
        // 41, while concrete holds only 60 and tiles start at 61. The patterned block begins at
        // 82, so water begins at 82 + 144 = 226. Inserting an entry shifts the later starts.
        int index;
        const char* name;
        const char* category;
    } starts[] = {{0, "橡木 · 原木", "木材"},        {12, "白雲石 · 磨光", "石材"},   {24, "亞麻 · 本色", "布料"},
                  {36, "皮革 · 本色", "皮革"},       {42, "乳膠漆 · 本色", "油漆"},   {54, "拉絲 · 銀鋼", "金屬"},
                  {60, "微水泥 · 本色", "混凝土"},   {61, "瓷磚 · 本色", "瓷磚"},     {72, "清玻璃", "玻璃"},
                  {78, "銀鏡", "鏡面"},              {82, "白蠟木 · 雪洗", "木材"},   {226, "平靜清水", "水面"}};
    for (const auto& start : starts) {
        EXPECT_EQ(library[start.index].name, u(start.name)) << start.index;
        EXPECT_EQ(library[start.index].category, u(start.category)) << start.index;
    }
    for (const RenderMaterial& m : library) {
        EXPECT_NO_THROW(validateRenderMaterial(m)) << m.name.toStdString();
        // An empty reference means the material has no such map. Otherwise it must name a texture
        // that the built-in set knows, so a misspelt name fails here.
        for (const QString& reference : {m.albedo, m.normal, m.roughnessMap, m.heightMap})
            EXPECT_TRUE(reference.isEmpty() || isBuiltinMaterial(reference)) << m.name.toStdString();
    }
}

TEST(BuiltinMaterials, FirstAndLastEntriesCarryTheirFields)
{
    const QList<RenderMaterial> library = builtinMaterialLibrary();
    const RenderMaterial& first = library.first();
    // Only the fields that the first table row sets are filled in; the others keep their defaults.
    // Comparing whole records therefore also catches a row that changes a field not listed here.
    RenderMaterial expected;
    expected.name = u("橡木 · 原木");
    expected.category = u("木材");
    expected.albedo = QStringLiteral("builtin:oak");
    expected.roughness = 0.64;
    expected.bump = 0.18;
    expected.width = 800;
    expected.height = 1200;
    EXPECT_EQ(first, expected);

    const RenderMaterial& last = library.last();
    EXPECT_EQ(last.name, u("溪水急流"));
    // The last water entry takes its surface from a normal map alone and has no colour texture.
    EXPECT_EQ(last.normal, QStringLiteral("builtin:water-choppy-normal"));
    EXPECT_TRUE(last.albedo.isEmpty());
    EXPECT_FALSE(last.mirrored);
    EXPECT_DOUBLE_EQ(last.ior, 1.333);
    EXPECT_DOUBLE_EQ(last.glassThickness, 16);
    EXPECT_DOUBLE_EQ(last.width, 790);
    EXPECT_DOUBLE_EQ(last.normalStrength, 0.68);
    EXPECT_DOUBLE_EQ(last.transmission, 0.95);
}

TEST(BuiltinMaterials, TableRowsKeepTheirValues)
{
    const QList<RenderMaterial> library = builtinMaterialLibrary();
    // The rows sample different families, with the expected values written out in full. The fields
    // mirror and mirrored are separate: only the soft mirror sets the first, while the last four
    // rows, from the patterned block, clear the second. Glass thickness is 8 for the two patterned
    // glass rows and 6 for the others.
    const struct {
        const char* name;
        const char* tint;
        double roughness, metallic, bump, coat, width, height, transmission, glassThickness;
        bool mirror, mirrored;
    } rows[] = {
        {"胡桃木 · 煙燻", "#a29885", 0.51, 0, 0.12, 0.07, 800, 1200, 0, 6, false, true},
        {"洞石 · 冷灰", "#aab8c6", 0.65, 0, 0.19, 0, 1200, 1200, 0, 6, false, true},
        {"花崗石 · 磨光", "#ffffff", 0.16, 0, 0, 0.055, 1200, 1200, 0, 6, false, true},
        {"皮革 · 陶土", "#b46f50", 0.46, 0, 0.15, 0.06, 420, 420, 0, 6, false, true},
        {"烤漆 · 海軍藍", "#304d70", 0.23, 0, 0, 0.5, 1000, 1000, 0, 6, false, true},
        {"拉絲 · 黑鈦", "#42464c", 0.3, 1, 0.03, 0, 700, 700, 0, 6, false, true},
        {"瓷磚 · 暖灰", "#aea497", 0.29, 0, 0.02, 0.16, 600, 600, 0, 6, false, true},
        {"磨砂玻璃", "#dce8e9", 0.42, 0, 0, 0, 1000, 1000, 0.88, 6, false, true},
        {"灰玻璃", "#8f9ba4", 0.055, 0, 0, 0, 1000, 1000, 0.963, 6, false, true},
        {"柔面鏡", "#e6e9ee", 0.28, 1, 0, 0, 1000, 1000, 0, 6, true, true},
        {"手工釉面長磚 · 陶紅", "#cf877e", 0.27, 0, 0.062, 0.26, 400, 300, 0, 6, false, false},
        {"細砂透光玻璃 · 暖琥珀", "#e5c497", 0.41, 0, 0, 0, 1000, 1000, 0.89, 8, false, false},
        {"通透染色玻璃 · 淡紫", "#c9c0dd", 0.055, 0, 0, 0, 1000, 1000, 0.964, 8, false, false},
        {"直向拉絲不鏽鋼 · 深鈦", "#777c8d", 0.31, 1, 0.025, 0.01, 510, 860, 0, 6, false, false},
    };
    for (const auto& row : rows) {
        const RenderMaterial* m = named(library, row.name);
        // The pointer is read right below, so a missing name has to end the test here.
        ASSERT_NE(m, nullptr) << row.name;
        // QColor::name gives lower-case #rrggbb, so the tints in the table must be written in the
        // same form.
        EXPECT_EQ(m->tint.name(), QString::fromLatin1(row.tint)) << row.name;
        EXPECT_DOUBLE_EQ(m->roughness, row.roughness) << row.name;
        EXPECT_DOUBLE_EQ(m->metallic, row.metallic) << row.name;
        EXPECT_DOUBLE_EQ(m->bump, row.bump) << row.name;
        EXPECT_DOUBLE_EQ(m->coat, row.coat) << row.name;
        EXPECT_DOUBLE_EQ(m->width, row.width) << row.name;
        EXPECT_DOUBLE_EQ(m->height, row.height) << row.name;
        EXPECT_DOUBLE_EQ(m->transmission, row.transmission) << row.name;
        EXPECT_DOUBLE_EQ(m->glassThickness, row.glassThickness) << row.name;
        EXPECT_EQ(m->mirror, row.mirror) << row.name;
        EXPECT_EQ(m->mirrored, row.mirrored) << row.name;
    }
    // The plain lacquer has no colour texture, while the black stone-look tile refers to one.
    EXPECT_EQ(named(library, "烤漆 · 本色")->albedo, QString());
    EXPECT_EQ(named(library, "仿岩啞磚 · 玄黑")->albedo, QStringLiteral("builtin:slate-grid"));
}

TEST(BuiltinMaterials, SurfaceClassFollowsNameCategoryAndTexture)
{
    const QList<RenderMaterial> library = builtinMaterialLibrary();
    // In these rows wood gives 1, stone 2, fabric 3, metal 4 and paint 5. Glass, mirrors, brick
    // and micro-cement give 0. Powder-coated metal counts as metal, not paint.
    const struct {
        const char* name;
        int surfaceClass;
    } rows[] = {{"拉絲 · 鋁", 4},          {"亞麻 · 苔綠", 3},        {"乳膠漆 · 陶土", 5},     {"清玻璃", 0},
                {"銀鏡", 0},               {"胡桃木 · 深色", 1},      {"白雲石 · 啞面", 2},     {"粉末塗層金屬 · 米白", 4},
                {"細面磚牆 · 古紅", 0},    {"微水泥 · 炭灰", 0}};
    for (const auto& row : rows)
        EXPECT_EQ(materialSurfaceClass(*named(library, row.name)), row.surfaceClass) << row.name;

    // With the category cleared, the name has to decide, and the capitals show that its words
    // match in either case.
    RenderMaterial shouting;
    shouting.name = QStringLiteral("POLISHED MARBLE");
    shouting.category = QString();
    EXPECT_EQ(materialSurfaceClass(shouting), 2);
    // Neither name nor category is set to a material word, so the oak texture reference alone must
    // lead to the wood class.
    RenderMaterial plain;
    plain.category = QString();
    plain.albedo = QStringLiteral("builtin:oak");
    EXPECT_EQ(materialSurfaceClass(plain), 1);
}

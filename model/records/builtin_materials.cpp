// The built-in material library: every entry an ordinary render material whose
// colour texture, where it has one, is one of the textures shipped with the program.
#include "model/records/builtin_materials.h"

#include <QStringList>

#include <initializer_list>

namespace ruvo {

namespace {

// Names and categories are Chinese literals and have to be decoded as UTF-8; Latin-1 is used only
// for texture keys and colour codes, which are plain ASCII.
QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Null is handled first because an empty name would give an invalid QColor instead of white.
QColor tintOf(const char* name)
{
    return name ? QColor(QString::fromLatin1(name)) : QColor(Qt::white);
}

// Appends one entry with the settings that the families have in common. Fields without a
// parameter, such as transmission, ior and mirror, keep their defaults, and callers set them on
// library.last() right after the call. The last five parameters are all doubles, so the compiler
// does not notice if two are swapped.
void appendBuiltinMaterial(QList<RenderMaterial>& library, const QString& name, const char* category,
                           const char* texture, const char* tint, double roughness, double metallic, double tileSize,
                           double bump, double coat)
{
    RenderMaterial material;
    material.name = name;
    material.category = text(category);
    // A null or empty texture leaves albedo at its default. "oak" becomes "builtin:oak", and
    // materialSurfaceClass later searches that text too.
    if (texture && *texture)
        material.albedo = QStringLiteral("builtin:") + QString::fromLatin1(texture);
    material.tint = tintOf(tint);
    material.roughness = roughness;
    material.metallic = metallic;
    material.bump = bump;
    material.coat = coat;
    // One size serves both sides, so a tile that is not square needs its height changed
    // afterwards.
    material.width = tileSize;
    material.height = tileSize;
    library.append(material);
}

// A named colour variant, combined with a base material to make one entry.
struct Swatch {
    const char* name;
    const char* tint; // null: white
};

// Shared by the fabric, paint and concrete-and-tile families.
constexpr Swatch palette[] = {{"本色", nullptr},      {"炭灰", "#454b50"}, {"海軍藍", "#304d70"},
                              {"苔綠", "#647855"},    {"陶土", "#b46f50"}, {"暖灰", "#aea497"}};

void appendWood(QList<RenderMaterial>& library)
{
    struct Finish {
        const char* name;
        const char* tint;
        double roughness, bump, coat;
    };
    // The numbers are roughness, bump and coat. The last three finishes repeat the values of the
    // second and differ from it in tint alone, so a change to one probably belongs in all four.
    constexpr Finish finishes[] = {{"原木", nullptr, 0.64, 0.18, 0.0},      {"啞光", nullptr, 0.51, 0.12, 0.07},
                                   {"清漆", nullptr, 0.25, 0.044, 0.48},    {"煙燻", "#a29885", 0.51, 0.12, 0.07},
                                   {"灰洗", "#b5bbc0", 0.51, 0.12, 0.07},   {"深色", "#746154", 0.51, 0.12, 0.07}};
    // Two textures times six finishes make 12 entries.
    for (const auto& [texture, prefix] : {std::pair{"oak", "橡木 · "}, std::pair{"walnut", "胡桃木 · "}})
        for (const Finish& f : finishes) {
            appendBuiltinMaterial(library, text(prefix) + text(f.name), "木材", texture, f.tint, f.roughness, 0.0,
                                  800.0, f.bump, f.coat);
            // Replaces the square 800 by 800 tile with 800 by 1200. It has to follow the append
            // directly, while last() is still that entry.
            library.last().height = 1200.0;
        }
}

void appendStone(QList<RenderMaterial>& library)
{
    // A stone texture with the values for its finishes other than the first; the polished finish
    // brings its own.
    struct Base {
        const char* texture;
        const char* prefix;
        double roughness, bump; // of the unpolished finishes
    };
    constexpr Base bases[] = {{"marble", "白雲石 · ", 0.43, 0.018},
                              {"travertine", "洞石 · ", 0.65, 0.19},
                              {"granite", "花崗石 · ", 0.49, 0.052}};
    struct Finish {
        const char* name;
        const char* tint;
    };
    // The first finish has to stay the polished one, because the loop recognises it by position.
    constexpr Finish finishes[] = {{"磨光", nullptr}, {"啞面", nullptr}, {"暖調", "#e7d5bd"}, {"冷灰", "#aab8c6"}};
    for (const Base& b : bases)
        for (const Finish& f : finishes) {
            // Compares addresses, so f must remain a reference; a copy would never match. Marble
            // gets roughness 0.16, bump 0 and coat 0.055 when polished, and 0.43, 0.018 and 0 in
            // the other three finishes.
            const bool polished = &f == &finishes[0];
            appendBuiltinMaterial(library, text(b.prefix) + text(f.name), "石材", b.texture, f.tint,
                                  polished ? 0.16 : b.roughness, 0.0, 1200.0, polished ? 0.0 : b.bump,
                                  polished ? 0.055 : 0.0);
        }
}

void appendFabricAndLeather(QList<RenderMaterial>& library)
{
    struct Base {
        const char* texture;
        const char* prefix;
        const char* category;
        double roughness, bump, tileSize, coat;
    };
    // The category sits in the table because the rows differ in it: two are fabric and one is
    // leather. The numbers are roughness, bump, tile size and coat, an order unlike that of
    // appendBuiltinMaterial. With six swatches each, the three rows make 18 entries.
    constexpr Base bases[] = {{"linen", "亞麻 · ", "布料", 0.84, 0.25, 280.0, 0.0},
                              {"boucle", "圈絨 · ", "布料", 0.91, 0.38, 210.0, 0.0},
                              {"leather", "皮革 · ", "皮革", 0.46, 0.15, 420.0, 0.06}};
    for (const Base& b : bases)
        for (const Swatch& s : palette)
            appendBuiltinMaterial(library, text(b.prefix) + text(s.name), b.category, b.texture, s.tint, b.roughness,
                                  0.0, b.tileSize, b.bump, b.coat);
}

void appendPaint(QList<RenderMaterial>& library)
{
    // Each swatch yields two paints: a rough one with the plaster texture and some bump, and a
    // smooth one with no texture but a coat of 0.5. That makes 12 entries, with the two kinds
    // alternating in the library.
    for (const Swatch& s : palette) {
        appendBuiltinMaterial(library, text("乳膠漆 · ") + text(s.name), "油漆", "plaster", s.tint, 0.85, 0.0, 1000.0,
                              0.072, 0.0);
        appendBuiltinMaterial(library, text("烤漆 · ") + text(s.name), "油漆", nullptr, s.tint, 0.23, 0.0, 1000.0, 0.0,
                              0.5);
    }
}

void appendBrushedMetal(QList<RenderMaterial>& library)
{
    // These six entries share one texture and one set of values with metallic 1.0; only name and
    // tint are read from the table.
    constexpr Swatch metals[] = {{"銀鋼", "#e8ecf0"}, {"黃銅", "#ddbd75"},   {"銅", "#d78b66"},
                                 {"黑鈦", "#42464c"}, {"香檳金", "#ddcda7"}, {"鋁", "#e8ecf0"}};
    for (const Swatch& m : metals)
        appendBuiltinMaterial(library, text("拉絲 · ") + text(m.name), "金屬", "metal", m.tint, 0.3, 1.0, 700.0, 0.03,
                              0.0);
}

void appendConcreteAndTile(QList<RenderMaterial>& library)
{
    // Two entries per swatch again, concrete on a tile of 1000 and ceramic on one of 600, so 12 in
    // all.
    for (const Swatch& s : palette) {
        appendBuiltinMaterial(library, text("微水泥 · ") + text(s.name), "混凝土", "concrete", s.tint, 0.78, 0.0,
                              1000.0, 0.15, 0.0);
        appendBuiltinMaterial(library, text("瓷磚 · ") + text(s.name), "瓷磚", "tile", s.tint, 0.29, 0.0, 600.0, 0.02,
                              0.16);
    }
}

void appendGlass(QList<RenderMaterial>& library)
{
    struct Glass {
        const char* name;
        const char* tint;
        double roughness, transmission;
    };
    // The numbers are roughness and transmission. The first five differ only in name and tint; the
    // frosted one is rougher, at 0.42, and lets less through, at 0.88.
    constexpr Glass glasses[] = {{"清玻璃", "#f1f7fa", 0.055, 0.963},   {"淺綠玻璃", "#b8e5cc", 0.055, 0.963},
                                 {"灰玻璃", "#8f9ba4", 0.055, 0.963},   {"茶玻璃", "#bd926f", 0.055, 0.963},
                                 {"藍玻璃", "#a6cbe7", 0.055, 0.963},   {"磨砂玻璃", "#dce8e9", 0.42, 0.88}};
    for (const Glass& g : glasses) {
        appendBuiltinMaterial(library, text(g.name), "玻璃", nullptr, g.tint, g.roughness, 0.0, 1000.0, 0.0, 0.0);
        // appendBuiltinMaterial has no parameters for these two, so they are set on the entry just
        // added.
        library.last().transmission = g.transmission;
        library.last().ior = 1.52;
    }
}

void appendMirrors(QList<RenderMaterial>& library)
{
    struct Mirror {
        const char* name;
        const char* tint;
        double roughness;
    };
    // Three mirrors share the roughness 0.04 and the last, softer one has 0.28.
    constexpr Mirror mirrors[] = {
        {"銀鏡", "#f7f9ff", 0.04}, {"茶鏡", "#c9a181", 0.04}, {"灰鏡", "#a6afb9", 0.04}, {"柔面鏡", "#e6e9ee", 0.28}};
    for (const Mirror& m : mirrors) {
        appendBuiltinMaterial(library, text(m.name), "鏡面", nullptr, m.tint, m.roughness, 1.0, 1000.0, 0.0, 0.0);
        // Set in addition to metallic 1.0, which the brushed metals have as well; this flag is
        // what tells the two families apart.
        library.last().mirror = true;
    }
}

void appendPatterns(QList<RenderMaterial>& library)
{
    // One pattern in six colours. Coat comes before bump here, the reverse of
    // appendBuiltinMaterial, so the values must be passed by name and not in table order. A row
    // with fewer than six variants would still compile, and each gap would become an entry with an
    // empty variant name and a white tint.
    struct Row {
        const char* base;
        const char* category;
        const char* texture;
        Swatch variants[6];
        double width, height, roughness, metallic, coat, bump;
    };
    // 24 rows of six variants give 144 entries, the bulk of the library. A null texture marks a
    // pattern made of tint and surface values alone.
    static const Row rows[] = {
        {"白蠟木", "木材", "ash",
         {{"雪洗", "#f5eee3"}, {"自然", "#e8d0ae"}, {"蜜蠟", "#d9b783"}, {"煙燻", "#8a7969"}, {"灰礫", "#adabb0"}, {"焦糖", "#ac8163"}},
         650, 1500, 0.51, 0, 0.13, 0.16},
        {"白橡人字拼", "木材", "herringbone",
         {{"白油", "#faf2e2"}, {"淺原木", "#e8d0b1"}, {"蜂蜜", "#ddac70"}, {"煙灰", "#a09791"}, {"暖褐", "#c29776"}, {"胡桃棕", "#937259"}},
         1260, 1260, 0.42, 0, 0.17, 0.1},
        {"柚木長板", "木材", "ash",
         {{"淺柚", "#e0be88"}, {"金柚", "#d09a5e"}, {"紅柚", "#ba7954"}, {"油潤", "#ad8555"}, {"深煙", "#7b674f"}, {"洗白", "#e6dfd1"}},
         520, 1800, 0.53, 0, 0.24, 0.14},
        {"深木細直紋", "木材", "walnut",
         {{"咖啡", "#c29a7c"}, {"焦栗", "#bc8461"}, {"黑胡桃", "#957860"}, {"紫檀", "#9e6657"}, {"風化灰", "#b1aaa5"}, {"深磨砂", "#776d62"}},
         420, 1600, 0.53, 0, 0.14, 0.14},
        {"大板石英石", "石材", "marble",
         {{"冷雪", "#f4f7f9"}, {"象牙", "#fbf0d8"}, {"杏白", "#ead9c5"}, {"薄荷灰", "#c7d5c9"}, {"藍煙", "#aabbce"}, {"石墨", "#69727c"}},
         1900, 2900, 0.23, 0, 0.06, 0},
        {"細粒水磨石", "石材", "terrazzo",
         {{"雲白", "#f7f1e3"}, {"海鹽", "#dfedee"}, {"暖砂", "#dcc9a6"}, {"蜜桃", "#ebc7b9"}, {"鼠尾草", "#bbc5ad"}, {"夜砂", "#81868f"}},
         570, 570, 0.38, 0, 0.06, 0.055},
        {"洞石大板", "石材", "travertine",
         {{"奶油", "#fff1d6"}, {"蜜杏", "#ead1a6"}, {"銀灰", "#c1c2c1"}, {"裸粉", "#e6c9bf"}, {"淺卡其", "#c8baa1"}, {"岩褐", "#ab9380"}},
         1000, 1950, 0.62, 0, 0.02, 0.18},
        {"仿岩啞磚", "瓷磚", "slate-grid",
         {{"冰灰", "#e9ecea"}, {"象牙", "#f5edd8"}, {"暖礫", "#d5c7b3"}, {"灰藍", "#9eaebd"}, {"泥褐", "#b39887"}, {"玄黑", "#687179"}},
         600, 600, 0.68, 0, 0.02, 0.15},
        {"手工釉面長磚", "瓷磚", "subway",
         {{"奶白", "#fff8e9"}, {"海綠", "#a7c8bb"}, {"青瓷", "#bed6c6"}, {"煙藍", "#a8b9d3"}, {"陶紅", "#cf877e"}, {"炭釉", "#6a6c70"}},
         400, 300, 0.27, 0, 0.26, 0.062},
        {"方格馬賽克", "瓷磚", "mosaic",
         {{"冰川", "#d7e6ee"}, {"珍珠", "#f4eedf"}, {"沙灘", "#e4cead"}, {"池藍", "#8dbedb"}, {"水綠", "#a0ccbf"}, {"石灰", "#adafaf"}},
         200, 200, 0.34, 0, 0.19, 0.11},
        {"細織亞麻", "布料", "weave",
         {{"燕麥", "#d2c1a8"}, {"奶霜", "#ffefd6"}, {"鼠尾草", "#a4ac8c"}, {"霧藍", "#a6b9cb"}, {"玫瑰灰", "#c0a2a2"}, {"泥煤", "#746b61"}},
         75, 75, 0.9, 0, 0, 0.28},
        {"粗織沙發布", "布料", "weave",
         {{"珍珠", "#f1eae1"}, {"苔綠", "#9b9c73"}, {"干邑", "#b88158"}, {"磚粉", "#c18d86"}, {"炭藍", "#7b8b9f"}, {"朱古力", "#876b59"}},
         32, 32, 0.95, 0, 0, 0.36},
        {"霧面絨布", "布料", "boucle",
         {{"雲莓", "#ccb0ae"}, {"煙紫", "#aba0be"}, {"駝色", "#c6a288"}, {"翡翠", "#688c7c"}, {"靛藍", "#717eaa"}, {"深灰", "#8b8b94"}},
         240, 240, 0.8, 0, 0, 0.4},
        {"啞面細紋皮", "皮革", "leather",
         {{"象牙", "#eae0d3"}, {"焦糖", "#c38961"}, {"赤茶", "#b06e54"}, {"酒紅", "#8e5a63"}, {"松綠", "#6d827a"}, {"墨黑", "#62636b"}},
         360, 360, 0.48, 0, 0.04, 0.18},
        {"暖灰礦物塗層", "油漆", "plaster",
         {{"石灰白", "#fbf3e8"}, {"淺栗", "#ddc9b6"}, {"暖米", "#e8dece"}, {"煙棕", "#b6a59b"}, {"濕沙", "#c6b7a4"}, {"淡陶", "#cfad9b"}},
         1300, 1300, 0.91, 0, 0, 0.07},
        {"絲光室內漆", "油漆", nullptr,
         {{"棉白", "#f9f3e8"}, {"霧綠", "#c1ccbc"}, {"冰藍", "#c2d4e1"}, {"灰紫", "#bcb1c5"}, {"松石", "#729c99"}, {"深墨", "#454c55"}},
         1000, 1000, 0.42, 0, 0.14, 0},
        {"鋼琴烤漆", "油漆", nullptr,
         {{"月白", "#eae8e5"}, {"牛油", "#e7d2a4"}, {"薄荷", "#a9c4b8"}, {"牛血紅", "#813d42"}, {"午夜藍", "#303d57"}, {"墨黑", "#34363a"}},
         1000, 1000, 0.19, 0, 0.6, 0},
        {"清水混凝土", "混凝土", "concrete",
         {{"冷白", "#f0ede8"}, {"暖灰", "#d0c6b8"}, {"砂岩", "#d3bea3"}, {"水泥灰", "#adb4bb"}, {"青灰", "#a1aca6"}, {"深碳", "#777981"}},
         1400, 1400, 0.86, 0, 0.02, 0.12},
        {"細面磚牆", "混凝土", "brick",
         {{"白磚", "#e8e6df"}, {"淡砂", "#e0c8a9"}, {"三文魚", "#d4a091"}, {"古紅", "#b6715d"}, {"啡陶", "#9f806c"}, {"黑灰", "#77777b"}},
         675, 300, 0.92, 0, 0, 0.11},
        {"直向拉絲不鏽鋼", "金屬", "metal",
         {{"亮銀", "#ecf0f5"}, {"冷鉻", "#d3e0f0"}, {"霧鋁", "#c7cdd1"}, {"深鈦", "#777c8d"}, {"暖鎳", "#ded4bc"}, {"石墨", "#797d81"}},
         510, 860, 0.31, 1, 0.01, 0.025},
        {"髮絲有色金屬", "金屬", "metal",
         {{"香檳", "#e1cea5"}, {"淡金", "#e6bd73"}, {"古銅", "#a68e6e"}, {"玫瑰金", "#d7a597"}, {"暖銅", "#c28767"}, {"深黃銅", "#a58d62"}},
         780, 460, 0.35, 1, 0.025, 0.033},
        {"粉末塗層金屬", "金屬", "plaster",
         {{"雪灰", "#dfdfdd"}, {"米白", "#eae0d1"}, {"海軍藍", "#52647d"}, {"深綠", "#5a7068"}, {"紅褐", "#a46d5c"}, {"碳黑", "#5b5d63"}},
         230, 230, 0.61, 0, 0.08, 0.052},
        {"細砂透光玻璃", "玻璃", nullptr,
         {{"柔白", "#f0f4f5"}, {"淡灰", "#d0d7da"}, {"暖琥珀", "#e5c497"}, {"海藍", "#bcd3e1"}, {"草綠", "#bfd8c7"}, {"冷煙", "#9fa9b4"}},
         1000, 1000, 0.41, 0, 0, 0},
        {"通透染色玻璃", "玻璃", nullptr,
         {{"超白", "#f7fcfd"}, {"淡藍", "#cadce7"}, {"湖綠", "#b5d5c7"}, {"輕茶", "#ccad92"}, {"日落", "#eac1af"}, {"淡紫", "#c9c0dd"}},
         1000, 1000, 0.055, 0, 0, 0},
    };
    // Decoded once for the comparison in the loop. It has to match the category text of the glass
    // rows exactly, or they would lose their transmission.
    const QString glass = text("玻璃");
    for (const Row& row : rows)
        for (const Swatch& v : row.variants) {
            appendBuiltinMaterial(library, text(row.base) + QStringLiteral(" · ") + text(v.name), row.category,
                                  row.texture, v.tint, row.roughness, row.metallic, row.width, row.bump, row.coat);
            RenderMaterial& m = library.last();
            // The call above made the tile square from the row's width; the first row ends up 650
            // by 1500.
            m.height = row.height;
            // A different field from mirror, which appendMirrors sets.
            m.mirrored = false;
            if (m.category == glass) {
                // Chosen by roughness: the clear row at 0.055 gets 0.964, the frosted row at 0.41
                // gets 0.89.
                m.transmission = m.roughness <= 0.3 ? 0.964 : 0.89;
                m.ior = 1.52;
                m.glassThickness = 8.0;
            }
        }
}

void appendWater(QList<RenderMaterial>& library)
{
    struct Water {
        const char* name;
        const char* tint;
        const char* wave;
        double tileSize, roughness, normalStrength, transmission;
    };
    // The numbers are tile size, roughness, normal strength and transmission. Three wave names
    // serve six waters, two each, so entries with the same wave differ through scale and strength:
    // calm appears at 1550 with 0.22 and at 880 with 0.34.
    constexpr Water waters[] = {{"平靜清水", "#effcff", "calm", 1550, 0.045, 0.22, 0.985},
                                {"泳池細波", "#bdebf0", "ripple", 1250, 0.075, 0.38, 0.976},
                                {"水景池微波", "#a8d3c3", "calm", 880, 0.09, 0.34, 0.96},
                                {"戶外池塘", "#94bbac", "ripple", 980, 0.13, 0.48, 0.93},
                                {"海水湧浪", "#96c9e0", "choppy", 3700, 0.17, 0.6, 0.945},
                                {"溪水急流", "#d1e9e6", "choppy", 790, 0.2, 0.68, 0.95}};
    for (const Water& w : waters) {
        appendBuiltinMaterial(library, text(w.name), "水面", nullptr, w.tint, w.roughness, 0.0, w.tileSize, 0.0, 0.0);
        RenderMaterial& m = library.last();
        // "calm" becomes "builtin:water-calm-normal". Water has no colour texture, so its surface
        // detail comes from this normal map and bump stays 0.
        m.normal = QStringLiteral("builtin:water-") + QString::fromLatin1(w.wave) + QStringLiteral("-normal");
        m.normalStrength = w.normalStrength;
        m.transmission = w.transmission;
        m.ior = 1.333;
        m.glassThickness = 16.0;
        m.mirrored = false;
    }
}

// The search is case-sensitive and matches parts of words, so callers pass lower-case text and
// keywords; "wood" is also found in "plywood".
bool containsAny(const QString& haystack, std::initializer_list<const char*> keywords)
{
    for (const char* keyword : keywords)
        if (haystack.contains(text(keyword)))
            return true;
    return false;
}

} // namespace

QList<RenderMaterial> builtinMaterialLibrary()
{
    QList<RenderMaterial> library;
    // The sum of the families: 12 wood, 12 stone, 18 fabric and leather, 12 paint, 6 metal, 12
    // concrete and tile, 6 glass, 4 mirrors, 144 patterns and 6 water. It only avoids regrowth, so
    // a stale number would do no harm to the result.
    library.reserve(232);
    // The order of these calls is the order of the entries in the returned list.
    appendWood(library);
    appendStone(library);
    appendFabricAndLeather(library);
    appendPaint(library);
    appendBrushedMetal(library);
    appendConcreteAndTile(library);
    appendGlass(library);
    appendMirrors(library);
    appendPatterns(library);
    appendWater(library);
    return library;
}

// Sorts a material into a numbered class by keywords in its name, category and texture key. The
// first group that matches wins, so the order of the tests matters and does not follow the numbers
// returned. A name with both "wood" and "paint" gives 1, as wood is tested first.
int materialSurfaceClass(const RenderMaterial& material)
{
    // The spaces keep a keyword from forming across the end of one field and the start of the
    // next. Lower-casing lets a name such as "Oak" match.
    const QString haystack =
        (material.name + QLatin1Char(' ') + material.category + QLatin1Char(' ') + material.albedo).toLower();
    // Metal comes before paint so powder-coated metal with a plaster texture stays metal.
    if (containsAny(haystack, {"木", "oak", "walnut", "wood"}))
        return 1;
    if (containsAny(haystack, {"布", "linen", "boucle", "fabric"}))
        return 3;
    if (containsAny(haystack, {"金屬", "metal", "拉絲"}))
        return 4;
    if (containsAny(haystack, {"石", "marble", "tile", "瓷磚"}))
        return 2;
    if (containsAny(haystack, {"漆", "plaster", "paint"}))
        return 5;
    // No keyword matched, as with the concrete entries of appendConcreteAndTile.
    return 0;
}

} // namespace ruvo

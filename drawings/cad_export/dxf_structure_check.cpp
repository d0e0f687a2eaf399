#include "drawings/cad_export/dxf_structure_check.h"

#include "drawings/cad_export/cad_error.h"
#include "drawings/cad_export/dxf_values.h"

#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ruvo {
namespace {

struct Tag {
    std::int32_t code;
    QByteArrayView value;
};

std::string_view key(QByteArrayView v)
{
    return {v.data(), static_cast<std::size_t>(v.size())};
}

[[noreturn]] void fail(const QString& what)
{
    throwRuntimeError(QStringLiteral("DXF structure: ") + what);
}

std::vector<Tag> readTags(const QByteArray& bytes, DxfValueStore& store)
{
    std::vector<QByteArrayView> lines;
    lines.reserve(static_cast<std::size_t>(bytes.size() / 6) + 1);
    qsizetype start = 0;
    for (;;) {
        const qsizetype feed = bytes.indexOf('\n', start);
        if (feed < 0) {
            lines.push_back(QByteArrayView(bytes).sliced(start));
            break;
        }
        lines.push_back(QByteArrayView(bytes).sliced(start, feed - start));
        start = feed + 1;
    }
    while (!lines.empty() && store.trimmed(lines.back()).isEmpty())
        lines.pop_back();
    if (lines.size() % 2 != 0)
        fail(QStringLiteral("incomplete tag pair"));
    std::vector<Tag> tags;
    tags.reserve(lines.size() / 2);
    for (std::size_t i = 0; i < lines.size(); i += 2) {
        const std::optional<std::int32_t> code = dxfInteger(store.trimmed(lines[i]));
        if (!code)
            fail(QStringLiteral("invalid group code"));
        tags.push_back({*code, store.trimmed(lines[i + 1])});
    }
    return tags;
}

// One record: its type and its tags up to the next group-0 tag.
struct Record {
    QByteArrayView type;
    const Tag* begin;
    const Tag* end;

    QByteArrayView value(std::int32_t code, bool* found = nullptr) const
    {
        for (const Tag* t = begin; t != end; ++t) {
            if (t->code == code) {
                if (found)
                    *found = true;
                return t->value;
            }
        }
        if (found)
            *found = false;
        return {};
    }
    bool has(std::int32_t code, QByteArrayView v) const
    {
        for (const Tag* t = begin; t != end; ++t) {
            if (t->code == code && t->value == v)
                return true;
        }
        return false;
    }
};

struct Walk {
    std::optional<QByteArrayView> section;
    std::optional<QByteArrayView> table;
    std::unordered_set<std::string_view> sections;
    std::unordered_set<std::string_view> tables;
    std::unordered_set<std::string_view> linetypes;
    std::unordered_set<std::string_view> handles;
    std::unordered_map<std::string_view, QByteArrayView> tableHandles;
    bool acadApp = false;
    bool standardStyle = false;
    bool layerZero = false;
    bool modelSpace = false;
    bool paperSpace = false;
    bool rootDictionary = false;
    bool groupDictionary = false;
    std::uint64_t largestHandle = 0;
    std::uint64_t handleSeed = 0;
    std::vector<Record> owned;
};

// The seed is the tag after a (9, "$HANDSEED") tag in [begin, end), when
// there is one before `limit`.
void readHandleSeed(Walk& walk, const Tag* begin, const Tag* end, const Tag* limit)
{
    for (const Tag* t = begin; t != end; ++t) {
        if (t->code == 9 && t->value == "$HANDSEED" && t + 1 != limit) {
            const std::optional<std::uint64_t> seed = dxfHex(t[1].value);
            if (!seed)
                fail(QStringLiteral("invalid HANDSEED"));
            walk.handleSeed = *seed;
        }
    }
}

void walkObject(Walk& walk, const Record& r)
{
    bool found = false;
    const QByteArrayView handle = r.value(r.type == "DIMSTYLE" ? 105 : 5, &found);
    const std::optional<std::uint64_t> number = found ? dxfHex(handle) : std::nullopt;
    if (!number || *number == 0 || !walk.handles.insert(key(handle)).second)
        fail(QStringLiteral("missing/duplicate object handle"));
    walk.largestHandle = std::max(walk.largestHandle, *number);

    const QByteArrayView owner = r.value(330);
    if (owner.isEmpty())
        fail(QStringLiteral("missing owner for ") + dxfText(r.type));

    const QByteArrayView name = r.value(2);
    if (r.type == "TABLE") {
        walk.table = name;
        walk.tables.insert(key(name));
        walk.tableHandles[key(name)] = handle;
    } else if (walk.section && *walk.section == "TABLES") {
        QByteArrayView tableHandle;
        if (walk.table) {
            const auto it = walk.tableHandles.find(key(*walk.table));
            if (it != walk.tableHandles.end())
                tableHandle = it->second;
        }
        if (owner != tableHandle)
            fail(QStringLiteral("symbol record owner mismatch"));
        if (r.type == "LTYPE")
            walk.linetypes.insert(key(name));
        walk.acadApp |= r.type == "APPID" && name == "ACAD";
        walk.standardStyle |= r.type == "STYLE" && name == "STANDARD";
        walk.layerZero |= r.type == "LAYER" && name == "0";
        walk.modelSpace |= r.type == "BLOCK_RECORD" && name == "*Model_Space";
        walk.paperSpace |= r.type == "BLOCK_RECORD" && name == "*Paper_Space";
    }
    if (r.type == "DICTIONARY" && walk.section && *walk.section == "OBJECTS" && owner == "0") {
        walk.rootDictionary = true;
        walk.groupDictionary |= r.has(3, "ACAD_GROUP");
    }
    walk.owned.push_back(r);
}

} // namespace

void checkDxfStructure(const QByteArray& bytes)
{
    DxfValueStore store;
    const std::vector<Tag> tags = readTags(bytes, store);
    const Tag* const first = tags.data();
    const Tag* const last = first + tags.size();

    Walk walk;
    const Tag* t = first;
    while (t != last && t->code != 0)
        ++t;
    readHandleSeed(walk, first, t, last);
    while (t != last) {
        const Tag* end = t + 1;
        while (end != last && end->code != 0)
            ++end;
        const Record r{t->value, t + 1, end};
        t = end;
        if (r.type == "SECTION") {
            walk.section = r.value(2);
            walk.sections.insert(key(*walk.section));
            if (*walk.section == "HEADER")
                readHandleSeed(walk, r.begin, r.end, r.end);
        } else if (r.type == "ENDSEC") {
            walk.section.reset();
        } else if (r.type == "ENDTAB") {
            walk.table.reset();
        } else if (r.type != "EOF" && r.type != "CLASS") {
            walkObject(walk, r);
        }
    }

    for (const char* section : {"HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS"}) {
        if (!walk.sections.contains(section))
            fail(QStringLiteral("missing ") + QString::fromLatin1(section));
    }
    for (const char* table : {"VPORT", "LTYPE", "LAYER", "STYLE", "VIEW", "UCS", "APPID", "DIMSTYLE", "BLOCK_RECORD"}) {
        if (!walk.tables.contains(table))
            fail(QStringLiteral("missing table ") + QString::fromLatin1(table));
    }
    for (const char* linetype : {"BYBLOCK", "BYLAYER", "CONTINUOUS"}) {
        if (!walk.linetypes.contains(linetype))
            fail(QStringLiteral("missing linetype ") + QString::fromLatin1(linetype));
    }
    if (!(walk.acadApp && walk.standardStyle && walk.layerZero && walk.modelSpace && walk.paperSpace
          && walk.rootDictionary && walk.groupDictionary && walk.handleSeed > walk.largestHandle))
        fail(QStringLiteral("incomplete database defaults / HANDSEED"));

    for (const Record& r : walk.owned) {
        for (const Tag* p = r.begin; p != r.end; ++p) {
            if (((p->code >= 330 && p->code <= 369) || p->code == 390) && p->value != "0"
                && !walk.handles.contains(key(p->value)))
                fail(QStringLiteral("dangling handle ") + dxfText(p->value) + QStringLiteral(" in ")
                     + dxfText(r.type));
        }
    }
    if (tags.empty() || tags.back().code != 0 || tags.back().value != "EOF")
        fail(QStringLiteral("missing EOF"));
}

} // namespace ruvo

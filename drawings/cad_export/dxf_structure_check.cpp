/*
 * Checks a DXF file as a database of linked objects, without looking at its geometry. A single
 * pass splits the bytes into records and walks each one when the next begins, gathering names,
 * handles, pointers and flags in one shared state. Tests that need the whole file, such as
 * required tables, the handle seed and pointer targets, run after the pass. The first fault is
 * thrown, but an invalid group code anywhere takes precedence over faults found in records.
 */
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

// Gives the standard containers a key they can hash. It is a view, not a copy, so the text behind
// it must outlive the container.
std::string_view key(QByteArrayView v)
{
    return {v.data(), static_cast<std::size_t>(v.size())};
}

[[noreturn]] void fail(const QString& what)
{
    throwRuntimeError(QStringLiteral("DXF structure: ") + what);
}

// One record: its type and its tags up to the next group-0 tag.
struct Record {
    QByteArrayView type;
    const Tag* begin;
    const Tag* end;

    // Returns the first match. The found flag tells an absent tag from one with an empty value,
    // which look the same in the result.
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
    // Looks at every tag with the code, since a dictionary repeats group 3 for each of its
    // entries.
    bool has(std::int32_t code, QByteArrayView v) const
    {
        for (const Tag* t = begin; t != end; ++t) {
            if (t->code == code && t->value == v)
                return true;
        }
        return false;
    }
};

// What the walk has learned so far. Section and table are the ones now open; the sets and flags
// only grow and are judged at the end.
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
    // Type and value of every pointer tag of the objects, for the last check.
    std::vector<std::pair<QByteArrayView, QByteArrayView>> pointers;
};

// The seed is the tag after a (9, "$HANDSEED") tag, when there is one.
void readHandleSeed(Walk& walk, const Tag* begin, const Tag* end)
{
    for (const Tag* t = begin; t != end; ++t) {
        if (t->code == 9 && t->value == "$HANDSEED" && t + 1 != end) {
            const std::optional<std::uint64_t> seed = dxfHex(t[1].value);
            if (!seed)
                fail(QStringLiteral("invalid HANDSEED"));
            walk.handleSeed = *seed;
        }
    }
}

// Checks the handle and owner of one object, then notes what it contributes to the database. A
// TABLE must come before its entries, because they are compared with its handle.
void walkObject(Walk& walk, const Record& r)
{
    bool found = false;
    // DIMSTYLE entries carry their handle in group 105 instead of 5.
    const QByteArrayView handle = r.value(r.type == "DIMSTYLE" ? 105 : 5, &found);
    const std::optional<std::uint64_t> number = found ? dxfHex(handle) : std::nullopt;
    // The insertion is part of the test: it runs only for a non-zero hexadecimal handle and
    // reports whether that text is new.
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
        // Stays empty when no table is open. The owner is known to be non-empty here, so a record
        // outside a table fails the comparison.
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
    // The root dictionary is recognised by its owner "0", meaning that no object owns it; only
    // there does ACAD_GROUP count.
    if (r.type == "DICTIONARY" && walk.section && *walk.section == "OBJECTS" && owner == "0") {
        walk.rootDictionary = true;
        walk.groupDictionary |= r.has(3, "ACAD_GROUP");
    }
    // Pointers are only collected, since one may name an object that comes later in the file. The
    // value "0" points to nothing and is left out.
    for (const Tag* p = r.begin; p != r.end; ++p) {
        if (((p->code >= 330 && p->code <= 369) || p->code == 390) && p->value != "0")
            walk.pointers.emplace_back(r.type, p->value);
    }
}

void walkRecord(Walk& walk, const Record& r)
{
    if (r.type == "SECTION") {
        walk.section = r.value(2);
        walk.sections.insert(key(*walk.section));
        if (*walk.section == "HEADER")
            readHandleSeed(walk, r.begin, r.end);
    } else if (r.type == "ENDSEC") {
        walk.section.reset();
    } else if (r.type == "ENDTAB") {
        // Without this reset, a record after the end of a table would still be compared with that
        // table's handle.
        walk.table.reset();
    } else if (r.type != "EOF" && r.type != "CLASS") {
        // CLASS and EOF records have no handle or owner, so the object checks would refuse them.
        walkObject(walk, r);
    }
}

} // namespace

void checkDxfStructure(const QByteArray& bytes)
{
    DxfValueStore store;
    DxfLines lines(bytes, store);
    if (lines.count() % 2 != 0)
        fail(QStringLiteral("incomplete tag pair"));

    // One pass: records are walked as they end. A fault of the walk waits
    // until every group code was read, since a bad code is the first fault.
    Walk walk;
    walk.handles.reserve(std::size_t(lines.count() / 24)); // about one object per dozen tags
    std::optional<std::string> walkFault;
    std::vector<Tag> head; // tags before the first record
    std::vector<Tag> tags;
    std::optional<QByteArrayView> type;
    // Kept outside the loop for the EOF test at the end; the code -1 cannot pass for a record
    // start if there are no tags.
    Tag last{-1, {}};
    // Walks the record that has just ended, or the tags before the first record if none was open.
    // After a fault it does nothing, so the first fault is the one kept.
    const auto endRecord = [&] {
        if (walkFault)
            return;
        try {
            if (type)
                walkRecord(walk, Record{*type, tags.data(), tags.data() + tags.size()});
            else
                readHandleSeed(walk, head.data(), head.data() + head.size());
        } catch (const std::runtime_error& error) {
            walkFault = error.what();
        }
    };
    for (qsizetype i = 0; i < lines.count(); i += 2) {
        const std::optional<std::int32_t> code = dxfInteger(store.trimmed(lines.next()));
        if (!code)
            fail(QStringLiteral("invalid group code"));
        last = {*code, store.trimmed(lines.next())};
        // From here on only the group codes are still checked; no more records are gathered.
        if (walkFault)
            continue;
        if (last.code == 0) {
            if (!type)
                head.push_back(last); // the tag after a seed variable may be this one
            // Must run before type and tags are replaced, because the record points into the tag
            // list.
            endRecord();
            type = last.value;
            tags.clear();
        } else {
            (type ? tags : head).push_back(last);
        }
    }
    // No further group-0 tag follows the last record, so it is ended here.
    endRecord();
    if (walkFault)
        throw std::runtime_error(*walkFault);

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
    // The seed is the next handle to give out and must lie above all used ones: with 2F as the
    // largest handle, 30 is the smallest seed accepted. A file without a seed leaves it at 0 and
    // fails.
    if (!(walk.acadApp && walk.standardStyle && walk.layerZero && walk.modelSpace && walk.paperSpace
          && walk.rootDictionary && walk.groupDictionary && walk.handleSeed > walk.largestHandle))
        fail(QStringLiteral("incomplete database defaults / HANDSEED"));

    // All handles are known by now, so references to later objects are resolved too.
    for (const auto& [owner, pointer] : walk.pointers) {
        if (!walk.handles.contains(key(pointer)))
            fail(QStringLiteral("dangling handle ") + dxfText(pointer) + QStringLiteral(" in ") + dxfText(owner));
    }
    if (last.code != 0 || last.value != "EOF")
        fail(QStringLiteral("missing EOF"));
}

} // namespace ruvo

/*
 * Turns a list of entities into project JSON and back. Writing renders the entities in chunks,
 * joins the pieces in list order and inserts them as text into the root's empty objects array.
 * Reading takes the items either from byte ranges that splitObjectsArray found or from an already
 * parsed document; both go through readItems, and readObjectsDocument then checks the header and
 * validates the whole list. Neither the order of the result nor the fault reported depends on
 * which chunk finishes first.
 */
#include "model/document/objects_document.h"

#include "model/records/entity_json.h"
#include "model/document/objects_array_split.h"
#include "model/document/parallel_chunks.h"
#include "model/document/scene_validation.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <stdexcept>

namespace ruvo {

QJsonObject writeObjectsDocument(const std::vector<Entity>& entities)
{
    QJsonArray objects;
    for (const Entity& e : entities)
        objects.append(writeEntityJson(e));
    QJsonObject document;
    document.insert(QLatin1String("format"), QStringLiteral("Solvane"));
    document.insert(QLatin1String("version"), 1);
    document.insert(QLatin1String("units"), QStringLiteral("mm"));
    document.insert(QLatin1String("geometry"), QStringLiteral("OCCT parametric BRep"));
    document.insert(QLatin1String("objects"), objects);
    return document;
}

namespace {

// Entities are written in chunks of this many per thread at least.
constexpr std::size_t entitiesPerChunk = 64;

// The root's empty objects array as the indented writer gives it; keys at the
// root are the only text after a line break and four blanks, and there is one
// "objects" key, so this cannot occur anywhere else.
constexpr char emptyObjects[] = "\n    \"objects\": [\n    ]";

// One entity as an item of the root's objects array: every line two levels in.
void appendEntityItem(QByteArray& out, const Entity& entity, bool last)
{
    // The indented writer ends its text with a line break, so the last pass handles the closing
    // brace and leaves start at the text's size. That is where the comma goes, on the brace's own
    // line. A key four blanks in lands twelve blanks in.
    const QByteArray text = QJsonDocument(writeEntityJson(entity)).toJson(QJsonDocument::Indented);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        out.append("        ", 8);
        out.append(text.constData() + start, end - start);
        start = end + 1;
        if (start >= text.size() && !last)
            out.append(',');
        out.append('\n');
    }
}

} // namespace

QByteArray objectsJsonItems(const std::vector<Entity>& entities)
{
    const std::size_t count = entities.size();
    // Rounds up, with one empty chunk for an empty list: 130 entities give 193 / 64 = 3 chunks, of
    // 64, 64 and 2.
    const std::size_t chunks = std::max<std::size_t>(1, (count + entitiesPerChunk - 1) / entitiesPerChunk);
    std::vector<QByteArray> pieces(chunks);
    forEachChunk(chunks, 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t chunk = begin; chunk < end; ++chunk) {
            // Each chunk fills a buffer of its own, so no lock is needed. The comma is left out by
            // the position in the whole list, not in the chunk, so the pieces join without further
            // separators.
            const std::size_t last = std::min(count, (chunk + 1) * entitiesPerChunk);
            for (std::size_t i = chunk * entitiesPerChunk; i < last; ++i)
                appendEntityItem(pieces[chunk], entities[i], i + 1 == count);
        }
    });
    qsizetype size = 0;
    for (const QByteArray& piece : pieces)
        size += piece.size();
    QByteArray items;
    items.reserve(size);
    for (const QByteArray& piece : pieces)
        items.append(piece);
    return items;
}

QByteArray indentedWithObjects(const QJsonObject& root, const QByteArray& items)
{
    QByteArray text = QJsonDocument(root).toJson(QJsonDocument::Indented);
    // With no items the root's own empty array is already the right text.
    if (items.isEmpty())
        return text;
    // A second match would make the place ambiguous, so it is refused just like none at all.
    const qsizetype at = text.indexOf(emptyObjects);
    if (at < 0 || text.indexOf(emptyObjects, at + 1) >= 0)
        throw std::logic_error("Objects array not found in the written document");
    // Between "[\n" and the closing "    ]".
    text.insert(at + qsizetype(sizeof(emptyObjects)) - 1 - 5, items);
    return text;
}

QByteArray objectsDocumentBytes(const std::vector<Entity>& entities)
{
    return indentedWithObjects(writeObjectsDocument({}), objectsJsonItems(entities));
}

namespace {

// Reads count items on all cores; itemAt(i) gives item i, or nothing when it is
// not well-formed, which stops the reading. Every item is still parsed after a
// fault, as a later malformed one goes before any fault.
template <class ItemAt>
std::optional<ObjectItemsRead> readItems(std::size_t count, const ItemAt& itemAt)
{
    const std::size_t chunks = std::max<std::size_t>(1, (count + entitiesPerChunk - 1) / entitiesPerChunk);
    std::vector<std::vector<Entity>> pieces(chunks);
    std::vector<std::exception_ptr> faults(chunks);
    // Shared by all chunks as a signal to stop early. Relaxed reads are enough in the loop, as a
    // chunk that sees it late only does some needless parsing.
    std::atomic<bool> malformed{false};
    forEachChunk(chunks, 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t chunk = begin; chunk < end; ++chunk) {
            const std::size_t last = std::min(count, (chunk + 1) * entitiesPerChunk);
            pieces[chunk].reserve(last - chunk * entitiesPerChunk);
            for (std::size_t i = chunk * entitiesPerChunk; i < last; ++i) {
                if (malformed.load(std::memory_order_relaxed))
                    return;
                try {
                    const std::optional<QJsonObject> item = itemAt(i);
                    if (!item) {
                        malformed = true;
                        return;
                    }
                    // Once the chunk has a fault its entities will not be used, so later items are
                    // only parsed to learn whether they are well-formed.
                    if (!faults[chunk])
                        pieces[chunk].push_back(readEntityJson(*item));
                } catch (...) {
                    // Items run in ascending order within a chunk, so the first fault kept is the
                    // chunk's earliest.
                    if (!faults[chunk])
                        faults[chunk] = std::current_exception();
                }
            }
        }
    });
    // Goes before the faults, so that malformed JSON is told apart from a well-formed item with
    // bad content.
    if (malformed)
        return std::nullopt;
    ObjectItemsRead read;
    read.count = count;
    // Chunks follow the list's order: with faults at items 10 and 70, chunk 0 supplies the one for
    // item 10, even if chunk 1 failed sooner.
    for (const std::exception_ptr& fault : faults)
        if (!read.fault)
            read.fault = fault;
    read.entities.reserve(count);
    for (std::vector<Entity>& piece : pieces)
        std::move(piece.begin(), piece.end(), std::back_inserter(read.entities));
    return read;
}

} // namespace

std::optional<ObjectItemsRead> readObjectItems(const QByteArray& bytes, const ObjectsArraySplit& split)
{
    return readItems(split.items.size(), [&](std::size_t i) -> std::optional<QJsonObject> {
        // The offsets count from the start of the same bytes that were split. fromRawData refers
        // to them without a copy, so they must stay alive and unchanged during the read.
        const ObjectsArraySplit::Item& item = split.items[i];
        QJsonParseError error{};
        const QJsonDocument document
            = QJsonDocument::fromJson(QByteArray::fromRawData(bytes.constData() + item.offset, item.size), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return std::nullopt;
        return document.object();
    });
}

// With items given, the document's own array only has to exist and may be empty, since count and
// entities come from items. Without them, the array is read here.
std::vector<Entity> readObjectsDocument(const QJsonObject& document, ObjectItemsRead* items)
{
    const QJsonValue format = document.value(QLatin1String("format"));
    const QJsonValue version = document.value(QLatin1String("version"));
    if (!format.isString() || format.toString() != QLatin1String("Solvane") || !version.isDouble()
        || version.toDouble() != 1.0)
        throw std::runtime_error("Unsupported project format/version");
    const QJsonValue units = document.value(QLatin1String("units"));
    if (!units.isString() || units.toString() != QLatin1String("mm"))
        throw std::runtime_error("Only millimetre projects are supported");
    const QJsonValue objects = document.value(QLatin1String("objects"));
    if (!objects.isArray())
        throw std::runtime_error("Missing objects");
    const QJsonArray array = objects.toArray();
    const std::size_t count = items ? items->count : static_cast<std::size_t>(array.size());
    // Checked before the array is read, so an oversized list is refused without converting its
    // entities.
    if (count > maxSceneEntities)
        throw std::runtime_error("Too many objects");

    // Read on all cores; the first fault in the list's order is the one reported.
    std::optional<ObjectItemsRead> read;
    if (!items) {
        // A value that is not an object throws and so becomes a fault in its place in the list.
        // This reader never returns nothing, so read holds a value when it is dereferenced below.
        read = readItems(count, [&](std::size_t i) -> std::optional<QJsonObject> {
            const QJsonValue value = array.at(qsizetype(i));
            if (!value.isObject())
                throw std::runtime_error("Invalid object");
            return value.toObject();
        });
        items = &*read;
    }
    // Held back until now, so an unsupported format, wrong units or too many objects is reported
    // ahead of a fault in one item.
    if (items->fault)
        std::rethrow_exception(items->fault);
    // Moves the entities out of the caller's items, which cannot be read a second time.
    std::vector<Entity> entities = std::move(items->entities);
    validateEntities(entities);
    return entities;
}

} // namespace ruvo

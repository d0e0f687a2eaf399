/*
 * Validates the settings of a drawing view and converts them to and from JSON. Reading runs in two
 * stages: drawingViewFromJson checks JSON types while it fills a fresh view, then calls validate,
 * which holds the rules on ranges, lengths and uniqueness. Both stop with an exception at the
 * first fault, so a caller gets a complete valid view or none. Writing does not validate, so a
 * view edited in memory has to pass validate first if its JSON is to be readable again. Apart from
 * two constant name lists, the functions share no state.
 */
#include "model/records/drawing_view.h"

#include "model/records/drawing_dimension.h"
#include "model/records/json_point.h"

#include <QColor>
#include <QJsonArray>
#include <QJsonValue>
#include <QSet>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace ruvo {

namespace {

// Because of [[noreturn]], code after a failed check is never reached, which lets callers
// dereference an optional right after testing it. The message is the text that the caller of
// validate or drawingViewFromJson finds in the exception.
[[noreturn]] void fail(const char* message)
{
    throw std::runtime_error(message);
}

// Keeps the list order. An empty list gives an empty array rather than a missing key, which
// matters because the reader insists on arrays for sources and phases.
QJsonArray stringArray(const QList<QString>& list)
{
    QJsonArray array;
    for (const QString& s : list)
        array.append(s);
    return array;
}

// The limit itself is allowed on both sides: with a limit of 360, both 360.0 and -360.0 pass and
// 360.5 does not. NaN and the infinities are refused.
bool finiteWithin(double v, double limit)
{
    return std::isfinite(v) && std::abs(v) <= limit;
}

// Phases are compared with these spellings exactly, including case, and the same text is stored in
// the JSON. Renaming an entry would make saved views that use the old name fail validation. The
// static list outlives the call, so returning a reference is sound.
const QStringList& phaseNames()
{
    static const QStringList names{QStringLiteral("Existing"), QStringLiteral("Demolition"),
        QStringLiteral("New Construction"), QStringLiteral("Temporary"),
        QStringLiteral("Hidden / Reference")};
    return names;
}

bool knownDimensionRule(const QString& rule)
{
    static const QStringList rules{QStringLiteral("overall"), QStringLiteral("width"),
        QStringLiteral("height"), QStringLiteral("depth"), QStringLiteral("internal"),
        QStringLiteral("thickness"), QStringLiteral("holes"), QStringLiteral("horizontal"),
        QStringLiteral("vertical"), QStringLiteral("aligned")};
    // Only the prefix is tested for edge rules, so whatever follows "edge:" is accepted here. The
    // other rules must match a listed word exactly.
    return rules.contains(rule) || rule.startsWith(QStringLiteral("edge:"));
}

// Checks one entry of dimensionEdits together with its map key. The bound on offset and position
// is strict, so exactly 10,000,000 is refused here although finiteWithin accepts it for notes and
// symbols. Text height must be above 0 and may reach 1000. The colour can be any text that QColor
// parses, such as "#597e86" or a colour name.
bool validPresentation(const QString& key, const DimensionPresentation& p)
{
    auto inside = [](double v) { return std::isfinite(v) && std::abs(v) < 10'000'000.0; };
    return !key.isEmpty() && inside(p.offset) && inside(p.x) && inside(p.y)
        && std::isfinite(p.textHeight) && p.textHeight > 0.0 && p.textHeight <= 1000.0
        && QColor(p.color).isValid();
}

} // namespace

// Without a plan category every kind is shown. Otherwise the kinds are split in two with no
// overlap, so a symbol appears in exactly one of the power and lighting plans.
bool symbolInPlan(int plan, int kind)
{
    if (plan == ElectricalPlanNone)
        return true;
    // The ranges are the numeric values of ElectricalKind: 2 to 4 are the plain switches, 18 to 23
    // the two-way switches and lights. For example, CeilingLight (21) is shown in plan 2 but not
    // in plan 1, while ExhaustFan (24) is the reverse. Renumbering that enum, or adding a lighting
    // kind, means changing these ranges.
    const bool lighting = (kind >= 2 && kind <= 4) || (kind >= 18 && kind <= 23);
    return plan == ElectricalPlanLighting ? lighting : !lighting;
}

void DrawingView::validate() const
{
    // The cast to unsigned folds the negative check into the upper bound: -1 becomes a huge number
    // and fails the same comparison. The view type, section axis and symbol kind are tested in the
    // same way.
    if (unsigned(electricalPlan) >= 3u)
        fail("Invalid electrical plan category");
    // The longest accepted id has 127 QString units. The same bound applies to the frame group,
    // omitted parts, sources, automatic dimension keys and symbol ids.
    if (id.isEmpty() || id.size() >= 128 || sourceProjectId.isEmpty())
        fail("Invalid drawing identity");
    // A name of blanks only is refused, but the length is measured on the untrimmed text, so
    // surrounding spaces count towards the 256.
    if (name.trimmed().isEmpty() || name.size() > 256)
        fail("Invalid drawing name");
    if (unsigned(type) >= 8u)
        fail("Unsupported view type");
    // An empty group id is valid; only the length is limited.
    if (frameGroupId.size() >= 128)
        fail("Invalid drawing frame group");
    if (excludedIds.size() > 10'000)
        fail("Too many omitted drawing parts");
    for (const QString& part : excludedIds)
        if (part.isEmpty() || part.size() >= 128)
            fail("Invalid omitted part");
    // Elevation needs its own test because its limit is 89 degrees either way, so straight up or
    // down (90) cannot be set as an angle. Azimuth may be anything from -360 to 360.
    if (!finiteWithin(azimuth, 360.0) || !std::isfinite(elevation) || elevation < -89.0
        || elevation > 89.0)
        fail("Invalid custom view angle");
    if (unsigned(sectionAxis) >= 3u)
        fail("Invalid section axis");
    if (!finiteWithin(sectionDepth, 10'000'000.0))
        fail("Invalid section depth");
    if (!std::isfinite(scale) || scale < 1.0 || scale > 1000.0)
        fail("Invalid drawing scale");
    if (!std::isfinite(electricalSymbolScale) || electricalSymbolScale < 0.1
        || electricalSymbolScale > 10.0)
        fail("Invalid plan electrical symbol scale");
    // The cap comes before the duplicate search so that the set below never grows beyond 10,000
    // entries. Both checks give the same message.
    if (sources.size() > 10'000)
        fail("Duplicate/excess source references");
    {
        QSet<QString> seen;
        seen.reserve(sources.size());
        for (const QString& source : sources) {
            if (seen.contains(source))
                fail("Duplicate/excess source references");
            seen.insert(source);
        }
    }
    for (const QString& source : sources)
        if (source.isEmpty() || source.size() >= 128)
            fail("Invalid source reference");
    // An empty phase list passes, since only the entries present are compared.
    for (const QString& phase : phases)
        if (!phaseNames().contains(phase))
            fail("Invalid drawing phase");
    // The signature is held as raw bytes, so the 32 here matches 64 hex digits in the JSON. Empty
    // is also valid and is the state after an interior view has been converted on reading.
    if (!generatedSignature.isEmpty() && generatedSignature.size() != 32)
        fail("Invalid drawing signature");
    if (notes.size() > 1000)
        fail("Too many drawing notes");
    for (auto it = dimensionEdits.cbegin(); it != dimensionEdits.cend(); ++it)
        if (!validPresentation(it.key(), it.value()))
            fail("Invalid drawing dimension presentation");
    if (autoDimensions.size() > 10'000)
        fail("Too many auto dimension requests");
    for (auto it = autoDimensions.cbegin(); it != autoDimensions.cend(); ++it) {
        // A key may have an empty rule list, but no more than 1000 rules.
        if (it.key().isEmpty() || it.key().size() >= 128 || it.value().size() > 1000)
            fail("Invalid auto dimension request");
        for (const QString& rule : it.value())
            if (!knownDimensionRule(rule))
                fail("Unknown dimension rule");
    }
    if (symbols.size() > 10'000)
        fail("Too many drawing symbols");
    {
        QSet<QString> seen;
        for (const DrawingSymbol& symbol : symbols) {
            // The id is looked up before it is inserted, so the second of two equal ids is the one
            // that fails. Notes have their own set, so a note and a symbol may share an id.
            if (symbol.id.isEmpty() || symbol.id.size() >= 128 || seen.contains(symbol.id))
                fail("Invalid/duplicate drawing symbol ID");
            seen.insert(symbol.id);
            // Valid kinds run from 0 to 25, as in ElectricalKind. A new kind needs this bound
            // raised, or views containing it can be neither validated nor read.
            if (unsigned(symbol.kind) >= 26u)
                fail("Unknown electrical symbol");
            if (!std::isfinite(symbol.size) || symbol.size < 1.0 || symbol.size > 10'000.0
                || !finiteWithin(symbol.rotation, 360.0))
                fail("Invalid electrical symbol size/angle");
            if (!finiteWithin(symbol.x, 10'000'000.0) || !finiteWithin(symbol.y, 10'000'000.0))
                fail("Invalid electrical symbol position");
        }
    }
    {
        QSet<QString> seen;
        for (const DrawingNote& note : notes) {
            if (note.id.isEmpty() || seen.contains(note.id))
                fail("Invalid/duplicate annotation ID");
            seen.insert(note.id);
            // Text of blanks only counts as empty. Line feed and carriage return are tested
            // separately because either one alone would break the single-line rule.
            if (note.text.trimmed().isEmpty() || note.text.size() > 4096
                || note.text.contains(QLatin1Char('\n')) || note.text.contains(QLatin1Char('\r')))
                fail("Use a single-line note of 1–4096 characters");
            if (!finiteWithin(note.x, 10'000'000.0) || !finiteWithin(note.y, 10'000'000.0))
                fail("Invalid note coordinates");
        }
    }
}

// Looks the key up without inserting it, so asking about a dimension never creates an override.
// The result is a copy; changing it does not alter the view.
DimensionPresentation DrawingView::dimensionPresentation(const QString& key) const
{
    return dimensionEdits.value(key, DimensionPresentation{});
}

// A dimension without an override gets the default presentation, which is visible and not deleted,
// so it counts as shown.
bool DrawingView::isDimensionHidden(const DrawingDimension& dimension) const
{
    const DimensionPresentation p = dimensionPresentation(dimensionKey(dimension));
    return !p.visible || p.deleted;
}

// The key names and value types must stay in step with drawingViewFromJson, which refuses the view
// if a required key is missing or has the wrong type.
QJsonObject drawingViewToJson(const DrawingView& view)
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), view.id);
    o.insert(QStringLiteral("name"), view.name);
    o.insert(QStringLiteral("sourceProjectId"), view.sourceProjectId);
    // toHex writes lower-case digits, and the reader accepts only that form. An empty signature
    // becomes an empty string, so the key is still present as the reader requires.
    o.insert(QStringLiteral("generatedSignature"),
        QString::fromLatin1(view.generatedSignature.toHex()));
    // A fixed value, not a setting of the view; the reader rejects any other projection.
    o.insert(QStringLiteral("projection"), QStringLiteral("orthographic"));
    o.insert(QStringLiteral("type"), view.type);
    o.insert(QStringLiteral("scale"), view.scale);
    o.insert(QStringLiteral("hiddenLines"), view.hiddenLines);
    o.insert(QStringLiteral("dimensions"), view.dimensions);
    o.insert(QStringLiteral("sources"), stringArray(view.sources));
    o.insert(QStringLiteral("phases"), stringArray(view.phases));
    QJsonArray notes;
    for (const DrawingNote& note : view.notes)
        notes.append(QJsonObject{{QStringLiteral("id"), note.id},
            {QStringLiteral("text"), note.text}, {QStringLiteral("objectId"), note.objectId},
            {QStringLiteral("x"), note.x}, {QStringLiteral("y"), note.y}});
    o.insert(QStringLiteral("notes"), notes);
    // JSON numbers are handled as doubles, which hold whole numbers exactly only up to 2^53. The
    // reader refuses 9007199254740991 and above.
    o.insert(QStringLiteral("lastGeneratedRevision"), double(view.lastGeneratedRevision));
    o.insert(QStringLiteral("electricalPlan"), view.electricalPlan);
    o.insert(QStringLiteral("electricalSymbolScale"), view.electricalSymbolScale);
    o.insert(QStringLiteral("faceColors"), view.faceColors);
    o.insert(QStringLiteral("interior"), view.interior);
    o.insert(QStringLiteral("excludedIds"), stringArray(view.excludedIds));
    o.insert(QStringLiteral("frameGroupId"), view.frameGroupId);
    o.insert(QStringLiteral("azimuth"), view.azimuth);
    o.insert(QStringLiteral("elevation"), view.elevation);
    o.insert(QStringLiteral("sectionAxis"), view.sectionAxis);
    o.insert(QStringLiteral("sectionDepth"), view.sectionDepth);
    o.insert(QStringLiteral("sectionReverse"), view.sectionReverse);
    o.insert(QStringLiteral("include3DDimensions"), view.include3DDimensions);
    QJsonObject edits;
    // The dimension keys become the property names of the JSON object, so each override is found
    // again by the same key.
    for (auto it = view.dimensionEdits.cbegin(); it != view.dimensionEdits.cend(); ++it) {
        const DimensionPresentation& p = it.value();
        edits.insert(it.key(), QJsonObject{{QStringLiteral("offset"), p.offset},
            {QStringLiteral("textHeight"), p.textHeight}, {QStringLiteral("x"), p.x},
            {QStringLiteral("y"), p.y}, {QStringLiteral("color"), p.color},
            {QStringLiteral("visible"), p.visible}, {QStringLiteral("deleted"), p.deleted}});
    }
    o.insert(QStringLiteral("dimensionEdits"), edits);
    QJsonObject autoDims;
    for (auto it = view.autoDimensions.cbegin(); it != view.autoDimensions.cend(); ++it)
        autoDims.insert(it.key(), stringArray(it.value()));
    o.insert(QStringLiteral("autoDimensions"), autoDims);
    QJsonArray symbols;
    for (const DrawingSymbol& s : view.symbols)
        symbols.append(QJsonObject{{QStringLiteral("id"), s.id}, {QStringLiteral("kind"), s.kind},
            {QStringLiteral("existing"), s.existing}, {QStringLiteral("x"), s.x},
            {QStringLiteral("y"), s.y}, {QStringLiteral("size"), s.size},
            {QStringLiteral("rotation"), s.rotation}});
    o.insert(QStringLiteral("symbols"), symbols);
    return o;
}

// Required keys throw when missing, while optional ones keep or receive a default. Most range
// checks are left to validate at the end, so the view is not to be relied on before that call. It
// is a local value, and a throw discards whatever was filled in so far.
DrawingView drawingViewFromJson(const QJsonObject& o)
{
    DrawingView view;
    if (o.contains(QStringLiteral("electricalPlan"))) {
        const auto plan = wholeNumber(o.value(QStringLiteral("electricalPlan")));
        if (!plan)
            fail("Invalid electrical plan category");
        // An absent key leaves the member's default, ElectricalPlanNone. The range of the plan is
        // checked later by validate.
        view.electricalPlan = *plan;
    }
    if (o.contains(QStringLiteral("electricalSymbolScale"))) {
        const QJsonValue v = o.value(QStringLiteral("electricalSymbolScale"));
        if (!v.isDouble())
            fail("Invalid plan electrical symbol scale");
        view.electricalSymbolScale = v.toDouble();
    }
    for (const char* key : {"id", "name", "sourceProjectId", "generatedSignature"})
        if (!o.value(QLatin1String(key)).isString())
            fail("Missing drawing metadata");
    if (o.value(QStringLiteral("projection")).toString() != QStringLiteral("orthographic")
        || !o.value(QStringLiteral("projection")).isString())
        fail("Unsupported projection");
    // The -1 stands for "no whole number", so a missing or unusable type fails the same range
    // check as a negative one.
    const int type = wholeNumber(o.value(QStringLiteral("type"))).value_or(-1);
    if (type < 0 || type >= 8)
        fail("Invalid drawing type");
    if (!o.value(QStringLiteral("scale")).isDouble() || !o.value(QStringLiteral("hiddenLines")).isBool()
        || !o.value(QStringLiteral("dimensions")).isBool())
        fail("Invalid drawing options");
    if (!o.value(QStringLiteral("sources")).isArray() || !o.value(QStringLiteral("phases")).isArray()
        || !o.value(QStringLiteral("notes")).isArray())
        fail("Missing drawing references/annotations");
    const QJsonValue revision = o.value(QStringLiteral("lastGeneratedRevision"));
    // The default of -1 makes a non-number fail the range test too. Writing the tests as negated
    // comparisons also catches NaN, for which every comparison is false. The floor comparison
    // refuses fractions: 3.5 differs from 3. These checks must precede the cast to an unsigned
    // integer further down.
    const double revisionValue = revision.toDouble(-1.0);
    if (!revision.isDouble() || !(revisionValue >= 0.0) || !(revisionValue < 9007199254740991.0)
        || revisionValue != std::floor(revisionValue))
        fail("Invalid drawing revision");

    view.id = o.value(QStringLiteral("id")).toString();
    view.name = o.value(QStringLiteral("name")).toString();
    view.sourceProjectId = o.value(QStringLiteral("sourceProjectId")).toString();

    const QJsonValue faceColors = o.value(QStringLiteral("faceColors"));
    const QJsonValue interior = o.value(QStringLiteral("interior"));
    if (!absentOrOfType(faceColors, QJsonValue::Bool) || !absentOrOfType(interior, QJsonValue::Bool))
        fail("Invalid drawing colour/interior flag");
    view.faceColors = faceColors.toBool(false);
    view.interior = interior.toBool(false);

    if (o.contains(QStringLiteral("excludedIds"))) {
        const QJsonValue v = o.value(QStringLiteral("excludedIds"));
        if (!v.isArray())
            fail("Invalid omitted drawing parts");
        for (const QJsonValue& part : v.toArray()) {
            if (!part.isString())
                fail("Invalid omitted drawing part");
            view.excludedIds.append(part.toString());
        }
    }
    if (o.contains(QStringLiteral("frameGroupId"))) {
        const QJsonValue v = o.value(QStringLiteral("frameGroupId"));
        if (!v.isString())
            fail("Invalid frame group");
        view.frameGroupId = v.toString();
    }
    const QJsonValue azimuth = o.value(QStringLiteral("azimuth"));
    const QJsonValue elevation = o.value(QStringLiteral("elevation"));
    if (!absentOrOfType(azimuth, QJsonValue::Double) || !absentOrOfType(elevation, QJsonValue::Double))
        fail("Invalid custom view angle");
    // The fallbacks for both angles repeat the member defaults in DrawingView; change them
    // together, or a view read without these keys will differ from a newly made one.
    view.azimuth = azimuth.toDouble(45.0);
    view.elevation = elevation.toDouble(35.264389682754654);

    // These three settings do not throw on a wrong JSON type but fall back to axis 1, not reversed
    // and depth 300. A value that is read but lies out of range is still refused by validate.
    view.sectionAxis = wholeNumber(o.value(QStringLiteral("sectionAxis"))).value_or(1);
    view.sectionReverse = o.value(QStringLiteral("sectionReverse")).toBool(false);
    view.sectionDepth = o.value(QStringLiteral("sectionDepth")).toDouble(300.0);
    view.type = type;
    view.scale = o.value(QStringLiteral("scale")).toDouble();
    view.hiddenLines = o.value(QStringLiteral("hiddenLines")).toBool();
    view.dimensions = o.value(QStringLiteral("dimensions")).toBool();

    // A new view starts with two default phases. Without this clear, a stored list holding only
    // "Demolition" would come back with three entries.
    view.phases.clear();
    for (const QJsonValue& source : o.value(QStringLiteral("sources")).toArray()) {
        if (!source.isString())
            fail("Invalid source ID");
        view.sources.append(source.toString());
    }
    for (const QJsonValue& phase : o.value(QStringLiteral("phases")).toArray()) {
        if (!phase.isString())
            fail("Invalid phase");
        view.phases.append(phase.toString());
    }

    const QString signatureText = o.value(QStringLiteral("generatedSignature")).toString();
    // fromHex skips characters that are not hex digits instead of reporting them, so the bytes are
    // encoded again and compared with the text. This refuses stray characters, an odd number of
    // digits and capitals: "AB" decodes to one byte that encodes as "ab". The length is left to
    // validate.
    const QByteArray signature = QByteArray::fromHex(signatureText.toLatin1());
    if (QString::fromLatin1(signature.toHex()) != signatureText)
        fail("Invalid hex signature");
    view.generatedSignature = signature;
    view.lastGeneratedRevision = std::uint64_t(revisionValue);

    for (const QJsonValue& value : o.value(QStringLiteral("notes")).toArray()) {
        if (!value.isObject())
            fail("Invalid note");
        const QJsonObject n = value.toObject();
        if (!n.value(QStringLiteral("id")).isString() || !n.value(QStringLiteral("text")).isString()
            || !n.value(QStringLiteral("objectId")).isString())
            fail("Invalid note metadata");
        if (!n.value(QStringLiteral("x")).isDouble() || !n.value(QStringLiteral("y")).isDouble())
            fail("Invalid note position");
        // The values follow the member order of DrawingNote. Its first three members are all
        // strings, so reordering them there would swap values here without a compile error.
        view.notes.push_back(DrawingNote{n.value(QStringLiteral("id")).toString(),
            n.value(QStringLiteral("text")).toString(), n.value(QStringLiteral("objectId")).toString(),
            n.value(QStringLiteral("x")).toDouble(), n.value(QStringLiteral("y")).toDouble()});
    }

    if (o.contains(QStringLiteral("dimensionEdits"))) {
        const QJsonValue v = o.value(QStringLiteral("dimensionEdits"));
        if (!v.isObject())
            fail("Invalid dimension presentation map");
        const QJsonObject edits = v.toObject();
        for (auto it = edits.constBegin(); it != edits.constEnd(); ++it) {
            // An entry that is not an object turns into an empty one, which then fails the number
            // check just below.
            const QJsonObject e = it.value().toObject();
            for (const char* key : {"offset", "textHeight", "x", "y"})
                if (!e.value(QLatin1String(key)).isDouble())
                    fail("Invalid dimension presentation value");
            if (!e.value(QStringLiteral("color")).isString())
                fail("Invalid dimension colour");
            const QJsonValue visible = e.value(QStringLiteral("visible"));
            const QJsonValue deleted = e.value(QStringLiteral("deleted"));
            if (!absentOrOfType(visible, QJsonValue::Bool) || !absentOrOfType(deleted, QJsonValue::Bool))
                fail("Invalid dimension visibility");
            DimensionPresentation p;
            p.offset = e.value(QStringLiteral("offset")).toDouble();
            p.textHeight = e.value(QStringLiteral("textHeight")).toDouble();
            p.x = e.value(QStringLiteral("x")).toDouble();
            p.y = e.value(QStringLiteral("y")).toDouble();
            p.color = e.value(QStringLiteral("color")).toString();
            // The two flags are optional, unlike the numbers and the colour; without them the
            // dimension is visible and not deleted.
            p.visible = visible.toBool(true);
            p.deleted = deleted.toBool(false);
            view.dimensionEdits.insert(it.key(), p);
        }
    }

    view.include3DDimensions = o.value(QStringLiteral("include3DDimensions")).toBool(false);

    if (o.contains(QStringLiteral("autoDimensions"))) {
        const QJsonValue v = o.value(QStringLiteral("autoDimensions"));
        if (!v.isObject())
            fail("Invalid automatic dimension rules");
        const QJsonObject rules = v.toObject();
        for (auto it = rules.constBegin(); it != rules.constEnd(); ++it) {
            if (!it.value().isArray())
                fail("Invalid automatic dimension options");
            // The index operator creates the entry before any rule is read, so a key with an empty
            // array is kept as a key with no rules.
            QList<QString>& list = view.autoDimensions[it.key()];
            for (const QJsonValue& rule : it.value().toArray()) {
                if (!rule.isString())
                    fail("Invalid automatic dimension option");
                list.append(rule.toString());
            }
        }
    }

    if (o.contains(QStringLiteral("symbols"))) {
        const QJsonValue v = o.value(QStringLiteral("symbols"));
        if (!v.isArray())
            fail("Invalid drawing symbol array");
        for (const QJsonValue& value : v.toArray()) {
            if (!value.isObject())
                fail("Invalid drawing symbol");
            const QJsonObject s = value.toObject();
            if (!s.value(QStringLiteral("id")).isString() || !s.value(QStringLiteral("existing")).isBool())
                fail("Invalid drawing symbol identity/phase");
            for (const char* key : {"kind", "x", "y", "size", "rotation"})
                if (!s.value(QLatin1String(key)).isDouble())
                    fail("Invalid drawing symbol number");
            DrawingSymbol symbol;
            const auto kind = wholeNumber(s.value(QStringLiteral("kind")));
            if (!kind)
                fail("Invalid drawing symbol kind");
            // Kept as a plain number; validate decides whether it is a known kind.
            symbol.kind = *kind;
            symbol.id = s.value(QStringLiteral("id")).toString();
            symbol.existing = s.value(QStringLiteral("existing")).toBool();
            symbol.x = s.value(QStringLiteral("x")).toDouble();
            symbol.y = s.value(QStringLiteral("y")).toDouble();
            symbol.size = s.value(QStringLiteral("size")).toDouble();
            symbol.rotation = s.value(QStringLiteral("rotation")).toDouble();
            view.symbols.push_back(symbol);
        }
    }

    // Interior views used to be stored as custom views; they are front views now.
    if (view.interior && view.type == DrawingCustom) {
        // This has to come after the signature and revision have been read, or the stored values
        // would overwrite the reset. Both described the custom view, so they are dropped along
        // with its angles; an empty signature and revision 0 pass validation.
        view.type = DrawingFront;
        view.azimuth = 0.0;
        view.elevation = 0.0;
        view.generatedSignature.clear();
        view.lastGeneratedRevision = 0;
    }

    // Runs last so that it sees the converted view. An interior custom view stored with an azimuth
    // of 400, for example, has been set to 0 by now and passes.
    view.validate();
    return view;
}

} // namespace ruvo

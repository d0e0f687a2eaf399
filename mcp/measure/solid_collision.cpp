/*
 * Finds which CAD solids placed in a scene share volume or touch, and reports them as JSON.
 * measureSolidCollisions first gathers the solids: the resolver gives each entity a world
 * transform and a mask of the requested ids it falls under, and entities without a usable solid go
 * to an unsupported list. It then sorts the solids by minimum x and sweeps them, so cheap box
 * tests thin out the pairs before testPair runs exact geometry on the rest. A failure in one
 * entity or pair is recorded and turns the status to partial, whereas cancellation is thrown out
 * of the whole run.
 */
#include "mcp/measure/solid_collision.h"

#include "geometry/exact/entity_shape.h"
#include "model/document/cad_task.h"
#include "model/records/scene_hierarchy.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSet>

#include <BRepAlgoAPI_Common.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <Message_Report.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopLoc_Location.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace ruvo {

namespace {

// Caps the detail lists but not the counters: 170 contacts and no overlaps give a contact count of
// 170 and 160 listed pairs.
constexpr int kListLimit = 160;

// With a null progress the run cannot be cancelled. Calls belong outside the try blocks below,
// whose std::exception handlers would turn the cancellation into an ordinary unsupported object or
// unverified pair.
void checkCancel(const std::shared_ptr<CadTaskProgress>& progress)
{
    if (progress && progress->cancelled.load())
        throw std::runtime_error("Solid collision measurement was cancelled.");
}

QString failureText(const Standard_Failure& failure)
{
    const char* text = failure.GetMessageString();
    return text ? QString::fromUtf8(text) : QString();
}

// What the pair test found; a thrown failure makes the pair unverified.
struct PairOutcome {
    // volume is filled only for Overlap and distance only for Contact; Clear leaves both at zero.
    enum { Clear, Overlap, Contact } relation = Clear;
    double volume = 0.0;
    double distance = 0.0;
};

// Boxes that merely share a face fail: one ending at x = 10 and one starting there compare 10 >
// 10, which is false. Their solids have no common volume, so testPair goes straight to the
// distance test.
bool boxesOverlapStrictly(const CollisionSolid& a, const CollisionSolid& b)
{
    for (int axis = 0; axis < 3; ++axis) {
        if (!(std::min(a.bounds[axis + 3], b.bounds[axis + 3]) > std::max(a.bounds[axis], b.bounds[axis])))
            return false;
    }
    return true;
}

// Common volume is tested before distance because solids whose surfaces cross are also at distance
// zero and would otherwise be reported as contact.
PairOutcome testPair(const CollisionSolid& a, const CollisionSolid& b, double tolerance)
{
    PairOutcome outcome;
    if (boxesOverlapStrictly(a, b)) {
        BRepAlgoAPI_Common common;
        TopTools_ListOfShape arguments;
        arguments.Append(a.solid);
        TopTools_ListOfShape tools;
        tools.Append(b.solid);
        common.SetArguments(arguments);
        common.SetTools(tools);
        // Keeps the Boolean operation from altering its input shapes, which later pairs use again.
        common.SetNonDestructive(Standard_True);
        common.Build();
        if (!common.IsDone() || !common.GetReport()->GetAlerts(Message_Fail).IsEmpty())
            throw std::runtime_error("Exact solid intersection failed.");
        const TopoDS_Shape result = common.Shape();
        // A null result counts as volume 0. A clearly negative or non-finite volume, or any
        // warning, makes the pair unverified rather than clear, while a value within 1e-9 of zero
        // falls through to the distance test.
        const double volume = result.IsNull() ? 0.0 : solidVolume(result);
        if (volume < -1e-9 || !std::isfinite(volume) || !common.GetReport()->GetAlerts(Message_Warning).IsEmpty())
            throw std::runtime_error("The solid intersection could not be verified.");
        if (volume > 1e-9) {
            outcome.relation = PairOutcome::Overlap;
            outcome.volume = volume;
            return outcome;
        }
    }
    BRepExtrema_DistShapeShape distance(a.solid, b.solid);
    if (!distance.IsDone())
        throw std::runtime_error("Exact surface distance failed.");
    if (distance.Value() <= tolerance) {
        outcome.relation = PairOutcome::Contact;
        outcome.distance = distance.Value();
    }
    return outcome;
}

} // namespace

// Bit i stands for requested[i], so the 32-bit mask has room for at most 32 ids; a repeated id
// keeps only the bit of its last position. The index holds pointers, so the objects must stay in
// place while the resolver is in use.
MemberPlacementResolver::MemberPlacementResolver(const std::vector<Entity>& objects, const QList<QString>& requested)
    : index_(indexById(objects))
{
    for (qsizetype i = 0; i < requested.size(); ++i)
        requested_.insert(requested[i], std::uint32_t(1) << i);
}

// Climbs from the entity to the nearest memoised ancestor or the root, then comes back down,
// multiplying each local transform on the right so that the product reads root * ... * entity. An
// entity requested as ids[1] inside a group requested as ids[0] gets bits 1 | 2 = 3. A parent id
// that is not in the index ends the climb as a root does.
MemberPlacement MemberPlacementResolver::resolve(const Entity& entity)
{
    MemberPlacement placement;
    std::vector<const Entity*> stack;
    QSet<QString> walked; // a damaged copy with a loop ends the walk at the repeat
    for (const Entity* current = &entity; current && !walked.contains(current->id);) {
        if (const auto found = memo_.constFind(current->id); found != memo_.constEnd()) {
            placement = *found;
            break;
        }
        walked.insert(current->id);
        stack.push_back(current);
        current = current->parentId.isEmpty() ? nullptr : index_.value(current->parentId, nullptr);
    }
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        placement.bits |= requested_.value((*it)->id, 0);
        placement.transform.Multiply(localTransform(**it));
        // Storing each level on the way down lets a sibling resolved later start from its parent's
        // result.
        memo_.insert((*it)->id, placement);
    }
    return placement;
}

QJsonObject measureSolidCollisions(const std::vector<Entity>& objects, const QList<QString>& ids, double contactTolerance,
                                   const std::shared_ptr<CadTaskProgress>& progress)
{
    QElapsedTimer timer;
    timer.start();
    MemberPlacementResolver resolver(objects, ids);
    std::vector<CollisionSolid> solids;
    std::uint32_t bitsWithSolids = 0;
    QSet<QString> solidEntities;
    int unsupportedCount = 0;
    QJsonArray unsupported;
    auto noteUnsupportedObject = [&](const Entity& entity, const QString& reason) {
        ++unsupportedCount;
        if (unsupported.size() < kListLimit)
            unsupported.append(QJsonObject{{"object_id", entity.id}, {"reason", reason}});
    };

    for (const Entity& entity : objects) {
        // Groups are not tested themselves, but their transforms and bits still reach their
        // members through resolve.
        if (entity.kind == EntityKind::Group || entity.guide)
            continue;
        const MemberPlacement placement = resolver.resolve(entity);
        if (placement.bits == 0)
            continue;
        checkCancel(progress);
        if (entity.kind == EntityKind::Mesh) {
            noteUnsupportedObject(entity, "Polygon mesh has no exact CAD solid.");
            continue;
        }
        try {
            const TopoDS_Shape local = entityShape(entity);
            // Located replaces the shape's location, so the shape's own one is multiplied back in;
            // it applies first and the world transform after it.
            const TopoDS_Shape placed = local.Located(TopLoc_Location(placement.transform) * local.Location());
            // The map holds a solid once even if it is met repeatedly, and its indices start at 1,
            // which gives solidNumber.
            TopTools_IndexedMapOfShape found;
            TopExp::MapShapes(placed, TopAbs_SOLID, found);
            if (found.IsEmpty()) {
                noteUnsupportedObject(entity, "No closed CAD solid. Open faces and curves have no solid interior.");
                continue;
            }
            // Collected apart and added only once all bounds are known, so an entity that throws
            // halfway is listed as unsupported without leaving some of its solids in the sweep.
            std::vector<CollisionSolid> own;
            for (int i = 1; i <= found.Extent(); ++i) {
                const Bounds box = shapeBounds(found(i));
                own.push_back({entity.id, i, placement.bits, found(i),
                               {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z}});
            }
            solids.insert(solids.end(), own.begin(), own.end());
            bitsWithSolids |= placement.bits;
            solidEntities.insert(entity.id);
        } catch (const Standard_Failure& failure) {
            noteUnsupportedObject(entity, failureText(failure));
        } catch (const std::exception& error) {
            noteUnsupportedObject(entity, QString::fromUtf8(error.what()));
        }
    }

    // The sweep relies on ascending minimum x. Id and solid number break ties, which keeps the
    // pair order independent of the input order.
    std::sort(solids.begin(), solids.end(), [](const CollisionSolid& a, const CollisionSolid& b) {
        if (a.bounds[0] != b.bounds[0])
            return a.bounds[0] < b.bounds[0];
        if (a.objectId == b.objectId)
            return a.solidNumber < b.solidNumber;
        return a.objectId < b.objectId;
    });
    const double tolerance = std::max(contactTolerance, 1e-7);
    const bool groupMode = ids.size() == 1;
    int tested = 0;
    int overlaps = 0;
    int contacts = 0;
    int unverifiedCount = 0;
    QJsonArray pairs;
    QJsonArray unverified;
    for (std::size_t i = 0; i < solids.size(); ++i) {
        checkCancel(progress);
        const CollisionSolid& a = solids[i];
        for (std::size_t j = i + 1; j < solids.size(); ++j) {
            const CollisionSolid& b = solids[j];
            // Later solids start at the same x or further on, so none of them can reach a either.
            // With a ending at x = 10 and a tolerance of 0.1, a solid starting at 10.2 ends the
            // inner loop.
            if (b.bounds[0] > a.bounds[3] + tolerance)
                break;
            if (b.objectId == a.objectId)
                continue;
            // The two solids together must cover two requested ids: masks 01 and 01 give one bit
            // and are skipped, 01 and 10 give two and are tested. With a single id there is only
            // one bit, so group mode leaves this out.
            if (!groupMode && std::popcount(a.bits | b.bits) < 2)
                continue;
            if (a.bounds[1] > b.bounds[4] + tolerance || b.bounds[1] > a.bounds[4] + tolerance ||
                a.bounds[2] > b.bounds[5] + tolerance || b.bounds[2] > a.bounds[5] + tolerance)
                continue;
            checkCancel(progress);
            ++tested;
            QJsonObject pair{{"first_id", a.objectId},
                             {"second_id", b.objectId},
                             {"first_solid", a.solidNumber},
                             {"second_solid", b.solidNumber}};
            // An optional rather than a plain string, because a failure with an empty message must
            // still count as a failure.
            std::optional<QString> failure;
            PairOutcome outcome;
            try {
                outcome = testPair(a, b, tolerance);
            } catch (const Standard_Failure& error) {
                failure = failureText(error);
            } catch (const std::exception& error) {
                failure = QString::fromUtf8(error.what());
            }
            if (failure) {
                ++unverifiedCount;
                pair.insert("reason", *failure);
                if (unverified.size() < kListLimit)
                    unverified.append(pair);
                continue;
            }
            if (outcome.relation == PairOutcome::Clear)
                continue;
            if (outcome.relation == PairOutcome::Overlap) {
                ++overlaps;
                pair.insert("relation", "overlap");
                pair.insert("overlap_mm3", outcome.volume);
            } else {
                ++contacts;
                pair.insert("relation", "contact");
                pair.insert("overlap_mm3", 0);
                pair.insert("distance_mm", outcome.distance);
            }
            if (pairs.size() < kListLimit)
                pairs.append(pair);
        }
    }
    checkCancel(progress);

    // At least two entities must have solids and, outside group mode, those solids must fall under
    // two requested ids; otherwise there was nothing to compare.
    const bool covered = solidEntities.size() >= 2 && (groupMode || std::popcount(bitsWithSolids) >= 2);
    const bool partial = unverifiedCount > 0 || unsupportedCount > 0;
    const QString status = partial ? "partial" : covered ? "complete" : "no_pairs";
    // One overlap proves true even in a partial run, but false needs a complete one. In the
    // remaining cases the answer stays null, meaning unknown.
    QJsonValue hasOverlap = QJsonValue::Null;
    if (overlaps > 0)
        hasOverlap = true;
    else if (status == "complete")
        hasOverlap = false;
    const bool truncated = pairs.size() < overlaps + contacts || unverified.size() < unverifiedCount ||
                           unsupported.size() < unsupportedCount;
    return {
        {"method", "exact_cad_solids"},
        {"object_ids", QJsonArray::fromStringList(ids)},
        {"inside_group", groupMode},
        {"status", status},
        {"solid_count", static_cast<qint64>(solids.size())},
        {"contact_tolerance_mm", tolerance},
        {"tested_pairs", tested},
        {"overlap_count", overlaps},
        {"contact_count", contacts},
        {"has_overlap", hasOverlap},
        {"pairs", pairs},
        {"unverified_pair_count", unverifiedCount},
        {"unverified_pairs", unverified},
        {"unsupported_object_count", unsupportedCount},
        {"unsupported_objects", unsupported},
        {"details_truncated", truncated},
        {"elapsed_ms", timer.elapsed()},
    };
}

} // namespace ruvo

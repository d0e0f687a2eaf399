/*
 * Joins a patch of a donor mesh to a patch of a receiver mesh. Clicks arrive in
 * pickBridgeTriangle, which gathers triangles for each side; commitBridge maps them to control
 * cage triangles, builds the joined mesh in a CAD task and stores it as the receiver while hiding
 * the donor. Both depend on bridgeSnapshot_, taken before picking, and refuse to go on once the
 * project or its revision differs.
 */
#include "mesh/workbench/polygon_workbench.h"

#include "mesh/cage/control_patch.h"
#include "mesh/cage/subd_cage_bridge.h"
#include "mesh/subd/subd_cage_edit.h"
#include "mesh/core/mesh_entity_store.h"
#include "mesh/workbench/mesh_frame.h"
#include "mesh/workbench/polygon_viewport_overlay.h"
#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "model/document/visibility.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport.h"

#include <stdexcept>

namespace ruvo {
namespace {

// The error text in pickBridgeTriangle states this number too, so change both together.
constexpr std::size_t maximumBridgePicks = 512;

} // namespace

bool PolygonWorkbench::bridgeInputsCurrent() const
{
    const Document& document = this->document();
    return document.revision() == bridgeSnapshot_.revision && document.data().projectId == bridgeSnapshot_.projectId
           && viewport_.data() && viewport_.data()->selection.editContext == bridgeSnapshot_.editContext;
}

// Toggles one triangle. A hit on the receiver's id goes to the receiver and any other hit to the
// donor, which is accepted only once the receiver has picks.
void PolygonWorkbench::pickBridgeTriangle(const SurfaceHit& hit)
{
    const Document& document = this->document();
    if (document.revision() != bridgeSnapshot_.revision || document.data().projectId != bridgeSnapshot_.projectId)
        throw std::runtime_error("The project changed. Start the bridge selection again.");
    const bool receiverSide = hit.id == bridgeReceiver_.id;
    if (!receiverSide && bridgeReceiver_.picks.empty())
        throw std::runtime_error("Pick the receiver patch first.");
    BridgeSide& side = receiverSide ? bridgeReceiver_ : bridgeDonor_;
    const Entity* entity = findEntity(document.data().objects, hit.id);
    if (!entity || entity->kind != EntityKind::Mesh || (!side.id.isEmpty() && side.id != hit.id))
        throw std::runtime_error("Use one receiver and one donor for each bridge.");
    checkEditable(hit.id);
    side.id = hit.id;
    // Removal is tried before the limit is checked, so a full side can still shrink: at 512 picks,
    // clicking a picked triangle leaves 511, while a new one is refused.
    if (const auto found = side.picks.find(hit.triangle); found != side.picks.end())
        side.picks.erase(found);
    else if (side.picks.size() >= maximumBridgePicks)
        throw std::runtime_error("Pick at most 512 triangles for each bridge patch.");
    else
        side.picks.emplace(hit.triangle, hit.point);
    // Taking back the last donor pick also releases the donor mesh, so the next click may choose
    // another one.
    if (bridgeDonor_.picks.empty())
        bridgeDonor_.id.clear();
    if (overlay_)
        overlay_->update();
}

// Mesh and entity are taken by value, so preparing the cage cannot alter the caller's copies.
// Picks index the evaluated mesh and must be translated before the bridge can use them.
CagePatchPick PolygonWorkbench::bridgePatchFromPicks(PolygonMesh mesh, Entity entity, const std::map<int, Vec3>& picks)
{
    const SubdCageEdit cage = controlCageForEditing(mesh, entity, false);
    CagePatchPick patch;
    for (const auto& [triangle, point] : picks)
        patch.triangles.push_back(cageTriangleOfEvaluated(cage, triangle));
    return patch;
}

void PolygonWorkbench::commitBridge()
{
    if (bridgeReceiver_.picks.empty() || bridgeDonor_.picks.empty())
        throw std::runtime_error("Pick a patch on both meshes before joining.");
    if (!bridgeInputsCurrent())
        throw std::runtime_error("The project changed. Start the bridge selection again.");
    const std::vector<Entity>& objects = document().data().objects;
    const Entity* receiverFound = findEntity(objects, bridgeReceiver_.id);
    const Entity* donorFound = findEntity(objects, bridgeDonor_.id);
    if (!receiverFound || !donorFound)
        throw std::runtime_error("The project changed. Start the bridge selection again.");
    // Copies, because the worker must not depend on document entries while the task runs.
    const Entity receiver = *receiverFound;
    const Entity donor = *donorFound;
    checkEditable(receiver.id);
    checkEditable(donor.id);
    // The right-hand factor applies first: donor to world, then world to receiver. With unrotated
    // meshes, a donor at x = 100 and a receiver at x = 40 give a shift of +60.
    const gp_Trsf donorToReceiver =
        worldTransform(objects, receiver.id).Inverted().Multiplied(worldTransform(objects, donor.id));
    const QString label = bilingual("連接 SubD 曲面", "Bridge SubD patches");
    auto progress = std::make_shared<CadTaskProgress>();
    Entity result = cadTask(
        this, label,
        [receiver, donor, donorToReceiver, receiverPicks = bridgeReceiver_.picks, donorPicks = bridgeDonor_.picks,
         progress]() {
            // Starting from the receiver keeps its id, which is how the commit finds the entity to
            // replace.
            Entity bridged = receiver;
            PolygonMesh receiverMesh = decodePolygonMeshData(receiver.geometryData);
            const PolygonMesh donorMesh = decodePolygonMeshData(donor.geometryData);
            // Both patches are resolved before bridgeSubdCages changes receiverMesh, since the
            // picked indices refer to the mesh as it was clicked.
            const CagePatchPick receiverPatch = bridgePatchFromPicks(receiverMesh, bridged, receiverPicks);
            const CagePatchPick donorPatch = bridgePatchFromPicks(donorMesh, donor, donorPicks);
            bridgeSubdCages(receiverMesh, bridged, receiverPatch, donorMesh, donor, donorPatch, donorToReceiver,
                            std::nullopt, &progress->cancelled);
            storeMeshInEntity(bridged, receiverMesh);
            return bridged;
        },
        progress);
    const QString donorId = donor.id;
    document().commit(label, [this, &result, donorId](ProjectData& project) {
        // Checked again because the document or edit context may have changed while the task ran.
        if (!bridgeInputsCurrent())
            throw std::runtime_error("The bridge inputs changed.");
        Entity* target = findEntity(project.objects, result.id);
        if (!target)
            throw std::runtime_error("The bridge inputs changed.");
        *target = std::move(result);
        // The donor is hidden, not deleted, within the same commit as the new mesh, so one undo
        // covers both.
        hideEntities(project, {donorId});
    });
    const QString receiverId = receiver.id;
    // Reached only after a successful commit; a failure earlier leaves the picks in place.
    stopTool();
    if (Viewport* viewport = viewport_.data())
        viewport->selectObject(receiverId);
    if (host_.refresh)
        host_.refresh();
    syncTarget();
    showStatus(label);
}

} // namespace ruvo

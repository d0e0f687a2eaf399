// Picks and their roles, step prompts and the status line, the events the
// workbench takes from the view, the precise cut and the start of a calculation.
#include "surfaces/tools/surface_workbench.h"

#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "model/records/numeric_input.h"
#include "model/records/scene_hierarchy.h"
#include "surfaces/tools/workbench_viewport.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_tool_state.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QThreadPool>

#include <Standard_Failure.hxx>

#include <cmath>
#include <stdexcept>

namespace ruvo {
namespace {

using Op = SurfaceOperation;
using Role = SurfaceWorkbench::PickRole;

// How many picks an operation takes and which role they play. The first pick uses first and the
// following ones use later; an empty later means a second pick is refused. The operation can run
// from needed picks on and is full at most. For CornerPatch the two numbers are compared with
// corners instead of picks.
struct PickRule {
    Role first;
    std::optional<Role> later;
    int most;
    int needed;
};

// Single source for pick limits in this file: addPick, picksChanged, setStatus and calculate read
// it. Where most equals needed, as with Join at 2 and 2, picksChanged can start the preview as
// soon as the last pick lands. Loft, with 64 and 2, has to wait because more shapes may follow.
PickRule pickRule(Op op)
{
    switch (op) {
    case Op::Join: return {Role::Curve, Role::Curve, 2, 2};
    case Op::Fill: return {Role::Boundary, Role::Boundary, 64, 1};
    case Op::Loft: return {Role::Profile, Role::Profile, 64, 2};
    // Sweep's roles are overridden in addPick, and its readiness is judged by the split between
    // path and profile picks rather than by needed.
    case Op::Sweep: return {Role::Curve, Role::Profile, 64, 2};
    case Op::TwoRail: return {Role::Curve, Role::Curve, 3, 2};
    case Op::Project: return {Role::Profile, Role::Target, 2, 2};
    case Op::Split: return {Role::Target, Role::Profile, 64, 2};
    case Op::Trim: return {Role::Target, Role::Profile, 64, 2};
    case Op::Extend: return {Role::Target, Role::Edge, 2, 2};
    case Op::Sew: return {Role::Surface, Role::Surface, 64, 2};
    case Op::Offset: return {Role::Surface, std::nullopt, 1, 1};
    case Op::Thicken: return {Role::Surface, std::nullopt, 1, 1};
    case Op::Cap: return {Role::Surface, Role::Surface, 64, 1};
    case Op::Inspect: return {Role::Any, Role::Any, 64, 1};
    case Op::CornerPatch: return {Role::Any, std::nullopt, 4, 3};
    case Op::Extrude: return {Role::Profile, Role::Profile, 64, 1};
    case Op::ToNurbs: return {Role::Surface, std::nullopt, 1, 1};
    }
    // Fallback for a value that matches no case above; it is as permissive as Inspect.
    return {Role::Any, Role::Any, 64, 1};
}

QString failureText(const Standard_Failure& failure)
{
    const char* message = failure.GetMessageString();
    return message && *message ? QString::fromUtf8(message) : QStringLiteral("Geometry operation failed");
}

// Counts the Sweep picks that belong to the path; the rest are profiles. Sweep is ready when this
// is above zero and below the number of picks. With two path segments and one profile, 2 of 3
// passes; with three path segments, 3 of 3 does not.
int pathPicks(const std::vector<SurfaceWorkbench::Pick>& picks)
{
    int count = 0;
    for (const auto& pick : picks)
        count += pick.path ? 1 : 0;
    return count;
}

} // namespace

int SurfaceWorkbench::maxPicks() const
{
    return pickRule(operation).most;
}

// Tries to append one clicked item and returns false, with picks unchanged, when the operation is
// full, the role is not accepted or the item is already there. It does not refresh the view or the
// status, so the caller has to follow a success with picksChanged.
bool SurfaceWorkbench::addPick(const SelectionItem& item, const std::optional<Vec3>& point, bool shift)
{
    if (static_cast<int>(picks.size()) >= maxPicks())
        return false;
    const PickRule rule = pickRule(operation);
    bool path = false;
    Role role = rule.first;
    if (operation == Op::Sweep) {
        // The first Sweep pick is path even without Shift. After that a plain click adds a profile
        // and a Shift-click adds a path segment, so the two may be mixed in the order of clicking.
        path = picks.empty() || shift;
        role = path ? Role::Curve : Role::Profile;
    } else if (!picks.empty()) {
        if (!rule.later)
            return false;
        role = *rule.later;
    }
    // An object cannot serve as its own cutter in Split. Trim makes an exception for items of kind
    // 2, which may come from the object being trimmed.
    if (!picks.empty() && item.objectId == picks.front().objectId) {
        if (operation == Op::Split || (operation == Op::Trim && item.kind != 2))
            return false;
    }
    // acceptPick may refuse the item or answer with a different one, so the pick is built from its
    // answer and not from the raw click. The duplicate test below therefore compares what would
    // really be stored.
    const std::optional<SelectionItem> accepted = acceptPick(item, role);
    if (!accepted)
        return false;
    Pick pick{accepted->objectId, static_cast<std::uint32_t>(accepted->kind), accepted->index, point, path};
    for (const Pick& existing : picks)
        if (existing.samePick(pick))
            return false;
    picks.push_back(pick);
    return true;
}

// Common follow-up to a change in picks or corners. It throws away what was derived from the old
// picks, namely both kinds of cut, the reference point and the preview, then brings selection and
// status up to date and decides whether a preview starts by itself.
void SurfaceWorkbench::picksChanged()
{
    cutPlane.reset();
    preciseCut.reset();
    referencePoint.reset();
    pickingReference = false;
    if (guide && guide->isVisible())
        guide->hide();
    clearPreview();
    showPicksAsSelection();
    if (operation == Op::CornerPatch)
        updateGuide(std::nullopt);
    setStatus({});

    if (operation == Op::Sweep) {
        // With nothing but path segments, or nothing but profiles, there is no sweep to compute
        // yet.
        const int paths = pathPicks(picks);
        if (paths == 0 || paths == static_cast<int>(picks.size()))
            return;
    } else if (operation == Op::CornerPatch) {
        if (corners.size() < 3)
            return;
    } else if (static_cast<int>(picks.size()) < pickRule(operation).needed) {
        return;
    }
    // previewTimer is used instead of a direct call to calculate, and clearPreview stops it, so a
    // further change made before it fires replaces the pending run.
    if (operation == Op::Split || finishMode || autoPreview) {
        previewTimer.start();
        return;
    }
    if (operation == Op::TwoRail || operation == Op::CornerPatch)
        return;
    // Equal limits mean no further pick is possible, so there is nothing to wait for. Operations
    // with room for more picks wait for the Preview button or Enter.
    const PickRule rule = pickRule(operation);
    if (rule.most == rule.needed)
        previewTimer.start();
}

// Adds a corner from a click or from typed coordinates. At most four are kept, and their order is
// the order of picking, which the prompts ask to follow the perimeter.
bool SurfaceWorkbench::addCorner(const Vec3& point)
{
    if (busy || corners.size() >= 4 || !isCurrent())
        return false;
    for (const Vec3& corner : corners) {
        const double dx = corner.x - point.x;
        const double dy = corner.y - point.y;
        const double dz = corner.z - point.z;
        // Corners closer than 1e-7 count as the same one, since a repeated corner would give the
        // patch an edge without length. A point at (100, 0, 0) is refused if that corner is
        // already stored, while (100, 0, 1) is taken.
        if (std::sqrt(dx * dx + dy * dy + dz * dz) <= 1e-7) {
            setStatus(text("呢個角已經揀咗，請揀另一個。", "This corner is already picked. Choose another."));
            return false;
        }
    }
    corners.push_back(point);
    picksChanged();
    return true;
}

// Reads three coordinates and passes them to addCorner. The field is cleared after a success and
// keeps its text after a refusal, so the entry can be corrected.
void SurfaceWorkbench::addTypedCorner()
{
    if (!pointCoordinates)
        return;
    if (!isCurrent()) {
        setStatus(text("工程已改動，請撳「重新揀」。", "The project changed. Click Start over."));
        return;
    }
    std::vector<double> values;
    try {
        values = parseLengthInput(pointCoordinates->text(), false);
    } catch (const std::exception&) {
        // Unreadable text and a wrong number of values end in the same message, because an empty
        // list also fails the test for three.
        values.clear();
    }
    if (values.size() != 3) {
        setStatus(text("輸入三個座標，例如 100, 200, 50。", "Enter three coordinates, for example 100, 200, 50."));
        return;
    }
    if (addCorner(Vec3{values[0], values[1], values[2]}))
        pointCoordinates->clear();
}

// Compares the project id, document revision and edit context with those stored for the picks. A
// mismatch means object ids and indices in picks may no longer point at the same geometry, so
// preview, commit and adding a corner are refused until startOver takes new values.
bool SurfaceWorkbench::isCurrent() const
{
    return viewport && viewport->selection.editContext == editContext && document->data().projectId == projectId
        && document->revision() == revision;
}

// Rebuilds the labels and the enabled state of the controls from the current members; status is
// just the text for the result line, and an empty one hides it. Since nothing here is remembered,
// call it after changing busy, picks, corners, the preview or the cut, or the controls will show
// the former state.
void SurfaceWorkbench::setStatus(const QString& status)
{
    const PickRule rule = pickRule(operation);
    const int count = operation == Op::CornerPatch ? static_cast<int>(corners.size()) : static_cast<int>(picks.size());
    const bool complete = count >= rule.most;
    bool canPreview = false;
    if (operation == Op::Sweep) {
        const int paths = pathPicks(picks);
        canPreview = paths > 0 && paths < static_cast<int>(picks.size());
    } else {
        // A drag cut or a precise cut stands in for the missing cutter, so Split with one pick can
        // be previewed although its rule asks for two.
        canPreview = cutPlane || preciseCut || count >= rule.needed;
    }
    const bool result = previewEntity.has_value() || !pieces.empty();

    QString step;
    // The order of these tests is the priority of the messages: a running calculation hides the
    // others, then reference picking, then the states without a result, and last the ways to
    // confirm one.
    if (busy)
        step = text("計算預覽中，可以轉動視角。按 Esc 可取消。",
                    "Computing the preview. You can orbit the view or press Esc to cancel.");
    else if (pickingReference)
        step = text("點一個磁吸點，例如端點、中點、交點或圓心。",
                    "Click a snap point such as an endpoint, midpoint, intersection or centre.");
    else if (!result && complete)
        step = text("已揀好。睇預覽，或者返上一步改選。", "Ready to preview. Go back to change a pick.");
    else if (!result)
        step = stepPrompt();
    else if (!finishMode)
        step = text("睇下藍色結果。啱就撳「套用」。", "Check the blue preview, then click Apply.");
    else if (operation == Op::Sweep && !complete)
        step = text("撳「完成」確認。仍可 Shift 加路線，或再點截面。",
                    "Choose Finish. You can also Shift-click another path segment or pick another profile.");
    else if (operation == Op::Loft && !complete)
        step = text("可以再點輪廓，或者撳「完成」確認藍色預覽。",
                    "Pick another outline or choose Finish to accept the blue preview.");
    else
        step = text("睇下藍色結果，再撳「完成」。", "Check the blue preview, then choose Finish.");
    stepLabel->setText(step);

    QString picked;
    if (operation == Op::CornerPatch) {
        QStringList lines;
        for (std::size_t i = 0; i < corners.size(); ++i)
            lines << QStringLiteral("%1  ·  %2, %3, %4")
                         .arg(i + 1)
                         .arg(QString::number(corners[i].x, 'g', 9), QString::number(corners[i].y, 'g', 9),
                              QString::number(corners[i].z, 'g', 9));
        // One numbered line per corner, with up to nine significant digits; a corner at 100, 200,
        // 50 in first place reads "1  ·  100, 200, 50".
        picked = lines.join(QLatin1Char('\n'));
    } else if (!picks.empty() && operation == Op::Sweep) {
        const int paths = pathPicks(picks);
        picked = text("路線 %1 項 · 截面 %2 項", "Path %1 · Profiles %2")
                     .arg(paths)
                     .arg(static_cast<int>(picks.size()) - paths);
    } else if (!picks.empty()) {
        QStringList names;
        // Objects gone from the document are skipped and equal names are listed once, so two faces
        // of one object show a count of 2 but a single name.
        for (const Pick& pick : picks)
            if (const Entity* entity = document->find(pick.objectId))
                if (!names.contains(entity->name))
                    names << entity->name;
        picked = text("已揀 %1 項 · %2", "%1 picked · %2").arg(picks.size()).arg(names.join(QStringLiteral("、")));
    }
    pickedLabel->setText(picked);
    pickedLabel->setVisible(count != 0);

    resultLabel->setText(status);
    resultLabel->setVisible(!status.isEmpty());

    backButton->setEnabled(count != 0 && !busy);
    clearButton->setEnabled(count != 0 && !busy);
    previewButton->setEnabled(canPreview && !busy);
    applyButton->setEnabled(result && !busy);
    for (QCheckBox* box : {solid, ruled, blend, hideInputs, flip, pickOrder, placeProfile})
        box->setEnabled(!busy);
    distance->setEnabled(!busy);
    projectionDirection->setEnabled(!busy);
    if (extrusionDirection)
        extrusionDirection->setEnabled(!busy);
    if (extrusionXYZ)
        extrusionXYZ->setEnabled(!busy);
    if (pointCoordinates) {
        // Typing closes at the fourth corner, the same limit that addCorner enforces.
        pointCoordinates->setEnabled(!complete && !busy);
        addCornerButton->setEnabled(!complete && !busy);
    }

    if (cutGroup) {
        // The cut controls need a first pick of kind 0, the same condition that exactPreview
        // checks before it runs.
        const bool cutReady = !busy && !picks.empty() && picks.front().kind == 0;
        const bool snapped = cutReference->currentIndex() == 3;
        cutGroup->setEnabled(cutReady);
        // The turn is locked just for the third axis with a tilt of exactly zero. Entering a tilt
        // of 5 opens it again.
        cutTurn->setEnabled(!(cutAxis->currentIndex() == 2 && cutTilt->value() == 0.0));
        cutSnap->setVisible(snapped);
        cutReferenceLabel->setVisible(snapped && referencePoint.has_value());
        if (referencePoint)
            cutReferenceLabel->setText(text("基準點（全域 mm）%1, %2, %3", "Reference (world mm) %1, %2, %3")
                                           .arg(referencePoint->x, 0, 'f', 3)
                                           .arg(referencePoint->y, 0, 'f', 3)
                                           .arg(referencePoint->z, 0, 'f', 3));
        // Reference choice 3 relies on a snapped point, so the button stays off until that point
        // exists.
        cutExactPreview->setEnabled(cutReady && !pickingReference && (!snapped || referencePoint.has_value()));
    }
}

// Chooses the next instruction from the operation and how far picking has come. setStatus uses it
// while there is neither a result nor a full set of picks, so the prompts need not cover those
// states.
QString SurfaceWorkbench::stepPrompt() const
{
    const std::size_t n = picks.size();
    switch (operation) {
    case Op::Join:
        return n == 0 ? text("點第一條要接合嘅線。", "Click the first curve to join.")
                      : text("點第二條線，同第一條接起。", "Click the second curve to join it to the first.");
    case Op::Fill:
        return text("點封閉輪廓；如果係逐條畫，就點齊圍住嗰塊面嘅線。",
                    "Click a closed outline or click each edge around the area to fill.");
    case Op::Loft:
        return n == 0 ? text("點第一個形狀，例如一個圓或一個方框。", "Click the first shape, such as a circle or a rectangle.")
                      : text("點另一個形狀。可以再加，程式會按位置排好次序。",
                             "Click another shape. Add more if needed; varno orders them by position.");
    case Op::Sweep:
        return n == 0 ? text("先點路線。多段路線可用 Shift 加選。", "Click the path first. Shift-click to extend it.")
                      : text("點截面，例如一個圓。多段路線可用 Shift 點下一段。",
                             "Click a profile, such as a circle. Shift-click to add a path segment.");
    case Op::TwoRail:
        if (n == 0)
            return text("點第一條路線。", "Click the first rail.");
        if (n == 1)
            return text("點另一邊嘅路線。", "Click the rail on the other side.");
        return text("可以直接撳「預覽」。想自訂起始形狀，先點一條連住兩邊端點嘅線。",
                    "Click Preview, or pick a custom profile that connects the two rail ends.");
    case Op::Project:
        return n == 0 ? text("點要投影嘅線或輪廓。", "Click the curve or outline to project.")
                      : text("點要印上條線嘅面。", "Click the face that should receive the curve.");
    case Op::Split:
        if (n == 0)
            return text("① 點要分開嘅曲面或實體。", "① Click the surface or solid you want to split.");
        // A first pick of another kind gets the prompt for a picked cutter, because the precise
        // cut and the drag line are limited to kind 0.
        if (picks.front().kind != 0)
            return text("② 點跨過所選曲面嘅切割線。", "② Click a cutter that spans the selected face.");
        return text("② 設定切割位置同角度後撳「精確預覽」。亦可拖線快速切割。",
                    "② Set the cut position and angle, then click Exact Preview. Drag across the object for a quick cut.");
    case Op::Trim:
        return n == 0 ? text("點要裁切嘅物件或曲面。", "Click the object or surface you want to trim.")
                      : text("點切割線，或者喺模型上拖一條切線。", "Pick a cutting curve or drag a cut line across the model.");
    case Op::Extend:
        return n == 0 ? text("點要延長嘅四邊面。", "Click the four-sided surface to extend.")
                      : text("點想向外延長嗰條邊，再輸入距離。", "Click the edge to extend, then enter how far.");
    case Op::Sew:
        return text("點邊緣相接嘅面，把佢哋縫成一件。", "Click the surfaces that share borders to join them into one piece.");
    case Op::Offset:
        return text("點要複製到另一個位置嘅面，再輸入相隔距離。", "Click a surface to duplicate at a measured distance.");
    case Op::Thicken:
        return text("點要加厚嘅面，再輸入厚度。", "Click the surface to turn into a solid, then enter the thickness.");
    case Op::Cap:
        return text("點有開口嘅外殼，或者逐塊點組成外殼嘅面。", "Click the open shell or the faces that enclose the shape.");
    case Op::Inspect:
        return text("點要檢查嘅線、面或物件。", "Click a curve, face or object to inspect.");
    case Op::CornerPatch:
        if (corners.size() == 3)
            return text("撳「預覽」做三角面，或者再沿外圍揀第四角。",
                        "Preview the triangle, or pick a fourth corner around the perimeter.");
        return text("沿外圍逐點揀角位。亦可輸入全域 X、Y、Z 座標。",
                    "Pick consecutive corners around the perimeter or enter world X, Y, Z.");
    case Op::Extrude:
        return n == 0 ? text("點一條曲線、相連嘅邊，或者一塊面嘅輪廓。", "Click a curve, connected edges, or a face outline.")
                      : text("設定方向同距離，再撳「預覽」。亦可加相連嘅邊。",
                             "Set the direction and distance, then click Preview. You can also add connected edges.");
    case Op::ToNurbs:
        return text("揀一塊面、曲面殼或實體，預覽轉換結果。", "Select a face, shell or solid to preview the NURBS conversion.");
    }
    return {};
}

// Stops a pending previewTimer and drops the computed result, but does not touch a running
// calculation; cancelCalculation does that.
void SurfaceWorkbench::clearPreview()
{
    previewTimer.stop();
    previewEntity.reset();
    pieces.clear();
    pieceDisplays.clear();
    // The tool state is reset just when this workbench has put a preview into the view, so a call
    // without one leaves the view as it is.
    if (previewShown && viewport)
        viewport->resetToolState();
    previewShown = false;
}

// Replaces the view's selection with the picks, so that what is highlighted matches what the
// operation will use. An empty list of picks is passed on too.
void SurfaceWorkbench::showPicksAsSelection()
{
    if (!viewport)
        return;
    std::vector<SelectionItem> items;
    for (const Pick& pick : picks)
        items.push_back(SelectionItem{pick.objectId, static_cast<std::int32_t>(pick.kind), pick.index});
    viewport->setSelection(items);
}

// Returns a cut to the stage where just the object to cut is picked. The reference point survives,
// so changing a cut value does not force the user to snap it again; pickReference clears it
// separately.
void SurfaceWorkbench::resetCut()
{
    preciseCut.reset();
    cutPlane.reset();
    if (picks.size() > 1)
        picks.resize(1);
    pickingReference = false;
    if (guide && guide->isVisible())
        guide->hide();
    clearPreview();
    showPicksAsSelection();
    setStatus({});
}

void SurfaceWorkbench::pickReference()
{
    resetCut();
    referencePoint.reset();
    // Has to follow resetCut, which sets this flag to false. The status is then set a second time
    // because the one from resetCut was built before the flag changed.
    pickingReference = true;
    if (viewport)
        viewport->setFocus(Qt::OtherFocusReason);
    setStatus({});
}

// Turns the cut controls into a PreciseCut and calculates at once, without going through
// previewTimer.
void SurfaceWorkbench::exactPreview()
{
    if (!cutGroup || busy || picks.empty() || picks.front().kind != 0)
        return;
    // Typed but unfinished values count; their change must not reset the cut.
    const QSignalBlocker blockOffset(cutOffset);
    const QSignalBlocker blockTurn(cutTurn);
    const QSignalBlocker blockTilt(cutTilt);
    // Takes over text still being edited, so a typed 12.5 counts even if the field has not lost
    // focus.
    for (QDoubleSpinBox* box : {cutOffset, cutTurn, cutTilt})
        box->interpretText();
    if (cutReference->currentIndex() == 3 && !referencePoint)
        return;
    // A precise cut replaces a picked cutter and a dragged line, so just the object to cut stays
    // among the picks.
    picks.resize(1);
    cutPlane.reset();
    PreciseCut cut;
    cut.axis = cutAxis->currentIndex();
    cut.reference = cutReference->currentIndex();
    cut.offset = cutOffset->value();
    cut.turn = cutTurn->value();
    cut.tilt = cutTilt->value();
    cut.referencePoint = referencePoint;
    preciseCut = cut;
    calculate();
}

// Collects picks and options into one request on the interface thread, then leaves the geometry to
// a worker. pollCalculation later fetches the result. Failures while building the request are
// shown in the status and leave the workbench idle.
void SurfaceWorkbench::calculate()
{
    if (busy)
        return;
    const PickRule rule = pickRule(operation);
    const int count = operation == Op::CornerPatch ? static_cast<int>(corners.size()) : static_cast<int>(picks.size());
    bool canPreview = false;
    if (operation == Op::Sweep) {
        const int paths = pathPicks(picks);
        canPreview = paths > 0 && paths < static_cast<int>(picks.size());
    } else {
        canPreview = cutPlane || preciseCut || count >= rule.needed;
    }
    if (!canPreview)
        return;
    // The old preview goes first, so it cannot be applied while a new one is being computed or
    // after the checks below fail.
    clearPreview();
    if (!isCurrent()) {
        setStatus(text("工程已改動，撳「重新揀」更新選取。", "The project changed. Click Start over to pick again."));
        return;
    }
    try {
        PreviewRequest request;
        const std::vector<Entity>& objects = document->data().objects;
        for (const Pick& pick : picks) {
            const Entity* stored = document->find(pick.objectId);
            if (!stored)
                throw std::runtime_error("Missing scene object");
            // Sources carry entities placed in world space, so picks from differently placed
            // parents share one coordinate system.
            request.sources.push_back(
                Source{worldPlacedEntity(objects, *stored), pick.objectId, pick.kind, pick.index, pick.point, pick.path});
        }
        if (operation == Op::Sweep) {
            request.railCount = static_cast<std::uint64_t>(pathPicks(picks));
            // Moves path segments to the front and keeps the click order inside both groups. Picks
            // of path A, profile P, path B become A, B, P with a railCount of 2.
            if (request.railCount != 0)
                std::stable_partition(request.sources.begin(), request.sources.end(),
                                      [](const Source& source) { return source.path; });
        }
        SurfaceOptions& options = request.options;
        options.distance = flip->isChecked() ? -distance->value() : distance->value();
        options.solid = solid->isChecked();
        options.ruled = ruled->isChecked();
        options.tangent = blend->isChecked();
        // The first list entry becomes -1, which makes Split and Trim use the view direction
        // below; the following entries become 0, 1 and so on.
        options.direction = projectionDirection->currentIndex() - 1;
        options.side = 0;
        options.region = operation == Op::Trim ? 0 : 1;
        options.alignProfile = operation == Op::Sweep && placeProfile->isChecked();
        if ((operation == Op::Split || operation == Op::Trim) && options.direction == -1 && viewport)
            options.viewDirection = viewport->viewDirection();
        options.cutPlane = cutPlane;
        if (operation == Op::CornerPatch)
            options.corners = corners;
        if (operation == Op::Extrude) {
            // Choices 0 to 2 put the distance on one world axis: choice 1 with 25 gives (0, 25,
            // 0). Choice 4 takes three typed offsets instead, and a count other than three ends in
            // the handler below.
            const int kind = extrusionDirection->currentData().toInt();
            const double d = distance->value();
            if (kind == 0)
                options.extrudeDirection = Vec3{d, 0.0, 0.0};
            else if (kind == 1)
                options.extrudeDirection = Vec3{0.0, d, 0.0};
            else if (kind == 2)
                options.extrudeDirection = Vec3{0.0, 0.0, d};
            else if (kind == 4) {
                const std::vector<double> values = parseLengthInput(extrusionXYZ->text(), false);
                if (values.size() != 3)
                    throw std::runtime_error("輸入 ΔX、ΔY、ΔZ / Enter X, Y and Z offsets");
                options.extrudeDirection = Vec3{values[0], values[1], values[2]};
            }
        }
        request.operation = operation;
        request.followPickOrder = pickOrder->isChecked();
        request.preciseCut = preciseCut;
        // The first cutAxes entry takes the cut's axes from the object's own frame; otherwise
        // cutFrame is left unset here.
        if (preciseCut && cutAxes && cutAxes->currentIndex() == 0 && !request.sources.empty())
            request.cutFrame = localTransform(request.sources.front().entity);
        // The flag is shared between the dialog and the request, so cancelCalculation can signal
        // the worker and then let go of its own pointer while the worker still holds one.
        request.cancelFlag = std::make_shared<std::atomic<bool>>(false);
        cancel = request.cancelFlag;
        request.contextGroupId = editContext;
        request.title = title;
        request.objects = objects;

        // The task owns its request, so it does not depend on members of the dialog. A
        // packaged_task can be moved but not copied; the shared_ptr lets the small lambda given to
        // the pool be copied and keeps the task alive until it has run.
        auto task = std::make_shared<std::packaged_task<Computed()>>(
            [request = std::move(request)] { return computeSurfacePreview(request); });
        future = task->get_future();
        busy = true;
        if (operation == Op::CornerPatch && guide)
            guide->hide();
        // From here on a change of picks or options starts a new preview by itself, until
        // startOver turns this off.
        autoPreview = true;
        // Comes after busy is set, so the controls are locked and the label says that a preview is
        // being computed.
        setStatus({});
        cadWorkerPool()->start([task] { (*task)(); });
        pollTimer.start();
    } catch (const std::exception& error) {
        cancelCalculation();
        setStatus(QString::fromUtf8(error.what()));
    } catch (const Standard_Failure& failure) {
        cancelCalculation();
        setStatus(failureText(failure));
    }
}

// Signals the worker and forgets it without waiting. Dropping this future does not block, because
// it comes from a packaged_task and not from std::async; a late result is discarded with the task.
// Calling it with nothing running is harmless.
void SurfaceWorkbench::cancelCalculation()
{
    pollTimer.stop();
    if (cancel)
        cancel->exchange(true);
    cancel.reset();
    future = {};
    busy = false;
}

// Takes the events of the view before the view does. Returning true keeps an event from the view,
// and false lets it through, which is how orbiting and zooming go on working while the workbench
// is open.
bool SurfaceWorkbench::eventFilter(QObject* watched, QEvent* event)
{
    if (!viewport || watched != viewport.data())
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Other buttons pass through even while busy, so the view can still be orbited during a
        // calculation.
        if (mouse->button() != Qt::LeftButton)
            return false;
        if (busy)
            return true;
        // Another tool has become active, so the workbench closes and leaves this click to that
        // tool.
        if (viewport->toolState->tool != 0) {
            reject();
            return false;
        }
        const QPointF position = mouse->position();
        // A double-click arrives in place of the second press, so it is handled as a press and its
        // release can pick again.
        if (event->type() != QEvent::MouseButtonRelease) {
            pressPosition = position;
            // Decided at the press and used at the release. A cut line needs a first pick of kind
            // 0 and is not offered while a reference point is being picked.
            dragCut = (operation == Op::Split || operation == Op::Trim) && !picks.empty() && picks.front().kind == 0
                && !pickingReference;
            viewport->setFocus(Qt::MouseFocusReason);
            return true;
        }
        if (guide && guide->isVisible())
            guide->hide();
        const double moved = (position - pressPosition).manhattanLength();
        const bool wasDrag = dragCut;
        dragCut = false;
        // Separates a click from a drag by the sum of horizontal and vertical travel. From (100,
        // 100) to (104, 103) the sum is 7, a pick under Qt's usual distance of 10. A longer move
        // sets a cut line if one was begun and otherwise does nothing.
        if (moved > QApplication::startDragDistance()) {
            if (wasDrag)
                setCutLine(position);
        } else {
            pickAt(position, mouse->modifiers().testFlag(Qt::ShiftModifier));
        }
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPointF position = mouse->position();
        const Qt::MouseButtons buttons = mouse->buttons();
        if (operation == Op::CornerPatch) {
            if (buttons == Qt::NoButton) {
                std::optional<Vec3> hover;
                // Hovering stops looking for a point once there is a preview or a fourth corner. A
                // failed lookup counts as no point, so exceptions do not escape into Qt's event
                // handling.
                if (!busy && !previewEntity && corners.size() < 4) {
                    try {
                        hover = viewport->pickPoint(position);
                    } catch (const std::exception&) {
                        hover.reset();
                    } catch (const Standard_Failure&) {
                        hover.reset();
                    }
                }
                updateGuide(hover);
                return true;
            }
            if (guide && guide->isVisible()) {
                QPointer<SurfaceGuide> shown = guide;
                // Queued so that the guide repaints after the view has handled this move. The
                // QPointer covers a guide deleted in the meantime.
                QTimer::singleShot(0, this, [shown] {
                    if (shown)
                        shown->update();
                });
            }
        }
        if (pickingReference && buttons == Qt::NoButton) {
            if (!guide)
                guide = new SurfaceGuide(viewport.data());
            try {
                // The marker appears where a click would snap, and disappears when there is no
                // snap point or the lookup fails.
                if (const std::optional<Vec3> snap = snapReference(position))
                    guide->showMarker(viewport->projectToScreen(*snap));
                else
                    guide->hide();
            } catch (const std::exception&) {
                guide->hide();
            } catch (const Standard_Failure&) {
                guide->hide();
            }
            return true;
        }
        if (dragCut && buttons == Qt::LeftButton) {
            if (!guide)
                guide = new SurfaceGuide(viewport.data());
            guide->showLine(QLineF(pressPosition, position));
            return true;
        }
        // Plain hovering is kept from the view, while moves with a button held reach it and can
        // turn the camera.
        return buttons == Qt::NoButton;
    }
    case QEvent::ShortcutOverride: {
        // The window's shortcuts must not take the keys the workbench answers.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Return
            || key->key() == Qt::Key_Enter) {
            // Accepting makes Qt send the key as an ordinary KeyPress, which the next case
            // answers.
            event->accept();
            return true;
        }
        return false;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Backspace:
            // Clicking the button instead of calling back() keeps the key under the same enabled
            // state; the key is consumed even when the button is off.
            if (backButton->isEnabled())
                backButton->click();
            return true;
        case Qt::Key_Escape:
            reject();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter first computes a preview and, once there is a result, applies it. Both methods
            // return at once while busy.
            if (previewEntity || !pieces.empty())
                commit();
            else
                calculate();
            return true;
        default:
            return false;
        }
    }
    case QEvent::Wheel:
    case QEvent::Resize:
        // Queued so that the corner guide is redrawn after the view has dealt with the zoom or the
        // new size, which the event still has to reach.
        if (operation == Op::CornerPatch && guide && guide->isVisible())
            QTimer::singleShot(0, this, [this] { updateGuide(std::nullopt); });
        return false;
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

} // namespace ruvo

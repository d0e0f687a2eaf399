/*
 * Runs one surface operation from its checked inputs to a validated result.
 * computeSurfaceOperation refuses missing or null shapes and unusable distances first, so that the
 * dispatcher behind it can index the inputs. The dispatcher picks the builder function for the
 * operation, and its result then goes through the validity test and, where a body is expected, the
 * closed-solid test. Refusals travel as std::runtime_error with a bilingual text, and kernel
 * failures are turned into the same type. The name table at the top is separate from this path and
 * only translates between operations and their external names.
 */
#include "surfaces/operations/surface_operation.h"

#include "geometry/exact/exact_validation.h"
#include "surfaces/operations/curve_surfaces.h"
#include "surfaces/operations/face_operations.h"
#include "surfaces/operations/profile_surfaces.h"
#include "surfaces/operations/surface_cutting.h"
#include "surfaces/operations/surface_sewing.h"

#include <BRep_Builder.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS_Compound.hxx>

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

namespace ruvo {
namespace {

// Distances of this magnitude or less count as zero; the test is inclusive, so exactly 1e-7 is
// refused as well.
constexpr double kZero = 1e-7;

struct NamedOperation {
    SurfaceOperation operation;
    const char* name;
};

// Both lookups scan this one table, so a name and its operation cannot drift apart. The size has
// to match the number of rows: a larger one would add zero-filled entries whose name is a null
// pointer.
constexpr std::array<NamedOperation, 15> kNames{{
    {SurfaceOperation::Join, "join"},
    {SurfaceOperation::Fill, "fill"},
    {SurfaceOperation::Loft, "loft"},
    {SurfaceOperation::Sweep, "sweep"},
    {SurfaceOperation::TwoRail, "two_rail"},
    {SurfaceOperation::Project, "project"},
    {SurfaceOperation::Split, "split"},
    {SurfaceOperation::Trim, "trim"},
    {SurfaceOperation::Extend, "extend"},
    {SurfaceOperation::Sew, "sew"},
    {SurfaceOperation::Offset, "offset"},
    {SurfaceOperation::Thicken, "thicken"},
    {SurfaceOperation::Cap, "cap"},
    {SurfaceOperation::Inspect, "inspect"},
    {SurfaceOperation::ToNurbs, "to_nurbs"},
}};

[[noreturn]] void refuse(const char* message)
{
    throw std::runtime_error(message);
}

// Thicken and Cap must end in a body whatever the options say, while Loft, Sweep and Extrude must
// do so only when options.solid asks for it. A surface from the other operations is allowed to
// stay open.
bool needsClosedSolid(SurfaceOperation operation, const SurfaceOptions& options)
{
    switch (operation) {
    case SurfaceOperation::Thicken:
    case SurfaceOperation::Cap:
        return true;
    case SurfaceOperation::Loft:
    case SurfaceOperation::Sweep:
    case SurfaceOperation::Extrude:
        return options.solid;
    default:
        return false;
    }
}

TopoDS_Shape runOperation(SurfaceOperation operation, const std::vector<TopoDS_Shape>& inputs,
                          const SurfaceOptions& options, int* regionCount, const Message_ProgressRange& progress)
{
    switch (operation) {
    case SurfaceOperation::Join:
        // The count is checked before inputs[1] is read, because the caller only ensures that
        // there is at least one input.
        if (inputs.size() != 2)
            refuse("請選兩條開放曲線 / Select two open curves");
        return joinCurves(inputs[0], inputs[1], options.tangent);
    case SurfaceOperation::Fill:
        return fillBoundary(inputs, progress);
    case SurfaceOperation::Loft:
        return loftProfiles(inputs, options, progress);
    case SurfaceOperation::Sweep:
        return sweepProfiles(inputs, options, progress);
    case SurfaceOperation::TwoRail:
        return twoRailSurface(inputs);
    case SurfaceOperation::Project:
        if (inputs.size() != 2)
            refuse("先選曲線，再選投影目標 / Select the curve, then the target");
        return shapeOrCompound(projectCurve(inputs[0], inputs[1], options.direction));
    case SurfaceOperation::Split:
        return trimOrSplit(inputs, options, false, regionCount, progress);
    case SurfaceOperation::Trim:
        return trimOrSplit(inputs, options, true, regionCount, progress);
    case SurfaceOperation::Extend:
        // The shared distance check accepts negative values, since Offset and Thicken pass their
        // sign on. Extend does not: -5 gets through that check and is refused here.
        if (!(options.distance > 0.0))
            refuse("延伸距離需要正數 / Enter a positive extension distance");
        return extendFace(singleFace(inputs[0]), options);
    case SurfaceOperation::Sew:
        return sewSurfaces(inputs);
    case SurfaceOperation::Offset:
        return offsetOrThicken(inputs[0], options.distance, false);
    case SurfaceOperation::Thicken:
        return offsetOrThicken(inputs[0], options.distance, true);
    case SurfaceOperation::Cap:
        return capSurfaces(inputs);
    case SurfaceOperation::Inspect:
        return shapeOrCompound(inputs);
    case SurfaceOperation::CornerPatch:
        // The patch is built from options.corners alone, which is why this operation may run
        // without any input.
        return cornerPatch(options.corners);
    case SurfaceOperation::Extrude:
        return extrudeProfile(inputs, options);
    case SurfaceOperation::ToNurbs:
        if (inputs.size() != 1)
            refuse("請揀一件曲面或實體 / Select one face, shell or solid");
        return convertToNurbs(inputs[0]);
    }
    // Reached only by a value outside the enumeration; the caller then refuses the null shape.
    return {};
}

} // namespace

QString surfaceOperationName(SurfaceOperation operation)
{
    for (const NamedOperation& named : kNames) {
        if (named.operation == operation)
            return QString::fromLatin1(named.name);
    }
    return {};
}

std::optional<SurfaceOperation> surfaceOperationFromName(const QString& name)
{
    for (const NamedOperation& named : kNames) {
        // The comparison is case-sensitive, so "two_rail" is found and "Two_Rail" gives no
        // operation.
        if (name == QLatin1String(named.name))
            return named.operation;
    }
    return std::nullopt;
}

TopoDS_Shape shapeOrCompound(const std::vector<TopoDS_Shape>& shapes)
{
    if (shapes.empty())
        refuse("沒有結果幾何 / The operation returned no geometry");
    // A single result keeps its own type, for example a solid, instead of being wrapped in a
    // compound that later code would have to open.
    if (shapes.size() == 1)
        return shapes.front();
    BRep_Builder builder;
    TopoDS_Compound compound;
    builder.MakeCompound(compound);
    for (const TopoDS_Shape& shape : shapes)
        builder.Add(compound, shape);
    return compound;
}

TopoDS_Shape computeSurfaceOperation(SurfaceOperation operation, const std::vector<TopoDS_Shape>& inputs,
                                     const SurfaceOptions& options, int* regionCount,
                                     const Message_ProgressRange& progress)
{
    if (inputs.empty() && operation != SurfaceOperation::CornerPatch)
        refuse("請先選取幾何 / Select geometry first");
    for (const TopoDS_Shape& input : inputs) {
        if (input.IsNull())
            refuse("選取內容無有效幾何 / A selected item has no geometry");
    }
    if (operation == SurfaceOperation::Extend || operation == SurfaceOperation::Offset
        || operation == SurfaceOperation::Thicken) {
        if (inputs.size() != 1)
            refuse("請選一個面或殼 / Select one face or shell");
        // The finite test is needed beside the magnitude test because a NaN compares false with
        // kZero and would otherwise pass.
        if (!std::isfinite(options.distance) || std::abs(options.distance) <= kZero)
            refuse("距離需要非零毫米值 / Enter a non-zero distance in mm");
    }

    // Only Standard_Failure is caught below, so the messages thrown by refuse leave this block
    // unchanged. Validation sits inside the block too, which gives its kernel failures the same
    // wording.
    try {
        TopoDS_Shape result = runOperation(operation, inputs, options, regionCount, progress);
        if (operation == SurfaceOperation::Inspect)
            return result;
        if (result.IsNull())
            refuse("結果未通過幾何檢查；請檢查輪廓、方向及距離 / Result failed geometry validation; check profiles, "
                   "direction and distance");
        validateExactShape(result);
        if (needsClosedSolid(operation, options) && !isClosedSolid(result))
            refuse("結果未形成封閉實體 / The result does not enclose a valid solid");
        return result;
    } catch (const Standard_Failure& failure) {
        std::string message = "幾何運算失敗 / Geometry operation failed";
        const char* detail = failure.GetMessageString();
        // The kernel may supply no text, and appending a null character pointer to a std::string
        // is undefined.
        if (detail != nullptr && *detail != '\0')
            message += std::string(" · ") + detail;
        throw std::runtime_error(message);
    }
}

} // namespace ruvo

/*
 * Computes a cut or common of two shapes made purely of solids. solidBoolean checks the inputs,
 * runs the operation and then narrows down the result: it must hold a solid, hold nothing but
 * solids, be valid and enclose a positive volume. The order matters for the message, since an
 * empty result would also fail the later tests but deserves its own explanation.
 */
#include "geometry/solids/solid_boolean.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"

#include <BRepAlgoAPI_BooleanOperation.hxx>
#include <Message_Gravity.hxx>
#include <Message_ProgressRange.hxx>
#include <Message_Report.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS_Iterator.hxx>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace ruvo {
namespace {

// Descends through nested compounds and refuses the whole shape at the first child that is neither
// a solid nor a group of solids. An empty compound, at whatever depth, counts as a failure.
bool solidsOnly(const TopoDS_Shape& shape)
{
    if (shape.IsNull())
        return false;
    if (shape.ShapeType() == TopAbs_SOLID)
        return true;
    if (shape.ShapeType() != TopAbs_COMPOUND && shape.ShapeType() != TopAbs_COMPSOLID)
        return false;
    bool any = false;
    for (TopoDS_Iterator it(shape, Standard_True, Standard_True); it.More(); it.Next()) {
        any = true;
        if (!solidsOnly(it.Value()))
            return false;
    }
    return any;
}

bool hasSolid(const TopoDS_Shape& shape)
{
    return !shape.IsNull() && TopExp_Explorer(shape, TopAbs_SOLID).More();
}

} // namespace

TopoDS_Shape solidBoolean(const TopoDS_Shape& target, const TopoDS_Shape& tool, bool common)
{
    const char* badInput = "Select two valid closed CAD solids.";
    if (!solidsOnly(target) || !solidsOnly(tool) || !checkExactShape(target) || !checkExactShape(tool))
        throw std::runtime_error(badInput);

    BRepAlgoAPI_BooleanOperation operation;
    TopTools_ListOfShape arguments;
    arguments.Append(target);
    TopTools_ListOfShape tools;
    tools.Append(tool);
    operation.SetArguments(arguments);
    operation.SetTools(tools);
    operation.SetOperation(common ? BOPAlgo_COMMON : BOPAlgo_CUT);
    operation.SetNonDestructive(Standard_True);
    operation.Build(Message_ProgressRange());
    if (!operation.IsDone() || operation.GetReport()->GetAlerts(Message_Fail).Extent() > 0)
        throw std::runtime_error("The exact solid Boolean could not be computed.");

    const TopoDS_Shape result = operation.Shape();
    if (!hasSolid(result))
        throw std::runtime_error(common ? "The solids share no enclosed volume." : "The tool removes the entire target.");
    if (!solidsOnly(result))
        throw std::runtime_error("The Boolean produced both solid and open geometry.");
    if (!checkExactShape(result))
        throw std::runtime_error("Operation could not produce valid B-Rep geometry");

    const double volume = solidVolume(result);
    if (!std::isfinite(volume) || !(volume > 0.0))
        throw std::runtime_error("The result does not enclose a positive volume.");
    if (!common) {
        const double targetVolume = solidVolume(target);
        // A tool that misses the target leaves the volume unchanged up to rounding. The threshold
        // is about 1.8e-15 of the target volume, so 1000000 needs a loss above roughly 1.8e-9. The
        // negated comparison also refuses NaN.
        if (!(targetVolume - volume > 8.0 * std::numeric_limits<double>::epsilon() * std::abs(targetVolume)))
            throw std::runtime_error("The tool removes no volume from the target.");
    }
    return result;
}

} // namespace ruvo

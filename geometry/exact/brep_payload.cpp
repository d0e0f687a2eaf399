#include "geometry/exact/brep_payload.h"

#include "geometry/exact/exact_validation.h"
#include "occt_checks/ruvo_indexed_analyzer.h"
#include "model/records/performance_log.h"
#include "model/records/scoped_timer.h"

#include <BRepTools.hxx>
#include <BRepTools_ShapeSet.hxx>
#include <BRep_Builder.hxx>
#include <BRep_GCurve.hxx>
#include <BRep_ListIteratorOfListOfCurveRepresentation.hxx>
#include <BRep_TEdge.hxx>
#include <BRep_Tool.hxx>
#include <Geom2d_Circle.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom2d_Ellipse.hxx>
#include <Geom2d_Hyperbola.hxx>
#include <Geom2d_OffsetCurve.hxx>
#include <Geom2d_Parabola.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Curve.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Hyperbola.hxx>
#include <Geom_OffsetCurve.hxx>
#include <Geom_Parabola.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp.hxx>
#include <OSD_SIGSEGV.hxx>
#include <Standard_ErrorHandler.hxx>

#include <cmath>
#include <csignal>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>

namespace ruvo {
namespace {

// The toolkit's text reader dereferences null geometry when a nested record
// of damaged text fails to parse (an offset curve without its basis, ...),
// and the checks can trip over what such text leaves behind. While a thread
// reads or checks a payload, a memory fault on that thread is raised as the
// toolkit's own signal exception: the toolkit's error-handler chain unwinds
// to its innermost handler (the reader's own, or ours), so the chain stays
// intact. Faults on other threads go to the handler installed before.
thread_local int guardDepth = 0;
struct sigaction previousSegv {};
struct sigaction previousBus {};

void forwardFault(int signal, siginfo_t* info, void* context)
{
    const struct sigaction& previous = signal == SIGSEGV ? previousSegv : previousBus;
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
        previous.sa_sigaction(signal, info, context);
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler != nullptr) {
        previous.sa_handler(signal);
        return;
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void onGuardedFault(int signal, siginfo_t* info, void* context)
{
    if (guardDepth > 0)
        OSD_SIGSEGV::NewInstance("Memory fault while reading B-Rep text")->Jump();
    forwardFault(signal, info, context);
}

void installFaultHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = onGuardedFault;
        // No deferral: the jump leaves the handler without restoring the mask.
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        sigaction(SIGSEGV, &action, &previousSegv);
        sigaction(SIGBUS, &action, &previousBus);
    });
}

struct GuardDepth {
    GuardDepth() { ++guardDepth; }
    ~GuardDepth() { --guardDepth; }
};

// Runs work on this thread; false when it faulted. What the work built up
// to then is abandoned (leaked), which is the price of not crashing.
template <typename Work>
bool runFaultGuarded(Work&& work)
{
    installFaultHandler();
    const GuardDepth depth;
    try {
        Standard_ErrorHandler handler;
        if (setjmp(handler.Label())) {
            handler.Catches(STANDARD_TYPE(Standard_Failure));
            handler.Error()->Reraise();
        }
        work();
    } catch (const OSD_Signal&) {
        return false;
    }
    return true;
}

// Damaged text can parse into numbers no model holds (a range of 1e14 on a
// periodic pcurve) on which the validity checks run practically forever.
// Entity values stay within 1e7 mm; the writer keeps every shape within the
// coordinate limit, so these limits refuse nothing it wrote.
constexpr double kCoordinateLimit = exactCoordinateLimit;
constexpr double kParameterLimit = 1e12;

bool saneRange(double first, double last, bool periodic, double period)
{
    if (!std::isfinite(first) || !std::isfinite(last) || std::abs(first) > kParameterLimit ||
        std::abs(last) > kParameterLimit)
        return false;
    return !periodic || last - first <= period * (1.0 + 1e-9) + 1e-9;
}

bool saneValue(double v, double limit)
{
    return std::isfinite(v) && std::abs(v) <= limit;
}

// A curve of sane numbers can still reach absurd points within its range (a
// hyperbola over a long range), which the checks discretise without end in
// time and memory: its ends and middle must stay within the limit.
bool saneSpan(const Handle(Geom_Curve)& curve, double first, double last)
{
    try {
        for (const double t : {first, 0.5 * (first + last), last}) {
            const gp_Pnt p = curve->Value(t);
            if (!saneValue(p.X(), kCoordinateLimit) || !saneValue(p.Y(), kCoordinateLimit)
                || !saneValue(p.Z(), kCoordinateLimit))
                return false;
        }
    } catch (const Standard_Failure&) {
        return false;
    }
    return true;
}

// Points of a curve on a surface are surface parameters.
bool saneSpan(const Handle(Geom2d_Curve)& curve, double first, double last)
{
    try {
        for (const double t : {first, 0.5 * (first + last), last}) {
            const gp_Pnt2d p = curve->Value(t);
            if (!saneValue(p.X(), kParameterLimit) || !saneValue(p.Y(), kParameterLimit))
                return false;
        }
    } catch (const Standard_Failure&) {
        return false;
    }
    return true;
}

// A conic of zero size is a point, on which the wire checks' intersections
// never end; no real edge lies on one.
template <typename Trimmed, typename Offset, typename Circle, typename Ellipse, typename Hyperbola,
          typename Parabola, typename Curve>
bool zeroSizedConic(Curve curve)
{
    for (;;) {
        if (const auto trimmed = opencascade::handle<Trimmed>::DownCast(curve); !trimmed.IsNull())
            curve = trimmed->BasisCurve();
        else if (const auto offset = opencascade::handle<Offset>::DownCast(curve); !offset.IsNull())
            curve = offset->BasisCurve();
        else
            break;
    }
    const auto tiny = [](double size) { return !(size > gp::Resolution()); };
    if (const auto circle = opencascade::handle<Circle>::DownCast(curve); !circle.IsNull())
        return tiny(circle->Radius());
    if (const auto ellipse = opencascade::handle<Ellipse>::DownCast(curve); !ellipse.IsNull())
        return tiny(ellipse->MinorRadius());
    if (const auto hyperbola = opencascade::handle<Hyperbola>::DownCast(curve); !hyperbola.IsNull())
        return tiny(hyperbola->MajorRadius()) || tiny(hyperbola->MinorRadius());
    if (const auto parabola = opencascade::handle<Parabola>::DownCast(curve); !parabola.IsNull())
        return tiny(parabola->Focal());
    return false;
}

bool zeroSized(const Handle(Geom_Curve)& curve)
{
    return zeroSizedConic<Geom_TrimmedCurve, Geom_OffsetCurve, Geom_Circle, Geom_Ellipse, Geom_Hyperbola,
                          Geom_Parabola>(curve);
}

bool zeroSized(const Handle(Geom2d_Curve)& curve)
{
    return zeroSizedConic<Geom2d_TrimmedCurve, Geom2d_OffsetCurve, Geom2d_Circle, Geom2d_Ellipse,
                          Geom2d_Hyperbola, Geom2d_Parabola>(curve);
}

// The reader's number checks on a shape's vertices and edge curves; with
// `all` false only whether the vertices and 3D curves stay within the
// coordinate limit.
bool saneNumbers(const TopoDS_Shape& shape, bool all)
{
    TopTools_IndexedMapOfShape vertices;
    TopExp::MapShapes(shape, TopAbs_VERTEX, vertices);
    for (int i = 1; i <= vertices.Extent(); ++i) {
        const gp_Pnt p = BRep_Tool::Pnt(TopoDS::Vertex(vertices(i)));
        for (const double c : {p.X(), p.Y(), p.Z()})
            if (!saneValue(c, kCoordinateLimit))
                return false;
    }
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    for (int i = 1; i <= edges.Extent(); ++i) {
        const Handle(BRep_TEdge) edge = Handle(BRep_TEdge)::DownCast(edges(i).TShape());
        if (edge.IsNull())
            return false;
        for (BRep_ListIteratorOfListOfCurveRepresentation it(edge->Curves()); it.More(); it.Next()) {
            const Handle(BRep_GCurve) curve = Handle(BRep_GCurve)::DownCast(it.Value());
            if (curve.IsNull())
                continue;
            double first = 0.0, last = 0.0;
            curve->Range(first, last);
            if (curve->IsCurve3D()) {
                const Handle(Geom_Curve)& c = curve->Curve3D();
                if (c.IsNull())
                    continue;
                // The range first: the span is evaluated within it.
                if (all && !saneRange(first, last, c->IsPeriodic(), c->IsPeriodic() ? c->Period() : 0.0))
                    return false;
                if (!saneSpan(c, first, last) || (all && zeroSized(c)))
                    return false;
            } else if (!all) {
                continue;
            } else if (curve->IsCurveOnSurface()) {
                const Handle(Geom2d_Curve)& c = curve->PCurve();
                if (c.IsNull() || !saneRange(first, last, c->IsPeriodic(), c->IsPeriodic() ? c->Period() : 0.0)
                    || !saneSpan(c, first, last) || zeroSized(c))
                    return false;
            } else if (!saneRange(first, last, false, 0.0)) {
                return false;
            }
        }
    }
    return true;
}

bool saneGeometry(const TopoDS_Shape& shape)
{
    return saneNumbers(shape, true);
}

}  // namespace

bool withinExactCoordinateLimit(const TopoDS_Shape& shape)
{
    return saneNumbers(shape, false);
}

namespace {

QByteArray brepText(const TopoDS_Shape& shape, bool bounded)
{
    // Only the numbers of single vertices, edges and faces need the extra
    // digits to survive a round trip exactly; the rest keeps the toolkit's own.
    class PreciseShapeSet final : public BRepTools_ShapeSet {
    public:
        PreciseShapeSet() : BRepTools_ShapeSet(Standard_False, Standard_False) {}
        ~PreciseShapeSet() override = default;
        void WriteGeometry(const TopoDS_Shape& S, Standard_OStream& OS) const override
        {
            const std::streamsize saved = OS.precision(17);
            BRepTools_ShapeSet::WriteGeometry(S, OS);
            OS.precision(saved);
        }
        using BRepTools_ShapeSet::WriteGeometry;
    };

    // What the reader would refuse in a later run is not written, checked
    // before the analyzer, which is slow on far-off numbers.
    if (bounded && !saneGeometry(shape))
        throw std::runtime_error(withinExactCoordinateLimit(shape) ? "Invalid exact geometry" : exactCoordinateMessage);
    validateExactShape(shape);
    ScopedTimer timer("brep_text_serialization");
    PreciseShapeSet set;
    set.SetFormatNb(3);
    set.Add(shape);
    std::ostringstream stream;
    set.Write(stream);
    set.Write(shape, stream);
    if (stream.fail())
        throw std::runtime_error("Cannot serialize exact geometry");
    const QByteArray result = QByteArray::fromStdString(stream.str());
    rememberValidatedShape(result, exactDigest(result));
    return result;
}

}  // namespace

QByteArray writeBrep(const TopoDS_Shape& shape)
{
    return brepText(shape, true);
}

QByteArray writeStagedBrep(const TopoDS_Shape& shape)
{
    return brepText(shape, false);
}

TopoDS_Shape readBrepPayload(const QByteArray& payload)
{
    ScopedTimer timer("brep_read");
    if (payload.isEmpty())
        throw std::runtime_error("Empty B-Rep payload");
    const QByteArray digest = exactDigest(payload);
    const bool validated = isValidatedShape(payload, digest);

    TopoDS_Shape shape;
    std::istringstream stream(std::string(payload.constData(), static_cast<std::size_t>(payload.size())));
    // The toolkit's reader keeps scanning for section names after a failed
    // read, so a truncated text would never end: a failed read throws instead.
    stream.exceptions(std::ios::failbit | std::ios::badbit);
    try {
        const bool finished = runFaultGuarded([&] {
            BRep_Builder builder;
            BRepTools::Read(shape, stream, builder);
        });
        if (!finished)
            throw std::runtime_error("Invalid B-Rep payload");
    } catch (const std::ios_base::failure&) {
        throw std::runtime_error("Invalid B-Rep payload");
    } catch (const Standard_Failure&) {
        // Damaged text trips the parser in many ways; all mean unreadable.
        throw std::runtime_error("Invalid B-Rep payload");
    }
    if (shape.IsNull())
        throw std::runtime_error("Invalid B-Rep payload");

    if (!validated) {
        ScopedTimer validationTimer("brep_read_validation");
        bool valid = false;
        // Text that parsed can still hold topology the checks trip over: a
        // fault, or a kernel failure (an edge without its curve on a face).
        bool finished = false;
        try {
            finished = runFaultGuarded([&] {
                if (!saneGeometry(shape))
                    return;
                RuvoIndexedAnalyzer analyzer(shape, Standard_True, Standard_False, {});
                valid = analyzer.IsValid();
            });
        } catch (const Standard_Failure&) {
            finished = false;
        }
        if (!finished || !valid)
            throw std::runtime_error("Invalid B-Rep payload");
    }
    PerformanceLog::instance().add(
        validated ? QStringLiteral("brep_validation_cache_hits") : QStringLiteral("brep_validation_cache_misses"), 1.0);
    if (!validated)
        rememberValidatedShape(payload, digest);
    return shape;
}

}  // namespace ruvo

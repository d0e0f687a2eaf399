#include "geometry/exact/shape_box.h"

#include "model/records/performance_log.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRep_Tool.hxx>
#include <Geom_Surface.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_TShape.hxx>
#include <TopoDS_Vertex.hxx>

#include <cmath>
#include <list>
#include <mutex>
#include <unordered_map>

namespace ruvo {
namespace {

// Planes, cylinders, cones and extrusions are boxed from their edges at once;
// the kernel searches the others' extremes over the surface.
bool dearToBox(const TopoDS_Face& face)
{
    switch (BRepAdaptor_Surface(face, Standard_False).GetType()) {
    case GeomAbs_Plane:
    case GeomAbs_Cylinder:
    case GeomAbs_Cone:
    case GeomAbs_SurfaceOfExtrusion:
        return false;
    default:
        return true;
    }
}

// Whether one placement is another moved by a translation, and which.
bool translationBetween(const TopLoc_Location& from, const TopLoc_Location& to, gp_Vec& shift)
{
    if (from.IsEqual(to)) {
        shift = gp_Vec();
        return true;
    }
    // Compared by value: a turn followed by its inverse keeps the form of a turn.
    const gp_Trsf step = to.Transformation().Multiplied(from.Transformation().Inverted());
    if (std::abs(step.ScaleFactor() - 1.0) > 1e-14)
        return false;
    const gp_Mat& turn = step.HVectorialPart();
    for (int row = 1; row <= 3; ++row)
        for (int column = 1; column <= 3; ++column)
            if (std::abs(turn(row, column) - (row == column ? 1.0 : 0.0)) > 1e-14)
                return false;
    shift = gp_Vec(step.TranslationPart());
    return true;
}

Bnd_Box moved(const Bnd_Box& box, const gp_Vec& shift)
{
    if (box.IsVoid())
        return box;
    double x0 = 0.0, y0 = 0.0, z0 = 0.0, x1 = 0.0, y1 = 0.0, z1 = 0.0;
    box.Get(x0, y0, z0, x1, y1, z1);
    Bnd_Box result;
    result.Update(x0 + shift.X(), y0 + shift.Y(), z0 + shift.Z(), x1 + shift.X(), y1 + shift.Y(), z1 + shift.Z());
    return result;
}

// Boxes of dear faces by their shared face and surface, the least recently
// used dropped first. Each entry holds its face's shared part, so its
// address is not reused while the entry lives.
class FaceBoxCache {
public:
    static FaceBoxCache& instance()
    {
        static FaceBoxCache cache;
        return cache;
    }

    bool find(const TopoDS_Face& face, const Handle(Geom_Surface)& surface, Bnd_Box& box)
    {
        std::lock_guard lock(mutex_);
        const auto [first, last] = index_.equal_range(face.TShape().get());
        for (auto it = first; it != last; ++it) {
            Entry& entry = *it->second;
            gp_Vec shift;
            if (entry.surface != surface || !translationBetween(entry.location, face.Location(), shift))
                continue;
            entries_.splice(entries_.begin(), entries_, it->second);
            box = moved(entry.box, shift);
            return true;
        }
        return false;
    }

    void keep(const TopoDS_Face& face, const Handle(Geom_Surface)& surface, const Bnd_Box& box)
    {
        std::lock_guard lock(mutex_);
        entries_.push_front({face.TShape(), surface, face.Location(), box});
        index_.emplace(face.TShape().get(), entries_.begin());
        while (entries_.size() > kCapacity) {
            const auto oldest = std::prev(entries_.end());
            const auto [first, last] = index_.equal_range(oldest->shared.get());
            for (auto it = first; it != last; ++it)
                if (it->second == oldest) {
                    index_.erase(it);
                    break;
                }
            entries_.pop_back();
        }
    }

private:
    static constexpr std::size_t kCapacity = 256;

    struct Entry {
        Handle(TopoDS_TShape) shared;
        Handle(Geom_Surface) surface;
        TopLoc_Location location;
        Bnd_Box box;
    };

    std::mutex mutex_;
    std::list<Entry> entries_;
    std::unordered_multimap<const TopoDS_TShape*, std::list<Entry>::iterator> index_;
};

} // namespace

Bnd_Box optimalFaceBox(const TopoDS_Face& face)
{
    Bnd_Box box;
    if (!dearToBox(face)) {
        BRepBndLib::AddOptimal(face, box, Standard_False, Standard_False);
        return box;
    }
    TopLoc_Location own;
    const Handle(Geom_Surface)& surface = BRep_Tool::Surface(face, own);
    PerformanceLog& log = PerformanceLog::instance();
    if (FaceBoxCache::instance().find(face, surface, box)) {
        log.add(QStringLiteral("exact_face_boxes_reused"), 1.0);
        return box;
    }
    log.add(QStringLiteral("exact_face_boxes"), 1.0);
    BRepBndLib::AddOptimal(face, box, Standard_False, Standard_False);
    FaceBoxCache::instance().keep(face, surface, box);
    return box;
}

Bnd_Box optimalShapeBox(const TopoDS_Shape& shape)
{
    // What the kernel's optimal box of the whole shape adds up, face by face.
    Bnd_Box box;
    if (shape.IsNull())
        return box;
    for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next())
        box.Add(optimalFaceBox(TopoDS::Face(it.Current())));
    for (TopExp_Explorer it(shape, TopAbs_EDGE, TopAbs_FACE); it.More(); it.Next())
        BRepBndLib::AddOptimal(it.Current(), box, Standard_False, Standard_False);
    for (TopExp_Explorer it(shape, TopAbs_VERTEX, TopAbs_EDGE); it.More(); it.Next())
        box.Add(BRep_Tool::Pnt(TopoDS::Vertex(it.Current())));
    return box;
}

} // namespace ruvo

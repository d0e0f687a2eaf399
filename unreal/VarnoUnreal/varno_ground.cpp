/*
 * Builds the box tree over the ground triangles and gives the walk solver its triangle lookup
 * through that tree.
 */
#include "unreal/VarnoUnreal/varno_ground.h"

// Box i belongs to triangle i, so any change to Triangles requires a new build.
void FVarnoGround::BuildTree() {
    std::vector<ruvo::Bounds> boxes;
    boxes.reserve(Triangles.size());
    for (const auto& t : Triangles) boxes.push_back(ruvo::triangleBounds(t));
    Tree.build(boxes);
}

// The lambda keeps a raw this: the ground must outlive the solver and stay in place.
ruvo::WalkNavigation FVarnoGround::Solver(double eye, double step, double floor) const {
    return ruvo::WalkNavigation(eye, step, floor, [this](const ruvo::Bounds& box, const ruvo::WalkNavigation::TriangleVisitor& visit) {
        if (Tree.nodes.empty()) return;
        Tree.query(box, [&](std::int32_t i) {
            if (ruvo::triangleBounds(Triangles[std::size_t(i)]).intersects(box)) visit(Triangles[std::size_t(i)]);
        });
    });
}

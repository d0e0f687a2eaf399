#pragma once

#include <TopoDS_Shape.hxx>
#include <TopoDS_Shell.hxx>

#include <string>
#include <vector>

namespace ruvo::occt_checks_test {

struct NamedShape
{
    std::string name;
    TopoDS_Shape shape;
    bool valid = true; // what the shape was made to be
};

// Valid primitives, booleans, fillets and sewn shells, and broken shapes made
// here on purpose, each with a file-safe name.
std::vector<NamedShape> validityTable();

// Builders shared by several tests.
TopoDS_Shape makeBox();
TopoDS_Shape sewnCubeShell(double size, double offsetX = 0.0);
// A band of triangles around a circle, closed with a half twist (one-sided),
// or without the twist (an open but orientable ring).
TopoDS_Shape triangleBand(bool halfTwist);
// The faces of theSolid's shell rebuilt into a new shell; face theReversed
// (0-based, -1 for none) reversed, face theDropped left out.
TopoDS_Shape rebuiltShell(const TopoDS_Shape& theSolid, int theReversed, int theDropped);
TopoDS_Shape solidOf(const TopoDS_Shape& theShell);
// The faces, as given, in one new shell.
TopoDS_Shell shellOf(const std::vector<TopoDS_Shape>& faces);

} // namespace ruvo::occt_checks_test

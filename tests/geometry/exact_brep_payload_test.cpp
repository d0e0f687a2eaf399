/*
 * Checks the text form of exact shapes: that writing and reading keep each number, that foreign
 * text is accepted, and that damaged or far-out geometry is refused with a fixed message. The
 * validation cache outlives a single test, so the fixture resets it, and the tests tell a cached
 * answer from a fresh analysis by its hit and miss counters. Text comes either from the program's
 * writer, which leaves its payload known as valid, or straight from the toolkit, which does not.
 * Refusals are compared by exact message, so rewording one breaks these tests.
 */
#include "exact_test_support.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/exact_validation.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

using exact_test::CounterScope;
using exact_test::errorOf;

namespace {

class BrepPayload : public ::testing::Test {
protected:
    // One test sets the budget to zero and several count hits and misses, so each test starts with
    // the same budget and an empty cache.
    void SetUp() override
    {
        ruvo::setExactValidationCacheBudget(64ull << 20);
        ruvo::clearExactValidationCache(true);
    }
};

// Numbers that do not survive 15 significant digits.
TopoDS_Shape awkwardSolid()
{
    // The block is a thin slab, from z = -2/7 to about -0.06. The slanted pin starts at z = -1 and
    // is 3 long, so it passes right through, and the fused solid gains computed intersection edges
    // besides the numbers given here.
    const TopoDS_Shape block =
        BRepPrimAPI_MakeBox(gp_Pnt(0.1, 1.0 / 3.0, -2.0 / 7.0), 10.0 / 3.0, 7.123456789012345, 2.0 / 9.0).Shape();
    const TopoDS_Shape pin =
        BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(1.0 / 7.0, 1.0, -1.0), gp_Dir(0.1, 0.2, 1.0)), 0.7071067811865476,
                                 3.0)
            .Shape();
    return BRepAlgoAPI_Fuse(block, pin).Shape();
}

// Compares the bytes and not the values: there is no tolerance, and 0.0 differs from -0.0, which
// == would let pass.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Goes around the program's writer, so the text is not yet known to the validation cache and may
// describe shapes that writer refuses.
QByteArray toolkitText(const TopoDS_Shape& shape, bool triangles)
{
    std::ostringstream stream;
    BRepTools::Write(shape, stream, triangles, Standard_False, TopTools_FormatVersion_VERSION_3);
    return QByteArray::fromStdString(stream.str());
}

TEST_F(BrepPayload, RoundTripKeepsEveryNumberAndHitsTheCache)
{
    const TopoDS_Shape original = awkwardSolid();
    const QByteArray payload = ruvo::writeBrep(original);
    // Writing the same shape twice must give the same bytes, since the cache recognises a payload
    // by its text.
    EXPECT_EQ(payload, ruvo::writeBrep(original));

    // Opened after the writes, so only the read is counted. A hit without any earlier read shows
    // that writeBrep itself left the payload marked as valid.
    CounterScope counters;
    const TopoDS_Shape read = ruvo::readBrepPayload(payload);
    EXPECT_EQ(counters["brep_validation_cache_hits"], 1);
    EXPECT_EQ(counters["brep_validation_cache_misses"], 0);

    for (TopAbs_ShapeEnum type : {TopAbs_VERTEX, TopAbs_EDGE, TopAbs_FACE}) {
        TopTools_IndexedMapOfShape a, b;
        TopExp::MapShapes(original, type, a);
        TopExp::MapShapes(read, type, b);
        // Fatal on a mismatch, because the loops below use one index for both maps and would run
        // past the shorter one.
        ASSERT_EQ(a.Extent(), b.Extent()) << type;
        ASSERT_GT(a.Extent(), 0);
    }
    // Indexed maps count from 1 and hold each distinct vertex once. Pairing entry i with entry i
    // relies on the read shape being traversed in the same order as the original.
    TopTools_IndexedMapOfShape va, vb;
    TopExp::MapShapes(original, TopAbs_VERTEX, va);
    TopExp::MapShapes(read, TopAbs_VERTEX, vb);
    for (int i = 1; i <= va.Extent(); ++i) {
        const gp_Pnt p = BRep_Tool::Pnt(TopoDS::Vertex(va(i)));
        const gp_Pnt q = BRep_Tool::Pnt(TopoDS::Vertex(vb(i)));
        EXPECT_TRUE(sameBits(p.X(), q.X()) && sameBits(p.Y(), q.Y()) && sameBits(p.Z(), q.Z())) << i;
        EXPECT_TRUE(sameBits(BRep_Tool::Tolerance(TopoDS::Vertex(va(i))),
                             BRep_Tool::Tolerance(TopoDS::Vertex(vb(i)))));
    }
    TopTools_IndexedMapOfShape ea, eb;
    TopExp::MapShapes(original, TopAbs_EDGE, ea);
    TopExp::MapShapes(read, TopAbs_EDGE, eb);
    for (int i = 1; i <= ea.Extent(); ++i) {
        double f1 = 0, l1 = 0, f2 = 0, l2 = 0;
        // The parameter range of an edge is stored apart from its end points, so it can lose
        // digits even where the vertices match.
        BRep_Tool::Range(TopoDS::Edge(ea(i)), f1, l1);
        BRep_Tool::Range(TopoDS::Edge(eb(i)), f2, l2);
        EXPECT_TRUE(sameBits(f1, f2) && sameBits(l1, l2)) << i;
        EXPECT_TRUE(sameBits(BRep_Tool::Tolerance(TopoDS::Edge(ea(i))), BRep_Tool::Tolerance(TopoDS::Edge(eb(i)))));
    }
}

TEST_F(BrepPayload, WriterRefusesNullAndCarriesNoTriangulation)
{
    EXPECT_EQ(errorOf([] { ruvo::writeBrep(TopoDS_Shape()); }), "Invalid exact geometry");

    TopoDS_Shape meshed = BRepPrimAPI_MakeBox(10, 20, 30).Shape();
    BRepMesh_IncrementalMesh(meshed, 0.5);
    const QByteArray withTriangles = toolkitText(meshed, true);
    // Makes sure the mesh really is in the shape; without it the next check would pass even if the
    // writer did nothing about triangles.
    ASSERT_FALSE(withTriangles.contains("Triangulations 0"));
    EXPECT_TRUE(ruvo::writeBrep(meshed).contains("Triangulations 0"));
    // Triangles are left out on writing but are no reason for refusal on reading.
    EXPECT_FALSE(ruvo::readBrepPayload(withTriangles).IsNull());
}

// Text of every format version the toolkit writes, with and without meshes
// and normals, reads back.
TEST_F(BrepPayload, ToolkitTextOfEveryVersionIsAccepted)
{
    TopoDS_Shape meshed = awkwardSolid();
    BRepMesh_IncrementalMesh(meshed, 0.2);
    TopTools_IndexedMapOfShape originalFaces;
    TopExp::MapShapes(meshed, TopAbs_FACE, originalFaces);
    for (TopTools_FormatVersion version :
         {TopTools_FormatVersion_VERSION_1, TopTools_FormatVersion_VERSION_2, TopTools_FormatVersion_VERSION_3}) {
        for (bool withMesh : {false, true}) {
            std::ostringstream stream;
            // `withMesh` is passed for both the triangles and the normals, so three versions give
            // six texts.
            BRepTools::Write(meshed, stream, withMesh, withMesh, version);
            const TopoDS_Shape read = ruvo::readBrepPayload(QByteArray::fromStdString(stream.str()));
            TopTools_IndexedMapOfShape faces;
            TopExp::MapShapes(read, TopAbs_FACE, faces);
            EXPECT_EQ(faces.Extent(), originalFaces.Extent()) << version << withMesh;
        }
    }
}

TEST_F(BrepPayload, ForeignTextIsAnalysedOnceAndWhitespaceCounts)
{
    const QByteArray text = toolkitText(BRepPrimAPI_MakeBox(5, 6, 7).Shape(), false);
    CounterScope counters;
    ruvo::readBrepPayload(text);
    ruvo::readBrepPayload(text);
    EXPECT_EQ(counters["brep_validation_cache_misses"], 1);
    EXPECT_EQ(counters["brep_validation_cache_hits"], 1);
    // The geometry is the same but the bytes are not, so the text is analysed again: the cache
    // goes by the text and not by the shape.
    ruvo::readBrepPayload(text + "\n ");
    EXPECT_EQ(counters["brep_validation_cache_misses"], 2);

    // A budget too small for the text keeps it out of the cache.
    ruvo::setExactValidationCacheBudget(0);
    // Both reads miss, which takes the running total from 2 to 4. The entry cached earlier does
    // not survive the smaller budget either.
    ruvo::readBrepPayload(text);
    ruvo::readBrepPayload(text);
    EXPECT_EQ(counters["brep_validation_cache_misses"], 4);
    ruvo::setExactValidationCacheBudget(64ull << 20);
}

TEST_F(BrepPayload, CorruptOrTruncatedPayloadIsRefusedCleanly)
{
    // Empty input has a message of its own, apart from the one for damaged text.
    EXPECT_EQ(errorOf([] { ruvo::readBrepPayload(QByteArray()); }), "Empty B-Rep payload");
    const QByteArray good = ruvo::writeBrep(awkwardSolid());
    std::vector<QByteArray> bad = {
        QByteArray("hello, this is not a shape"),
        QByteArray("CASCADE Topology V3, (c) Open Cascade\nLocations 99999999\n"),
        QByteArray(4096, '\0'),
    };
    // Cuts the text at places from 2% to 97% of its length, so that reading stops in different
    // sections.
    for (double fraction : {0.02, 0.1, 0.25, 0.5, 0.75, 0.9, 0.97})
        bad.push_back(good.left(static_cast<qsizetype>(good.size() * fraction)));
    QByteArray flipped = good;
    // Overwrites 40 characters from a third of the way in, leaving the length and both ends
    // intact.
    for (qsizetype i = flipped.size() / 3; i < flipped.size() / 3 + 40; ++i)
        flipped[i] = 'Z';
    bad.push_back(flipped);

    for (const QByteArray& payload : bad) {
        EXPECT_EQ(errorOf([&] { ruvo::readBrepPayload(payload); }), "Invalid B-Rep payload") << payload.size();
        // A refused payload must not be left marked as valid, or a later read could accept it from
        // the cache.
        EXPECT_FALSE(ruvo::isValidatedShape(payload, ruvo::exactDigest(payload)));
    }
}

// Damage at many places of a payload: cut off there, or one character
// replaced (a digit becoming a curve type whose nested record then fails
// used to take the reader down). Every outcome is a valid shape or the message.
TEST_F(BrepPayload, DamageAnywhereNeverCrashes)
{
    const QByteArray good = ruvo::writeBrep(awkwardSolid());
    int refused = 0;
    // The step is odd, so `at` alternates between even and odd and both replacement characters get
    // used: '9' at 0, 'x' at 17, '9' at 34.
    for (qsizetype at = 0; at < good.size(); at += 17) {
        QByteArray replaced = good;
        replaced[at] = at % 2 == 0 ? '9' : 'x';
        // At position 0 the cut leaves nothing, which is why the empty message is allowed below.
        for (const QByteArray& payload : {good.left(at), replaced}) {
            try {
                // Returning a shape is fine, as a changed digit can still give valid geometry.
                // Only runtime errors are caught, so any other exception fails the test.
                ruvo::readBrepPayload(payload);
            } catch (const std::runtime_error& error) {
                const std::string text = error.what();
                EXPECT_TRUE(text == "Invalid B-Rep payload" || text == "Empty B-Rep payload") << at << text;
                ++refused;
            }
        }
    }
    // Guards against a reader that accepts nearly everything. A text of 1700 bytes gives 100
    // positions and 200 payloads, of which more than 100 must be refused.
    EXPECT_GT(refused, good.size() / 17);
}

// The writer and the reader share one coordinate bound: what the writer
// writes, a later run reads; what it refuses, the reader would refuse too.
TEST_F(BrepPayload, TheWriterRefusesExactlyWhatALaterRunCouldNotRead)
{
    const auto line = [](double x0, double x1) { return BRepBuilderAPI_MakeEdge(gp_Pnt(x0, 0, 0), gp_Pnt(x1, 0, 0)).Shape(); };
    // A half circle of radius 5e8 about x = 6e8: both ends at x = 6e8, its middle at 1.1e9.
    const gp_Circ circle(gp_Ax2(gp_Pnt(6e8, 0, 0), gp::DZ()), 5e8);
    // The bound is 1e9 in size on either side of zero and is itself allowed: 1e9 is written,
    // 1.000001e9 is not. The arc's ends lie within it, so looking at the vertices alone would let
    // that case through.
    const struct {
        const char* name;
        TopoDS_Shape shape;
        bool written;
    } cases[] = {
        {"line to 9e11", line(0, 9e11), false},
        {"line from -9e11 to the origin", line(-9e11, 0), false},
        {"line just past the bound", line(0, 1.000001e9), false},
        {"line ending on the bound", line(0, 1e9), true},
        {"arc bulging past the bound", BRepBuilderAPI_MakeEdge(circle, -M_PI / 2, M_PI / 2).Shape(), false},
        {"box far out, within the bound", BRepPrimAPI_MakeBox(gp_Pnt(-5e8, 4e8, -3e8), 600, 400, 20).Shape(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before writing too, so that no earlier case can answer for this one.
        ruvo::clearExactValidationCache(true);
        QByteArray payload;
        const std::string error = errorOf([&] { payload = ruvo::writeBrep(c.shape); });
        // A later run: nothing is known valid.
        ruvo::clearExactValidationCache(true);
        if (c.written) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(errorOf([&] { ruvo::readBrepPayload(payload); }), "");
        } else {
            EXPECT_EQ(error, ruvo::exactCoordinateMessage);
            EXPECT_FALSE(ruvo::withinExactCoordinateLimit(c.shape));
            // The writer gives no payload here, so the toolkit's text of the same shape is read
            // instead. The reader refuses it with its general message and not with the coordinate
            // one.
            EXPECT_EQ(errorOf([&] { ruvo::readBrepPayload(toolkitText(c.shape, false)); }), "Invalid B-Rep payload");
        }
    }
}

}  // namespace

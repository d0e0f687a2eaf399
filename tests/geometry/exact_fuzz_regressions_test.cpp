// B-rep texts the fuzz targets of tests/fuzz found, each kept with the
// behaviour the reader now has.
#include "exact_test_support.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/exact_validation.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepTools.hxx>
#include <TopoDS_Edge.hxx>
#include <gp_Ax2.hxx>
#include <gp_Elips.hxx>
#include <gp_Hypr.hxx>

#include <QFile>

#include <gtest/gtest.h>

#include <sstream>

using exact_test::errorOf;

namespace {

QByteArray dataFile(const char* name)
{
    QFile file(QStringLiteral(VARNO_TEST_DATA_DIR "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray kernelText(const TopoDS_Shape& shape)
{
    std::ostringstream stream;
    BRepTools::Write(shape, stream);
    return QByteArray::fromStdString(stream.str());
}

} // namespace

// A damaged box whose face carries a hyperbola over a long range as a curve on
// its surface: the face check discretised it until memory ran out. Its points
// leave every sane parameter, so the text is refused before the checks; a real
// hyperbola still reads.
TEST(ExactFuzzRegressions, CurvesReachingAbsurdPointsAreRefusedBeforeTheChecks)
{
    const QByteArray damaged = dataFile("fuzz_hyperbola_pcurve.brep");
    ASSERT_FALSE(damaged.isEmpty());
    ruvo::clearExactValidationCache(false);
    EXPECT_EQ(errorOf([&] { ruvo::readBrepPayload(damaged); }), "Invalid B-Rep payload");

    const gp_Hypr hyperbola(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 50.0, 20.0);
    const QByteArray real = kernelText(BRepBuilderAPI_MakeEdge(hyperbola, -3.0, 3.0).Edge());
    ruvo::clearExactValidationCache(false);
    EXPECT_EQ(errorOf([&] { ruvo::readBrepPayload(real); }), "");
}

// A damaged box whose face carries an ellipse of radius 0 as a curve on its
// surface: the wire check's intersection with it never ended. A conic of zero
// size is refused before the checks; a real ellipse still reads.
TEST(ExactFuzzRegressions, ConicsOfZeroSizeAreRefusedBeforeTheChecks)
{
    const QByteArray damaged = dataFile("fuzz_zero_ellipse_pcurve.brep");
    ASSERT_FALSE(damaged.isEmpty());
    ruvo::clearExactValidationCache(false);
    EXPECT_EQ(errorOf([&] { ruvo::readBrepPayload(damaged); }), "Invalid B-Rep payload");

    const gp_Elips ellipse(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 50.0, 1e-3);
    const QByteArray real = kernelText(BRepBuilderAPI_MakeEdge(ellipse, 0.0, 2.0).Edge());
    ruvo::clearExactValidationCache(false);
    EXPECT_EQ(errorOf([&] { ruvo::readBrepPayload(real); }), "");
}

// A damaged cylinder whose solid check met an edge without its curve on a face:
// the kernel's failure escaped the reader instead of its refusal.
TEST(ExactFuzzRegressions, KernelFailuresOfTheChecksAreTheReadersRefusal)
{
    const QByteArray damaged = dataFile("fuzz_edge_without_pcurve.brep");
    ASSERT_FALSE(damaged.isEmpty());
    ruvo::clearExactValidationCache(false);
    EXPECT_EQ(errorOf([&] { ruvo::readBrepPayload(damaged); }), "Invalid B-Rep payload");
}

// The dry-run preview pictures one object alone, within the triangle budget
// that every preview image keeps.
#include "mcp/tools/before_after_preview.h"

#include "geometry/exact/entity_shape.h"
#include "model/document/cad_task.h"
#include "tests/support/error_text.h"

#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRep_Builder.hxx>
#include <TopoDS_Compound.hxx>
#include <QImage>

#include <gtest/gtest.h>

namespace {

ruvo::Entity sphere(double radius)
{
    return ruvo::makeBrepEntity(BRepPrimAPI_MakeSphere(radius).Shape(), "Sphere", {}, {});
}

// 430 spheres of 10 mm in rows, about 3,500 display triangles each.
ruvo::Entity sphereField()
{
    BRep_Builder builder;
    TopoDS_Compound field;
    builder.MakeCompound(field);
    for (int i = 0; i < 430; ++i)
        builder.Add(field, BRepPrimAPI_MakeSphere(gp_Pnt((i % 20) * 30.0, (i / 20) * 30.0, 0.0), 10.0).Shape());
    return ruvo::makeBrepEntity(field, "Spheres", {}, {});
}

} // namespace

TEST(BeforeAfterPreview, APictureOverTheTriangleBudgetIsRefused)
{
    const ruvo::NamedView iso = ruvo::mcpViewDirection("iso");
    const auto progress = std::make_shared<ruvo::CadTaskProgress>();
    const auto [preview, images] = ruvo::renderBeforeAfterPreview(iso, sphere(500.0), sphere(600.0), gp_Trsf(), progress);
    EXPECT_EQ(preview.value("image_order").toArray(), (QJsonArray{"before", "after"}));
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(QImage::fromData(QByteArray::fromBase64(images[1].toString().toLatin1())).size(), QSize(480, 360));

    // Over 1,500,000 triangles at the display tolerance.
    EXPECT_EQ(varno_test::errorOf([&] { ruvo::renderBeforeAfterPreview(iso, std::nullopt, sphereField(), gp_Trsf(), progress); }),
              "Observation exceeds the triangle budget. Capture a smaller isolated selection.");
}

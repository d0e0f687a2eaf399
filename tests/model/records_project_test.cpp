/*
 * Checks what makes two ProjectData values equal. Each fresh project gets its own id, so two fresh
 * ones differ while a copy matches, and the other tests therefore alter copies of one project.
 */
#include "records_support.h"

#include "model/document/project_document.h"
#include "model/records/project_data.h"

#include <gtest/gtest.h>

using namespace ruvo;

TEST(RecordsProject, DefaultsAndIdentity)
{
    const ProjectData a;
    const ProjectData b;
    EXPECT_EQ(a.projectId.size(), 36);
    EXPECT_NE(a.projectId, b.projectId);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a == ProjectData(a));
    EXPECT_FALSE(a.cadReferenceOrigin);
    EXPECT_TRUE(a.visibility.hideRest);
    EXPECT_FALSE(a.visibility.isolateActive);
    ProjectData self = a;
    // Going through *& avoids the compiler warning for a plain self-assignment; the project must
    // survive it intact.
    self = *&self;
    EXPECT_TRUE(self == a);
}

TEST(RecordsProject, EqualityFindsEveryDifference)
{
    ProjectData base;
    base.objects = {records_test::rectangle("a"), records_test::rectangle("b", 700)};
    base.renderTextures.insert("t", QByteArray("texture"));
    base.hdrImage = "#?RADIANCE";
    base.renderMaterials.insert("m", RenderMaterial{});

    // Every variant starts from a new copy of base, id included, so the one changed field alone
    // decides the comparison.
    ProjectData revision = base;
    revision.objects[1].revision = 2;
    EXPECT_FALSE(base == revision);

    ProjectData swapped = base;
    std::swap(swapped.objects[0], swapped.objects[1]);
    EXPECT_FALSE(base == swapped);

    ProjectData hdr = base;
    hdr.hdrImage[1] = '!';
    EXPECT_FALSE(base == hdr);

    ProjectData texture = base;
    texture.renderTextures["t"][0] = 'T';
    EXPECT_FALSE(base == texture);

    ProjectData material = base;
    material.renderMaterials["m"].roughness = 0.7;
    EXPECT_FALSE(base == material);

    ProjectData light = base;
    light.renderLights.push_back(RenderLight{});
    light.renderLights.back().id = "l";
    EXPECT_FALSE(base == light);

    // Fields beyond the 8 bits a stored colour keeps do not count.
    ProjectData colour = base;
    // Only the high byte of each 16-bit channel is kept: 0xc4c5 becomes 0xc4, the same as the
    // colour rectangle() starts with.
    colour.objects[0].color = QColor::fromRgba64(0xc4c5, 0xadae, 0x8b8c);
    EXPECT_TRUE(base == colour);
}

TEST(RecordsProject, RenderConfigurationKeyOrderDoesNotMatter)
{
    ProjectData a;
    // Copied rather than created, since a second fresh project would differ by its id.
    ProjectData b = a;
    a.renderConfiguration.insert("samples", 64);
    a.renderConfiguration.insert("denoise", true);
    b.renderConfiguration.insert("denoise", true);
    b.renderConfiguration.insert("samples", 64);
    EXPECT_TRUE(a == b);
    b.renderConfiguration.insert("samples", 65);
    EXPECT_FALSE(a == b);
}

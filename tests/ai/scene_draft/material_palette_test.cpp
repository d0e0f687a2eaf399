/*
 * Checks how a request's finish and colour become a render material in the project and a
 * DraftMaterial that refers to it by id. The id is a hash of the stored material, which is why
 * equal requests meet in one entry and a changed colour makes another. A refused request must
 * leave the project's material map empty.
 */
#include "ai/scene_draft/material_palette.h"

#include "draft_support.h"
#include "tests/support/error_text.h"

#include "model/document/material_ids.h"
#include "model/records/project_data.h"

#include <gtest/gtest.h>

using namespace scene_draft_test;
using ruvo::aiMaterialPalette;
using ruvo::DraftMaterial;
using ruvo::ProjectData;
using varno_test::errorOf;

TEST(MaterialPalette, EveryFinishIsStoredUnderItsContentHash)
{
    struct Row {
        const char* finish;
        const char* tint;
        const char* albedo;
        double roughness;
        double transmission;
        // Opacity of the returned colour alone. Glass gets 96 there, while its stored tint stays
        // at 255 and carries its clearness as transmission.
        int alpha;
    };
    const Row rows[] = {
        {"oak", "#c3976b", "builtin:oak", 0.5, 0.0, 255},
        {"walnut", "#775744", "builtin:walnut", 0.5, 0.0, 255},
        {"white", "#eee9df", "", 0.5, 0.0, 255},
        {"charcoal", "#3f4245", "", 0.5, 0.0, 255},
        {"stone", "#bcb5a6", "", 0.57, 0.0, 255},
        {"paint", "#a9b8a6", "", 0.5, 0.0, 255},
        {"glass", "#cfe5e9", "", 0.085, 0.96, 96},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.finish);
        ProjectData project;
        const DraftMaterial answer = aiMaterialPalette(project, QJsonObject{{"finish", row.finish}});
        // With exactly one entry, first() and firstKey() below refer to the same material; on an
        // empty map neither may be called.
        ASSERT_EQ(project.renderMaterials.size(), 1);
        const ruvo::RenderMaterial stored = project.renderMaterials.first();
        EXPECT_EQ(answer.materialId, project.renderMaterials.firstKey());
        EXPECT_EQ(answer.materialId, ruvo::renderMaterialHash(stored));
        EXPECT_EQ(answer.finish, row.finish);
        EXPECT_EQ(stored.name, row.finish);
        EXPECT_EQ(stored.tint.name(), row.tint);
        EXPECT_EQ(stored.tint.alpha(), 255) << "the stored tint stays opaque";
        // name() gives #rrggbb without alpha, so alpha needs its own check.
        EXPECT_EQ(answer.colour.name(), row.tint);
        EXPECT_EQ(answer.colour.alpha(), row.alpha);
        EXPECT_EQ(stored.albedo, row.albedo);
        EXPECT_DOUBLE_EQ(stored.roughness, row.roughness);
        EXPECT_DOUBLE_EQ(stored.transmission, row.transmission);
        EXPECT_DOUBLE_EQ(stored.glassThickness, 6.0);
        EXPECT_EQ(stored.category, "自訂");
    }
}

TEST(MaterialPalette, NoFinishMeansOak)
{
    ProjectData project;
    const DraftMaterial answer = aiMaterialPalette(project, QJsonObject{});
    EXPECT_EQ(answer.finish, "oak");
    EXPECT_EQ(answer.colour.name(), "#c3976b");
    EXPECT_EQ(project.renderMaterials.value(answer.materialId).albedo, "builtin:oak");
}

TEST(MaterialPalette, ColourOverridesTheTintAndKeepsTheFinish)
{
    ProjectData project;
    // Upper-case digits are accepted and come back from name() in lower case. The walnut texture
    // stays although its tint is replaced.
    const DraftMaterial walnut = aiMaterialPalette(project, json(R"({"finish": "walnut", "colour": "#A0B0C0"})"));
    EXPECT_EQ(walnut.colour.name(), "#a0b0c0");
    EXPECT_EQ(project.renderMaterials.value(walnut.materialId).albedo, "builtin:walnut");

    const DraftMaterial glass = aiMaterialPalette(project, json(R"({"finish": "glass", "colour": "#102030"})"));
    // The six-digit colour says nothing about opacity, so glass keeps its 96.
    EXPECT_EQ(glass.colour.alpha(), 96);
    EXPECT_DOUBLE_EQ(project.renderMaterials.value(glass.materialId).transmission, 0.96);
}

TEST(MaterialPalette, EqualRequestsShareOneMaterial)
{
    ProjectData project;
    const QJsonObject request = json(R"({"finish": "stone", "colour": "#123456"})");
    const DraftMaterial first = aiMaterialPalette(project, request);
    const DraftMaterial second = aiMaterialPalette(project, request);
    EXPECT_EQ(first.materialId, second.materialId);
    EXPECT_EQ(project.renderMaterials.size(), 1);
    const DraftMaterial other = aiMaterialPalette(project, json(R"({"finish": "stone", "colour": "#654321"})"));
    EXPECT_NE(other.materialId, first.materialId);
    EXPECT_EQ(project.renderMaterials.size(), 2);
}

TEST(MaterialPalette, RefusalsStoreNothing)
{
    const char* unknown = "未知材質。 / Unknown material.";
    const char* invalid = "無效顏色。 / Invalid colour.";
    // Finish names must match exactly, case included. A colour needs # and six hex digits with
    // nothing around them: the short #abc form is refused, as are a trailing line break and
    // 1193046, which is 0x123456 as a number.
    const struct {
        const char* request;
        const char* message;
    } rows[] = {
        {R"({"finish": "Oak"})", unknown},
        {R"({"finish": ""})", unknown},
        {R"({"finish": 3})", unknown},
        {R"({"finish": "marble"})", unknown},
        {R"({"colour": "#abc"})", invalid},
        {R"({"colour": "#abcdef0"})", invalid},
        {R"({"colour": "abcdef"})", invalid},
        {R"({"colour": "#abcdeg"})", invalid},
        {R"({"colour": 1193046})", invalid},
        {R"({"colour": "#abcdef\n"})", invalid},
        {R"({"colour": " #abcdef"})", invalid},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.request);
        // A new project per row, so an entry left behind by a refused request shows up in that
        // row.
        ProjectData project;
        EXPECT_EQ(errorOf([&] { aiMaterialPalette(project, json(row.request)); }), row.message);
        EXPECT_TRUE(project.renderMaterials.isEmpty());
    }
}

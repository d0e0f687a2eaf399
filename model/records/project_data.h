#pragma once

#include "model/records/camera_pose.h"
#include "model/records/component_definition.h"
#include "model/records/drawing_view.h"
#include "model/records/entity.h"
#include "model/records/model_dimension.h"
#include "model/records/pdf_underlay.h"
#include "model/records/render_light.h"
#include "model/records/render_material.h"
#include "model/records/vec3.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace ruvo {

struct VisibilitySettings {
    QMap<QString, bool> layers;
    std::vector<QStringList> hiddenBatches; // one id list per hide action, oldest first
    QStringList isolated;
    bool isolateActive = false;
    bool hideRest = true;

    friend bool operator==(const VisibilitySettings&, const VisibilitySettings&) = default;
};

struct SavedView {
    QString id;
    QString name;
    CameraPose pose;

    friend bool operator==(const SavedView&, const SavedView&) = default;
};

// The whole project as one value; the document keeps several copies of it.
struct ProjectData {
    QMap<QString, RenderMaterial> renderMaterials;
    QMap<QString, QByteArray> renderTextures;
    std::vector<RenderLight> renderLights;
    QByteArray hdrImage;
    QJsonObject renderConfiguration;
    std::vector<SavedView> savedViews;
    std::optional<Vec3> cadReferenceOrigin;
    std::vector<PdfUnderlay> underlays;
    VisibilitySettings visibility;
    QString projectId;
    std::vector<Entity> objects;
    std::vector<DrawingView> drawings;
    std::vector<ComponentDefinition> definitions;
    std::vector<ModelDimension> dimensions;

    // Starts empty with a fresh project id.
    ProjectData();

    // Points dimensions, drawing views and visibility lists at the objects the
    // map's old ids were merged into; `before` is the entity list before the
    // merge. Defined with the document, which resolves anchors on geometry.
    void remapObjectIds(const std::vector<Entity>& before, const QMap<QString, QString>& map);
};

} // namespace ruvo

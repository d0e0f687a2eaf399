#pragma once

#include "model/document/selection_manager.h"
#include "model/records/render_material.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <vector>

namespace ruvo {

// One material and where it goes; copies share the texture store.
struct MaterialAssignment {
    RenderMaterial material;
    QMap<QString, QByteArray> textures; // images by texture id the project may not hold yet
    std::vector<SelectionItem> targets;
};

} // namespace ruvo

#pragma once

#include "model/document/selection_manager.h"
#include "model/records/project_data.h"
#include "model/records/vec3.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <gp_Trsf.hxx>

#include <vector>

namespace ruvo {

// The one clipboard format of copied geometry.
inline constexpr const char* clipboardSelectionFormat = "application/x-solvane-selection";

// The self-contained project of copied geometry: whole objects in world
// placement, connected parts and single faces, edges and points as new exact
// objects, every component definition, and only the materials and textures
// the copied objects use. Throws "Select geometry to copy" on an empty selection.
ProjectData clipboardProject(const ProjectData& source, const SelectionManager& selection);

// Reads clipboard bytes as a project document; refuses damaged data with the
// reader's message.
ProjectData readClipboardSelection(const QByteArray& bytes);

// What a paste inserts: objects under new ids, placed for the target group,
// materials under their content ids.
struct PasteSet {
    std::vector<Entity> objects;
    std::vector<ComponentDefinition> definitions;
    QMap<QString, RenderMaterial> materials;
    QMap<QString, QByteArray> textures;
    Vec3 anchor; // minimum corner of the visible top-level objects
    QList<QString> roots;
};

// Prepares a pasted project for the document's entities and the open group
// (empty at top level). Throws "No geometry to place" or "Select visible geometry".
PasteSet preparePaste(ProjectData project, const std::vector<Entity>& entities, const QString& editContext);

// The paste edit: appends the objects, moves the roots, and gives the ids that
// hold them afterwards (a pasted sketch may merge into a solid it touches).
QList<QString> applyPaste(std::vector<Entity>& entities, const std::vector<Entity>& objects,
                          const QList<QString>& roots, const gp_Trsf& move);

// The materials, textures and new definitions of a paste, written into the
// project: equal content ids and texture ids are replaced, known definitions kept.
void mergePasteResources(ProjectData& project, const QMap<QString, RenderMaterial>& materials,
                         const QMap<QString, QByteArray>& textures,
                         const std::vector<ComponentDefinition>& definitions);

// The translation of a paste for an offset from the anchor and typed values:
// three values are the vector, one value a length along the offset.
Vec3 pasteOffset(const Vec3& offset, const std::vector<double>& typed);

} // namespace ruvo

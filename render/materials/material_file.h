#pragma once

#include "model/records/render_material.h"
#include "model/records/texture_store.h"

#include <QByteArray>
#include <QString>

namespace ruvo {

struct ProjectData;

// One render material with the images it needs, as a custom material file
// (".varmat") holds it: a project document with that material alone.
struct MaterialFile {
    RenderMaterial material;
    TextureStore textures;
};

// The folder custom materials are kept in: "Materials" in the data folder.
QString materialFolder();

// The name a save answer is written under: ".varmat" appended unless it
// already ends so, in any case.
QString withMaterialSuffix(const QString& path);

// The project a material file holds: a fresh project with the material under
// its content id and the bytes of each embedded texture it refers to (empty
// bytes where the store lacks one, which the validation refuses).
ProjectData materialFileProject(const RenderMaterial& material, const TextureStore& textures);

// The validated document bytes of a material file.
QByteArray writeMaterialFile(const RenderMaterial& material, const TextureStore& textures);

// Reads document bytes as a material file; throws the reader's message, or
// "Not a single-material file" for a project that is not one material alone.
MaterialFile readMaterialFile(const QByteArray& bytes);

// Writes the file atomically; throws "Cannot save custom material" and leaves
// the target as it was on any failure.
void saveMaterialFile(const QString& path, const RenderMaterial& material, const TextureStore& textures);

// Reads the file; throws "Cannot read custom material" when it cannot be opened.
MaterialFile loadMaterialFile(const QString& path);

} // namespace ruvo

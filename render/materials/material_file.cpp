/*
 * Stores a custom material as a project document, so that writing and reading share the project's
 * JSON form and checks. Saving builds the project, validates it and turns it into bytes before the
 * target is opened. Loading parses the bytes as a project and then tests that it holds a single
 * material.
 */
#include "render/materials/material_file.h"

#include "model/document/material_ids.h"
#include "model/document/project_document.h"
#include "model/document/project_validation.h"
#include "model/records/project_data.h"
#include "model/records/render_material_json.h"
#include "platform/atomic_write.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <stdexcept>

namespace ruvo {

QString materialFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Materials");
}

QString withMaterialSuffix(const QString& path)
{
    return path.endsWith(QStringLiteral(".varmat"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".varmat");
}

ProjectData materialFileProject(const RenderMaterial& material, const TextureStore& textures)
{
    ProjectData project;
    project.renderMaterials.insert(renderMaterialHash(material), material);
    // Empty slots have no image, and built-in references go into the file by name alone, without
    // bytes.
    for (const QString& reference : {material.albedo, material.normal, material.roughnessMap, material.heightMap})
        if (!reference.isEmpty() && !isBuiltinMaterial(reference))
            project.renderTextures.insert(reference, textures.value(reference));
    return project;
}

QByteArray writeMaterialFile(const RenderMaterial& material, const TextureStore& textures)
{
    const ProjectData project = materialFileProject(material, textures);
    // Throws before any bytes are made, so a refused material never reaches the caller as a
    // document.
    validateProjectData(project);
    return writeProjectJson(project);
}

MaterialFile readMaterialFile(const QByteArray& bytes)
{
    const ProjectData project = readProjectJson(bytes);
    // The reader takes whole projects as well; these counts tell them apart, and the size test
    // also ensures that first() has an element.
    if (project.renderMaterials.size() != 1 || !project.objects.empty() || !project.renderLights.empty())
        throw std::runtime_error("Not a single-material file");
    return {project.renderMaterials.first(), project.renderTextures};
}

void saveMaterialFile(const QString& path, const RenderMaterial& material, const TextureStore& textures)
{
    // Made before the file is opened, so a validation error leaves the disk untouched.
    const QByteArray bytes = writeMaterialFile(material, textures);
    AtomicFile file(path);
    // Commit runs only after a complete write; any earlier failure skips it and the target keeps
    // its content.
    if (!file.open() || !file.write(bytes) || !file.commit())
        throw std::runtime_error("Cannot save custom material");
}

MaterialFile loadMaterialFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read custom material");
    return readMaterialFile(file.readAll());
}

} // namespace ruvo

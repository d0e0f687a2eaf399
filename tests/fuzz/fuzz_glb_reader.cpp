// GLB files, read as the import command reads them: from a file on disk.
#include "tests/fuzz/fuzz_support.h"

#include "import/glb/glb_mesh_import.h"
#include "model/records/polygon_mesh.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace {
QString modelPath;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Embedded images are checked through Qt's image plugins.
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/varno-fuzz-XXXXXX"));
    if (!folder.isValid())
        std::abort();
    modelPath = folder.filePath(QStringLiteral("fuzz.glb"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        QFile file(modelPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            std::abort();
    }
    varno_fuzz::readOrRefuse([&] {
        const ruvo::GlbMeshImport read = ruvo::readGlbFile(modelPath, nullptr);
        // What the reader returns is what a commit would take in: meshes that decode.
        if (read.triangles < 1 || read.entities.empty())
            std::abort();
        for (const ruvo::Entity& entity : read.entities)
            if (entity.kind == ruvo::EntityKind::Mesh)
                (void)ruvo::decodePolygonMeshData(entity.geometryData);
        // Textures are read after the reader's buffer is gone, as a save reads
        // them; copied here first, since reads inside Qt are not instrumented.
        for (auto it = read.textures.cbegin(); it != read.textures.cend(); ++it) {
            const std::string bytes(it.value().constData(), std::size_t(it.value().size()));
            const QByteArray view = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
            if (QCryptographicHash::hash(view, QCryptographicHash::Sha256).toHex() != it.key().toLatin1()) {
                std::fprintf(stderr, "texture bytes differ from their checksum\n");
                std::abort();
            }
        }
    });
    return 0;
}

// Custom material files: the bytes on disk, loaded as the material library
// dock loads them.
#include "tests/fuzz/fuzz_support.h"

#include "render/materials/material_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
QString materialPath;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Embedded textures are decoded through Qt's image plugins.
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/varno-fuzz-XXXXXX"));
    if (!folder.isValid())
        std::abort();
    materialPath = folder.filePath(QStringLiteral("fuzz.varmat"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        QFile file(materialPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            std::abort();
    }
    varno_fuzz::readOrRefuse([&] {
        const ruvo::MaterialFile loaded = ruvo::loadMaterialFile(materialPath);
        // What a load accepts saves again and reads back as the same material.
        const ruvo::MaterialFile again = ruvo::readMaterialFile(ruvo::writeMaterialFile(loaded.material, loaded.textures));
        if (!(again.material == loaded.material)) {
            std::fprintf(stderr, "a loaded material did not survive saving\n");
            std::abort();
        }
    }, varno_fuzz::KernelFailure::Refusal);
    return 0;
}

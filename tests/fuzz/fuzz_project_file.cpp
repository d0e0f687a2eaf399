// Project files: the bytes on disk, opened as the main window opens them.
#include "tests/fuzz/fuzz_support.h"

#include "geometry/exact/exact_validation.h"
#include "model/document/project_document.h"
#include "model/document/project_file.h"
#include "model/records/project_data.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
QString projectPath;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Embedded textures and underlay images are read through Qt's image plugins.
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/varno-fuzz-XXXXXX"));
    if (!folder.isValid())
        std::abort();
    projectPath = folder.filePath(QStringLiteral("fuzz.ruvo"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ruvo::clearExactValidationCache(false);
    {
        QFile file(projectPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            std::abort();
    }
    varno_fuzz::readOrRefuse([&] { (void)ruvo::loadProjectFile(projectPath); }, varno_fuzz::KernelFailure::Refusal);

    // Items parsed apart must read exactly as the whole document does.
    const QByteArray bytes = varno_fuzz::bytesOf(data, size);
    const auto outcome = [&](ruvo::DocumentParse parse) {
        try {
            ruvo::ProjectData project = ruvo::readProjectJson(bytes, parse);
            // A bare objects document gets a new project id on every reading.
            project.projectId.clear();
            return ruvo::writeProjectJson(project);
        } catch (const std::runtime_error& error) {
            return QByteArray("refused: ") + error.what();
        }
    };
    if (outcome(ruvo::DocumentParse::ItemsOnAllCores) != outcome(ruvo::DocumentParse::WholeDocument)) {
        std::fprintf(stderr, "the split parse read otherwise than the whole document\n");
        std::abort();
    }
    return 0;
}

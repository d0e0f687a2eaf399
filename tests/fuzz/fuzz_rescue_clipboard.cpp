// The rescue program's clipboard bytes: the copied model that ruvo_salvage
// writes as a new project file and reads back, on a pool thread as it does.
#include "tests/fuzz/fuzz_support.h"

#include "geometry/exact/exact_validation.h"
#include "salvage/rescue/rescue_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

namespace {
QString targetPath;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/varno-fuzz-XXXXXX"));
    if (!folder.isValid())
        std::abort();
    targetPath = folder.filePath(QStringLiteral("rescue.ruvo"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ruvo::clearExactValidationCache(false);
    const QByteArray bytes = varno_fuzz::bytesOf(data, size);
    // The task answers every outcome with the text the dialog shows.
    const QString text = QtConcurrent::run(ruvo::runRescueTask, bytes, targetPath).result();
    if (text.isEmpty())
        std::abort();
    if (std::getenv("VARNO_FUZZ_SHOW"))
        std::fprintf(stderr, "%s\n", qPrintable(text.left(200)));
    // Each input is a new rescue to a name that does not exist yet.
    QFile::remove(targetPath);
    return 0;
}

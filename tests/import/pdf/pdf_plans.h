#pragma once

// The PDF files of the underlay tests, drawn once per test binary by reportlab
// (draw_plans.py) and Ghostscript into a folder of their own.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace pdf_test {

// Runs a program to its end; its error output when it fails, empty on success.
inline QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120'000))
        return program + QStringLiteral(" did not finish");
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(": ") + QString::fromUtf8(process.readAllStandardError());
    return {};
}

class Plans {
public:
    static const Plans& get()
    {
        static const Plans plans;
        return plans;
    }
    QString path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }
    QString failure;

private:
    Plans()
    {
        // Debian's reportlab belongs to Debian's own interpreter.
        // The compiler names this header relative to the build folder, where it runs.
        const QString header = QDir(QStringLiteral(VARNO_BINARY_DIR)).absoluteFilePath(QStringLiteral(__FILE__));
        const QString script = QFileInfo(header).absolutePath() + QStringLiteral("/draw_plans.py");
        failure = run(QStringLiteral("/usr/bin/python3"), {script, folder.path()});
        if (failure.isEmpty())
            failure = run(QStringLiteral("gs"), {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                "-sOwnerPassword=owner", "-sUserPassword=secret", "-sOutputFile=" + path("locked.pdf"),
                path("plan.pdf")});
    }
    QTemporaryDir folder;
};

// The plans; fails the test when a writer could not draw them.
inline const Plans& plans()
{
    const Plans& drawn = Plans::get();
    if (!drawn.failure.isEmpty())
        ADD_FAILURE() << drawn.failure.toStdString();
    return drawn;
}

} // namespace pdf_test

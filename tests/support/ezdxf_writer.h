#pragma once

// DXF files written during the test run by ezdxf, a DXF library no one here
// wrote: the import is checked against what another program writes.
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace varno_test {

// The Python interpreter that has ezdxf (Debian's, when a user-installed
// Python comes first in PATH); empty when none has it.
inline QString ezdxfPython()
{
    for (const QString& candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess probe;
        probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import ezdxf")});
        if (probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return candidate;
    }
    return {};
}

// Runs a Python script with `import ezdxf` done and the output path in
// `path` (a Python string); returns the script's error output, empty on success.
inline QString writeWithEzdxf(const QString& script, const QString& path, int timeoutMs = 300000)
{
    static const QString python = ezdxfPython();
    if (python.isEmpty())
        return QStringLiteral("no Python with ezdxf (scripts/install-deps.sh installs python3-ezdxf)");
    const QString program = QStringLiteral("import sys, math\nimport ezdxf\npath = sys.argv[1]\n") + script;
    QProcess run;
    run.start(python, {QStringLiteral("-c"), program, path});
    if (!run.waitForFinished(timeoutMs))
        return QStringLiteral("ezdxf script timed out");
    if (run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0 || !QFile::exists(path))
        return QString::fromUtf8(run.readAllStandardError());
    return {};
}

} // namespace varno_test

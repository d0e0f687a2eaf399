#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/resource.h>

// What one run of a program left behind.
struct ProgramRun {
    int exitCode = -1; // -1 when the program did not exit normally
    int signal = 0;    // the signal that ended it, 0 when it exited
    QByteArray out;
    QByteArray err;
    long peakRssKiB = 0; // the child's own ru_maxrss
};

struct ProgramOptions {
    QString workDir;            // empty: the caller's current directory
    rlim_t addressSpaceLimit = 0; // bytes; 0: no limit
    rlim_t fileSizeLimit = RLIM_INFINITY; // bytes a written file may reach
    QString outputFile;         // empty: standard output is captured; else it goes to this file
};

// Runs `program` with `arguments` without a shell, captures both output
// streams and reaps it with wait4 so that its own resource use is known.
ProgramRun runProgram(const QString& program, const QStringList& arguments, const ProgramOptions& options = {});

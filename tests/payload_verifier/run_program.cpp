/*
 * Runs a program as a child process, collects what it writes and reports how it ended. Arguments,
 * pipes and files are prepared first; after the fork the child sets its directory, limits and
 * streams and then executes the program, while the parent drains both pipes and only then waits. A
 * failed pipe or fork returns the result as default-constructed. In the child, a failed directory
 * change or limit exits with 126 and a failed exec with 127.
 */
#include "run_program.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <string>
#include <vector>

ProgramRun runProgram(const QString& program, const QStringList& arguments, const ProgramOptions& options)
{
    // Everything the child needs is prepared before fork: after it only
    // async-signal-safe calls are allowed.
    std::vector<std::string> words { program.toStdString() };
    for (const QString& argument : arguments)
        words.push_back(argument.toStdString());
    std::vector<char*> argv;
    // Pointers are taken only once `words` is complete, since a growing vector would move its
    // strings.
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string workDir = options.workDir.toStdString();

    ProgramRun run;
    int outPipe[2];
    int errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0)
        return run;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return run;
    }
    const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const std::string outputFile = options.outputFile.toStdString();
    const int outFile = outputFile.empty() ? -1 : open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);

    const pid_t pid = fork();
    if (pid == 0) {
        if (!workDir.empty() && chdir(workDir.c_str()) != 0)
            _exit(126);
        if (options.addressSpaceLimit != 0) {
            const rlimit limit { options.addressSpaceLimit, options.addressSpaceLimit };
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                _exit(126);
        }
        if (options.fileSizeLimit != RLIM_INFINITY) {
            const rlimit limit { options.fileSizeLimit, options.fileSizeLimit };
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(126);
        }
        if (devNull >= 0)
            dup2(devNull, STDIN_FILENO);
        // The copy made by dup2 loses the close-on-exec flag, so the program keeps its standard
        // streams while the original descriptors close.
        dup2(outFile >= 0 ? outFile : outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (devNull >= 0)
        close(devNull);
    if (outFile >= 0)
        close(outFile);
    // The parent must drop its write ends, or read would never report end of file.
    close(outPipe[1]);
    close(errPipe[1]);
    if (pid < 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return run;
    }

    // Both pipes are watched together: reading one to its end first could deadlock with a child
    // blocked on the other, full one.
    pollfd fds[2] = { { outPipe[0], POLLIN, 0 }, { errPipe[0], POLLIN, 0 } };
    QByteArray* sinks[2] = { &run.out, &run.err };
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, got);
            } else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                // poll ignores negative descriptors.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0)
            close(fd.fd);
    }

    int status = 0;
    rusage usage {};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) { }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    run.peakRssKiB = usage.ru_maxrss;
    return run;
}

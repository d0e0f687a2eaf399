// Single-instance open requests: the JSON line a later start sends to the
// running program over its private local socket, answered by the program's
// own session lock on this thread's event loop.
#include "tests/fuzz/fuzz_support.h"

#include "app/shell/session_lock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QTemporaryDir>

namespace {
ruvo::SessionLock* primary = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/varno-fuzz-XXXXXX"));
    static ruvo::SessionLock lock(folder.path());
    if (!folder.isValid() || !lock.tryLock() || !lock.listen())
        std::abort();
    primary = &lock;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = varno_fuzz::bytesOf(data, size);
    QLocalSocket peer;
    peer.connectToServer(primary->socketPath(), QIODevice::ReadWrite);
    if (!peer.waitForConnected(2000))
        std::abort();
    peer.write(bytes);

    // A whole line, or more than a request may hold, must be answered or cut
    // off at once; anything shorter leaves the program waiting for the rest.
    const bool decides = bytes.contains('\n') || bytes.size() > ruvo::SessionLock::maximumRequestBytes;
    QElapsedTimer clock;
    clock.start();
    QByteArray reply;
    int roundsAfterWriting = 0;
    while (peer.state() == QLocalSocket::ConnectedState) {
        QCoreApplication::processEvents();
        reply += peer.readAll();
        // Without a decision, a few rounds let the program see every byte.
        if (!decides && peer.bytesToWrite() == 0 && ++roundsAfterWriting > 3)
            break;
        if (clock.elapsed() > 5000) {
            std::fprintf(stderr, "open request left unanswered\n");
            std::abort();
        }
    }
    reply += peer.readAll();
    // Only more than a request may hold goes without an answer.
    const bool answerDue = bytes.contains('\n') && bytes.size() <= ruvo::SessionLock::maximumRequestBytes;
    if ((answerDue && reply.isEmpty()) || (!reply.isEmpty() && reply != "QUEUED\n" && reply != "REJECTED\n")) {
        std::fprintf(stderr, "unexpected reply: %s\n", reply.constData());
        std::abort();
    }
    if (std::getenv("VARNO_FUZZ_SHOW"))
        std::fprintf(stderr, "reply: %s\n", reply.isEmpty() ? "(none)\n" : reply.constData());
    peer.abort();
    // The program takes queued paths as it opens them; drop the connections it closed.
    while (primary->takeQueuedPath()) {
    }
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

// links: varno_mcp_server varno_mcp_bridge varno_mcp_tools varno_document varno_records
// An agent's varno_scene on a 10,000-object project through the real bridge
// (a desktop server on a thread of its own, the stdio side's blocking client)
// against the floor it builds on: the same checked reply built in-process.
// And 1,000 pings through a running `varno --mcp` against the same lines
// echoed by cat through the same pipes, and answered in-process.
#include "mcp/bridge/argument_check.h"
#include "mcp/bridge/desktop_client.h"
#include "mcp/bridge/desktop_server.h"
#include "mcp/server/mcp_request.h"
#include "mcp/tools/scene_listing.h"
#include "model/document/document.h"
#include "model/document/selection_manager.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace {

// This user's folders for the bridge socket, away from the real ones.
const QTemporaryDir& folders()
{
    static QTemporaryDir dir = [] {
        QTemporaryDir made;
        const QByteArray root = made.path().toUtf8();
        setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
        setenv("XDG_RUNTIME_DIR", root.constData(), 1);
        QFile::setPermissions(made.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return made;
    }();
    return dir;
}

// 10,000 objects: 100 groups of 99 boxes each.
std::unique_ptr<ruvo::Document> project(QString* lastGroup)
{
    ruvo::ProjectData data;
    for (int g = 0; g < 100; ++g) {
        ruvo::Entity group(ruvo::EntityKind::Group);
        group.name = QStringLiteral("Cabinet %1").arg(g);
        data.objects.push_back(group);
        for (int i = 0; i < 99; ++i) {
            ruvo::Entity box(ruvo::EntityKind::Rectangle);
            box.parentId = group.id;
            box.name = QStringLiteral("Board %1").arg(i);
            data.objects.push_back(box);
        }
        if (lastGroup)
            *lastGroup = group.id;
    }
    auto document = std::make_unique<ruvo::Document>();
    document->reset(data);
    return document;
}

// The desktop: a bridge server answering varno_scene on its own thread.
struct Desktop {
    QString socketPath;
    QString lastGroup;
    QThread* thread = nullptr;
    QEventLoop* loop = nullptr;

    Desktop()
    {
        folders();
        std::atomic<bool> ready{false};
        thread = QThread::create([this, &ready] {
            std::unique_ptr<ruvo::Document> document = project(&lastGroup);
            ruvo::SelectionManager selection;
            ruvo::VarnoMcpLocalServer server(nullptr, [&](const QString&, const QJsonObject& arguments) {
                return ruvo::mcpSceneListing(*document, selection, arguments);
            });
            if (!server.setEnabled(true))
                std::abort();
            QEventLoop events;
            loop = &events;
            socketPath = server.socketPath();
            ready = true;
            events.exec();
        });
        thread->start();
        while (!ready)
            QThread::msleep(1);
    }
    ~Desktop()
    {
        QMetaObject::invokeMethod(loop, &QEventLoop::quit, Qt::QueuedConnection);
        thread->wait();
        delete thread;
    }
};

// A first page, or a full page of one group's contents, which walks the whole project.
QJsonObject sceneArguments(const benchmark::State& state, const QString& lastGroup)
{
    if (state.range(0) == 0)
        return {};
    return {{"parent_id", lastGroup}, {"limit", 100}};
}

void BM_SceneThroughBridge(benchmark::State& state)
{
    // Made and ended with each run, while the application is there to stop its thread.
    const Desktop d;
    const QJsonObject arguments = sceneArguments(state, d.lastGroup);
    for (auto _ : state) {
        const QJsonObject reply = ruvo::callDesktopTool(d.socketPath, "varno_scene", arguments);
        if (!reply.contains("result"))
            state.SkipWithError("the bridge did not answer");
        benchmark::DoNotOptimize(reply);
    }
}

void BM_SceneInProcess(benchmark::State& state)
{
    QString lastGroup;
    const std::unique_ptr<ruvo::Document> document = project(&lastGroup);
    const ruvo::SelectionManager selection;
    const QJsonObject arguments = sceneArguments(state, lastGroup);
    for (auto _ : state) {
        ruvo::checkToolArguments("varno_scene", arguments);
        const QJsonObject reply{{"result", ruvo::mcpSceneListing(*document, selection, arguments)}};
        benchmark::DoNotOptimize(QJsonDocument(reply).toJson(QJsonDocument::Compact));
    }
}

const QByteArray pingLine = R"({"jsonrpc":"2.0","id":1,"method":"ping"})" "\n";

// 1,000 request lines each answered before the next is sent.
void pingThrough(benchmark::State& state, const QString& program, const QStringList& arguments)
{
    QProcess server;
    server.start(program, arguments);
    if (!server.waitForStarted(10000)) {
        state.SkipWithError("could not start the server");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            server.write(pingLine);
            while (!server.canReadLine())
                if (!server.waitForReadyRead(10000))
                    throw std::runtime_error("no reply");
            benchmark::DoNotOptimize(server.readLine());
        }
    }
    server.closeWriteChannel();
    server.waitForFinished(10000);
    state.counters["per_ping"] = benchmark::Counter(1000.0 * double(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PingsThroughStdioServer(benchmark::State& state)
{
    folders();
    pingThrough(state, QStringLiteral(VARNO_BINARY_DIR "/app/varno"), {"--mcp"});
}

void BM_PingsEchoedByCat(benchmark::State& state)
{
    pingThrough(state, QStringLiteral("cat"), {});
}

void BM_PingsInProcess(benchmark::State& state)
{
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            const QJsonObject reply = ruvo::handleMcpRequest(QJsonDocument::fromJson(pingLine).object(), QString());
            benchmark::DoNotOptimize(QJsonDocument(reply).toJson(QJsonDocument::Compact));
        }
    }
}

} // namespace

// Wall-clock time throughout: most of the work of a call happens in another thread or process.
BENCHMARK(BM_SceneInProcess)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SceneThroughBridge)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PingsInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PingsEchoedByCat)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PingsThroughStdioServer)->Unit(benchmark::kMillisecond)->UseRealTime();

#include "bench/bench_main.h"

/*
 * Renders a level sequence to a single PNG still, spread over engine ticks. A job made by
 * AllocateJob becomes the running one through RenderJob; Tick then counts warm-up frames, calls
 * Render once and broadcasts the outcome. Render finds its camera through the movie scene: the
 * first camera cut names a binding, which is an index into the possessables, and that entry refers
 * to the bound actor. The job's configuration supplies size, sample count and output name.
 */
#include "unreal/engine/movie_pipeline.h"

#include "unreal/engine/engine_services.h"
#include "unreal/engine/game_framework.h"
#include "unreal/engine/scene_renderer.h"
#include "platform/atomic_write.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>

#include <algorithm>

// Cuts stay in the order they were added, not sorted by frame, and Render uses the first. The
// section is shared between the cut and the caller.
std::shared_ptr<UMovieSceneSection> UMovieSceneCameraCutTrack::AddNewCameraCut(int binding, int frame) {
    auto section = std::make_shared<UMovieSceneSection>();
    Cuts.push_back({binding, frame, section});
    return section;
}

// The returned index is the binding that cuts and BindPossessableObject refer to, so entries must
// not be removed or reordered afterwards.
int UMovieScene::AddPossessable(const QString& name, const QString& className) {
    Possessables.push_back({name, className, {}});
    return int(Possessables.size()) - 1;
}

// Calling this again replaces the track, and the scene drops the cuts of the earlier one.
std::shared_ptr<UMovieSceneTrack> UMovieScene::AddCameraCutTrack() {
    CameraCutTrack = std::make_shared<UMovieSceneCameraCutTrack>();
    return CameraCutTrack;
}

// A binding out of range is ignored. The actor is not kept alive by the sequence; Render locks it
// when needed.
void ULevelSequence::BindPossessableObject(int binding, const std::shared_ptr<AActor>& actor, UWorld*) {
    if (MovieScene && binding >= 0 && binding < int(MovieScene->Possessables.size()))
        MovieScene->Possessables[std::size_t(binding)].Bound = actor;
}

void FMoviePipelineFinishedEvent::RemoveStale() {
    std::erase_if(Bindings, [](const FBinding& b) { return b.Object.expired(); });
}

bool FMoviePipelineFinishedEvent::Contains(const std::shared_ptr<UObject>& object, const QString& name) const {
    return std::any_of(Bindings.begin(), Bindings.end(),
                       [&](const FBinding& b) { return b.Object.lock() == object && b.FunctionName == name; });
}

// Only the object and name are compared: adding the same pair with another function keeps the
// first function.
void FMoviePipelineFinishedEvent::AddUnique(const std::shared_ptr<UObject>& object, const QString& name,
                                            std::function<void(FMoviePipelineOutputData)> function) {
    if (!Contains(object, name)) Bindings.push_back({object, name, std::move(function)});
}

void FMoviePipelineFinishedEvent::Broadcast(const FMoviePipelineOutputData& data) {
    // Iterating over a copy lets a callback add or remove bindings. Expiry is tested just before
    // each call, because an earlier callback may have released a later object.
    const auto bindings = Bindings;
    for (const FBinding& b : bindings)
        if (!b.Object.expired()) b.Function(data);
}

std::shared_ptr<UMoviePipelineExecutorJob> UMoviePipelineQueueEngineSubsystem::AllocateJob(
    const std::shared_ptr<ULevelSequence>& sequence) {
    if (!sequence) return nullptr;
    auto job = std::make_shared<UMoviePipelineExecutorJob>();
    job->Sequence = sequence;
    return job;
}

int StillSampleCount(const UMoviePipelineAntiAliasingSetting& aa) {
    // The camera stands still, so every rendered warm-up frame adds its sample
    // to those of the output frame.
    const qint64 warmUp = aa.bRenderWarmUpFrames ? std::max(0, aa.RenderWarmUpCount) : 0;
    // Widening before the multiplication keeps large settings from overflowing int. With 8
    // spatial, 4 temporal and 32 rendered warm-up samples the sum is 64; a console limit of 16
    // cuts it to 16, and a limit of 0 or less changes nothing.
    qint64 samples = qint64(std::max(1, aa.SpatialSampleCount)) * std::max(1, aa.TemporalSampleCount) + warmUp;
    if (auto* limit = IConsoleManager::Get().FindConsoleVariable("MoviePipeline.SpatialSampleLimit"); limit && limit->GetInt() > 0)
        samples = std::min<qint64>(samples, limit->GetInt());
    return int(std::min<qint64>(samples, kMaxStillSamples));
}

// Nothing is rendered here; the work happens in later Tick calls. A job given while another is
// running takes its place and restarts the warm-up count.
void UMoviePipelineQueueEngineSubsystem::RenderJob(const std::shared_ptr<UMoviePipelineExecutorJob>& job) {
    Running = job;
    FramesDone = 0;
}

void UMoviePipelineQueueEngineSubsystem::Tick() {
    if (!Running) return;
    // The old count is compared, so with 2 engine and 3 render warm-up frames five ticks return
    // early and the sixth renders.
    const auto& aa = Running->Configuration.AntiAliasing;
    // Warm-up frames let the scene settle; their samples are traced with the output frame's.
    if (FramesDone++ < std::max(0, aa.EngineWarmUpCount) + std::max(0, aa.RenderWarmUpCount)) return;
    QString error;
    const bool success = Render(error);
    // The job is cleared before the broadcast so that a callback can start the next one with
    // RenderJob without losing it.
    Running.reset();
    OnRenderFinished.Broadcast({success, error});
}

// `error` is filled only when the renderer returns no image; the other failures return false and
// leave it as it was.
bool UMoviePipelineQueueEngineSubsystem::Render(QString& error) {
    const auto& config = Running->Configuration;
    UWorld* world = GEngine().World;
    UMovieScene* scene = Running->Sequence ? Running->Sequence->GetMovieScene() : nullptr;
    if (!world || !scene || !scene->CameraCutTrack || scene->CameraCutTrack->Cuts.empty() || !config.bPngOutput ||
        config.Pass == EMoviePipelinePass::None)
        return false;
    const int binding = scene->CameraCutTrack->Cuts.front().Binding;
    if (binding < 0 || binding >= int(scene->Possessables.size())) return false;
    // The cast gives null both for an actor that is gone and for one that is no camera. The shared
    // pointer holds the camera for the whole render.
    auto camera = std::dynamic_pointer_cast<ACameraActor>(scene->Possessables[std::size_t(binding)].Bound.lock());
    if (!camera) return false;
    FSceneRenderRequest request;
    request.Width = config.Output.ResolutionX;
    request.Height = config.Output.ResolutionY;
    request.Samples = StillSampleCount(config.AntiAliasing);
    // Both passes bounce light and denoise as the desktop's path-traced export
    // does, so a still and the desktop's image agree.
    request.MaxBounces = 4;
    request.bDenoise = true;
    const FSceneRenderResult frame = RenderSceneView(*world, *camera, request);
    if (frame.Image.isNull()) {
        error = frame.Error;
        return false;
    }
    QString name = config.Output.FileNameFormat;
    // One still is written per job, so the frame number is fixed: "shot_{frame_number}" becomes
    // "shot_0000.png".
    name.replace("{frame_number}", "0000");
    name.replace("{sequence_name}", Running->Sequence->GetName());
    if (!QDir().mkpath(config.Output.OutputDirectory)) return false;
    // The PNG is encoded in memory first, so a failed encode leaves any file already at the target
    // path untouched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(80);  // light compression: a 4K frame stays quick to write
    if (!writer.write(frame.Image)) return false;
    QString writeError;
    return ruvo::writeFileAtomically(QDir(config.Output.OutputDirectory).filePath(name + ".png"), bytes, writeError);
}

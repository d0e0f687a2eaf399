#pragma once

#include "unreal/engine/engine_world.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

struct FFrameRate {
    int Numerator = 24;
    int Denominator = 1;
};

class UMovieSceneSection : public UObject {
public:
    int RangeStart = 0;
    int RangeEnd = 0;
    void SetRange(int start, int end) { RangeStart = start, RangeEnd = end; }
};

struct FMovieSceneCameraCut {
    int Binding = -1;
    int Frame = 0;
    std::shared_ptr<UMovieSceneSection> Section;
};

class UMovieSceneTrack : public UObject {
public:
    virtual ~UMovieSceneTrack() = default;
};

class UMovieSceneCameraCutTrack : public UMovieSceneTrack {
public:
    std::vector<FMovieSceneCameraCut> Cuts;
    std::shared_ptr<UMovieSceneSection> AddNewCameraCut(int binding, int frame);
};

class UMovieScene : public UObject {
public:
    struct FPossessable {
        QString Name;
        QString ClassName;
        std::weak_ptr<AActor> Bound;
    };
    FFrameRate DisplayRate;
    FFrameRate TickResolution{24000, 1};
    int PlaybackStart = 0;
    int PlaybackEnd = 0;
    std::vector<FPossessable> Possessables;
    std::shared_ptr<UMovieSceneCameraCutTrack> CameraCutTrack;
    void SetDisplayRate(FFrameRate r) { DisplayRate = r; }
    void SetTickResolutionDirectly(FFrameRate r) { TickResolution = r; }
    void SetPlaybackRange(int start, int end) { PlaybackStart = start, PlaybackEnd = end; }
    int AddPossessable(const QString& name, const QString& className);
    std::shared_ptr<UMovieSceneTrack> AddCameraCutTrack();
};

class ULevelSequence : public UObject {
public:
    std::weak_ptr<UObject> Outer;
    std::shared_ptr<UMovieScene> MovieScene;
    void Initialize() { MovieScene = std::make_shared<UMovieScene>(); }
    UMovieScene* GetMovieScene() const { return MovieScene.get(); }
    void BindPossessableObject(int binding, const std::shared_ptr<AActor>& actor, UWorld* context);
};

// One of each setting class of a job's configuration.
struct UMoviePipelineOutputSetting {
    QString OutputDirectory;
    int ResolutionX = 1920;
    int ResolutionY = 1080;
    QString FileNameFormat = "{sequence_name}.{frame_number}";
};
struct UMoviePipelineAntiAliasingSetting {
    int SpatialSampleCount = 1;
    int TemporalSampleCount = 1;
    int RenderWarmUpCount = 0;
    int EngineWarmUpCount = 0;
    bool bRenderWarmUpFrames = false;
};
enum class EMoviePipelinePass { None, Deferred, PathTracer };

// Samples per pixel of a still: the spatial and temporal samples of the output
// frame and one of each rendered warm-up frame, capped by the console
// variable "MoviePipeline.SpatialSampleLimit" (when above 0) and by what the
// processor tracer takes.
inline constexpr int kMaxStillSamples = 256;
int StillSampleCount(const UMoviePipelineAntiAliasingSetting& aa);

class UMoviePipelinePrimaryConfig {
public:
    UMoviePipelineOutputSetting* FindOrAddOutputSetting() { return &Output; }
    UMoviePipelineAntiAliasingSetting* FindOrAddAntiAliasingSetting() { return &AntiAliasing; }
    void FindOrAddDeferredPassBase() { Pass = EMoviePipelinePass::Deferred; }
    void FindOrAddDeferredPassPathTracer() { Pass = EMoviePipelinePass::PathTracer; }
    void FindOrAddImageSequenceOutputPng() { bPngOutput = true; }

    UMoviePipelineOutputSetting Output;
    UMoviePipelineAntiAliasingSetting AntiAliasing;
    EMoviePipelinePass Pass = EMoviePipelinePass::None;
    bool bPngOutput = false;
};

class UMoviePipelineExecutorJob : public UObject {
public:
    std::shared_ptr<ULevelSequence> Sequence;
    UMoviePipelinePrimaryConfig Configuration;
    UMoviePipelinePrimaryConfig* GetConfiguration() { return &Configuration; }
};

struct FMoviePipelineOutputData {
    bool bSuccess = false;
    // Why the frame was not rendered, when the renderer says.
    QString Error;
};

// A dynamic event: bindings name an object and its reflected function.
class FMoviePipelineFinishedEvent {
public:
    struct FBinding {
        std::weak_ptr<UObject> Object;
        QString FunctionName;
        std::function<void(FMoviePipelineOutputData)> Function;
    };
    void RemoveStale();
    bool Contains(const std::shared_ptr<UObject>& object, const QString& functionName) const;
    void AddUnique(const std::shared_ptr<UObject>& object, const QString& functionName,
                   std::function<void(FMoviePipelineOutputData)> function);
    void Broadcast(const FMoviePipelineOutputData& data);
    std::size_t Num() const { return Bindings.size(); }

private:
    std::vector<FBinding> Bindings;
};

// Movie Render Queue: renders one job over the following engine frames,
// warm-up frames first, then writes each output frame as a PNG.
class UMoviePipelineQueueEngineSubsystem {
public:
    std::shared_ptr<UMoviePipelineExecutorJob> AllocateJob(const std::shared_ptr<ULevelSequence>& sequence);
    void RenderJob(const std::shared_ptr<UMoviePipelineExecutorJob>& job);
    // One engine frame of the running job.
    void Tick();
    bool IsRendering() const { return bool(Running); }
    FMoviePipelineFinishedEvent OnRenderFinished;

private:
    std::shared_ptr<UMoviePipelineExecutorJob> Running;
    int FramesDone = 0;
    bool Render(QString& error);
};

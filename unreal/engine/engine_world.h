/*
 * Holds the actors of a scene, the components that give them a place and a function, and the
 * player's view state. SpawnActor sets an actor's world and name, lets Construct add its
 * components, places it, lists it and then calls NotifySpawned, so that by then the actor is
 * complete. A deferred spawn leaves out that last step, and FinishSpawning makes up for it. An
 * actor has no transform of its own: its place is read from its root component. Searches for
 * components and actors go by dynamic cast, so asking for a base class also finds what derives
 * from it.
 */
#pragma once

#include "unreal/engine/engine_objects.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

// Actors: a name, components and the engine's lifetime flags.
class AActor : public UObject, public std::enable_shared_from_this<AActor> {
public:
    std::vector<std::shared_ptr<USceneComponent>> Components;
    // Also held in Components; AddComponent makes the first component added the root.
    std::shared_ptr<USceneComponent> RootComponent;
    bool bPendingKill = false;
    bool bHiddenInGame = false;
    // Not owned. Null until SpawnActor sets it, so an actor's constructor cannot use it but
    // Construct can.
    class UWorld* World = nullptr;

    // Gives the first match in the order of Components, or null when none fits.
    template <class T>
    std::shared_ptr<T> FindComponentByClass() const {
        for (const auto& c : Components)
            if (auto t = std::dynamic_pointer_cast<T>(c)) return t;
        return nullptr;
    }
    template <class T>
    std::shared_ptr<T> AddComponent() {
        auto c = std::make_shared<T>();
        // Needs an actor already held by a shared_ptr. Within the actor's constructor this would
        // be an empty pointer, which is why components are added in Construct.
        c->Owner = weak_from_this();
        // A later component starts where the root stands; the first one finds no root and starts
        // at the default transform.
        c->WorldTransform = RootComponent ? RootComponent->WorldTransform : FTransform();
        Components.push_back(c);
        if (!RootComponent) RootComponent = c;
        return c;
    }
    FTransform GetActorTransform() const { return RootComponent ? RootComponent->WorldTransform : FTransform(); }
    FVector GetActorLocation() const { return GetActorTransform().Translation; }
    FRotator GetActorRotation() const { return GetActorTransform().Rotator(); }
    // Moves every component with the root; no sweep.
    void SetActorTransform(const FTransform& t);
    void SetActorLocation(const FVector& l);
    void SetActorRotation(const FRotator& r);
    void SetActorLocationAndRotation(const FVector& l, const FRotator& r);
    void AddActorWorldOffset(const FVector& d);
    void SetActorHiddenInGame(bool hidden) { bHiddenInGame = hidden; }
    bool IsPendingKillPending() const { return bPendingKill; }
    void Destroy();
    // Called once the actor stands in its world.
    virtual void Construct() {}
};

// The mesh component is the first one added and therefore the root, so moving the actor moves the
// mesh.
class AStaticMeshActor : public AActor {
public:
    void Construct() override { AddComponent<UStaticMeshComponent>(); }
    std::shared_ptr<UStaticMeshComponent> GetStaticMeshComponent() const {
        return FindComponentByClass<UStaticMeshComponent>();
    }
};

class ACameraActor : public AActor {
public:
    void Construct() override { AddComponent<UCameraComponent>(); }
    std::shared_ptr<UCameraComponent> GetCameraComponent() const { return FindComponentByClass<UCameraComponent>(); }
};

// Leaves Construct empty, so a plain ALight has no light component and GetLightComponent gives
// null. The derived classes differ only in the kind they pass to MakeLight.
class ALight : public AActor {
public:
    std::shared_ptr<ULightComponent> GetLightComponent() const { return FindComponentByClass<ULightComponent>(); }
protected:
    void MakeLight(ELightKind kind) { AddComponent<ULightComponent>()->Kind = kind; }
};
class ADirectionalLight : public ALight {
public:
    void Construct() override { MakeLight(ELightKind::Directional); }
};
class APointLight : public ALight {
public:
    void Construct() override { MakeLight(ELightKind::Point); }
};
class ASpotLight : public ALight {
public:
    void Construct() override { MakeLight(ELightKind::Spot); }
};
class ASkyAtmosphere : public AActor {
public:
    void Construct() override { AddComponent<USkyAtmosphereComponent>(); }
};
class ASkyLight : public AActor {
public:
    void Construct() override { AddComponent<USkyLightComponent>(); }
};
class ASceneCapture2D : public AActor {
public:
    void Construct() override { AddComponent<USceneCaptureComponent2D>(); }
    std::shared_ptr<USceneCaptureComponent2D> GetCaptureComponent2D() const {
        return FindComponentByClass<USceneCaptureComponent2D>();
    }
};

enum class EMouseCaptureMode { NoCapture, CapturePermanently };

class APlayerController {
public:
    // Weak, so that looking at an actor does not keep it alive; GetViewTarget gives null once its
    // last owner lets go.
    std::weak_ptr<AActor> ViewTarget;
    bool bShowMouseCursor = false;
    bool bGameAndUIInput = false;
    float MouseWheelAxis = 0.0f;  // this frame's wheel notches
    // The change is immediate, since the blend time is ignored.
    void SetViewTargetWithBlend(const std::shared_ptr<AActor>& target, float /*blendTime*/) { ViewTarget = target; }
    std::shared_ptr<AActor> GetViewTarget() const { return ViewTarget.lock(); }
    // Answers for one key name; every other key reads as 0.
    float GetInputAxisKeyValue(const QString& key) const { return key == "MouseWheelAxis" ? MouseWheelAxis : 0.0f; }
};

using FDelegateHandle = int;

class UWorld {
public:
    ~UWorld();
    template <class T>
    std::shared_ptr<T> SpawnActor(const FTransform& transform = {}, const QString& name = {}, bool deferred = false) {
        auto actor = std::make_shared<T>();
        actor->World = this;
        // Only unnamed actors advance the count: if the first and third spawned have no name, they
        // end in _1 and _2. The type part is whatever typeid gives on the platform, so it is no
        // stable key.
        actor->Name = name.isEmpty() ? QString("%1_%2").arg(typeid(T).name()).arg(++SpawnCount) : name;
        actor->Construct();
        // Comes after Construct because the transform is kept in the components, and before that
        // call there is no root to place.
        actor->SetActorTransform(transform);
        Actors.push_back(actor);
        if (!deferred) NotifySpawned(actor);
        return actor;
    }
    // Ends a spawn made with deferred set. The actor is already listed in the world, so this only
    // places it and notifies; after an ordinary spawn it would notify a second time. The actor
    // must not be null.
    void FinishSpawning(const std::shared_ptr<AActor>& actor, const FTransform& t) {
        actor->SetActorTransform(t);
        NotifySpawned(actor);
    }
    // Actors of the active level not pending destruction, in spawn order.
    std::vector<std::shared_ptr<AActor>> AllActors() const;
    // Takes over the filter and order of AllActors. The result is a snapshot of shared pointers,
    // which keeps its actors alive while it is held.
    template <class T>
    std::vector<std::shared_ptr<T>> ActorsOf() const {
        std::vector<std::shared_ptr<T>> out;
        for (const auto& a : AllActors())
            if (auto t = std::dynamic_pointer_cast<T>(a)) out.push_back(t);
        return out;
    }
    void DestroyActor(AActor* actor);
    FDelegateHandle AddOnActorSpawnedHandler(std::function<void(AActor*)> handler);
    void RemoveOnActorSpawnedHandler(FDelegateHandle handle);

    // The world keeps ownership, so the pointer must not outlive it.
    APlayerController* GetFirstPlayerController() { return PlayerController.get(); }
    std::unique_ptr<APlayerController> PlayerController = std::make_unique<APlayerController>();

private:
    void NotifySpawned(const std::shared_ptr<AActor>& actor);
    std::vector<std::shared_ptr<AActor>> Actors;
    std::map<FDelegateHandle, std::function<void(AActor*)>> SpawnHandlers;
    FDelegateHandle NextHandle = 1;
    int SpawnCount = 0;
};

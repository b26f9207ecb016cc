#pragma once
// Runtime: owns everything that is process-wide in the game's design: the clocks, the
// scenes and their objects, the random source, the log, the preferences, the frame's
// update lists, and every registry game code calls "static" (through Global<T>()).
// Tests make a fresh one; several can exist one after another in one process. Creating
// a runtime makes it the current one until it is destroyed.

#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine {

class Object;
class Component;
class GameObject;
class SceneManager;
class Resources;
class RandomSource;
class PreferencesStore;
class Timers;
class Tweens;
class Routines;

namespace detail {
// Slot numbers of Global<T>() types: code facts, the same for every runtime.
size_t NextGlobalSlot();
template <class T>
size_t GlobalSlotOf() {
  static const size_t slot = NextGlobalSlot();
  return slot;
}
}  // namespace detail

struct RuntimeOptions {
  std::string contentDir = "content";  // authored data (scenes, templates, settings)
  // Folders of content made at build time (compiled level maps), searched after
  // contentDir for anything it does not hold.
  std::vector<std::string> generatedContentDirs;
  std::string dataDir;  // persistent data folder; empty: a temporary one
  // Name of the temporary data folder (a random suffix is added); the app names it.
  std::string tempDataDirName = "engine-run";
  uint64_t seed = 0;
  bool headless = true;
  bool logToFile = false;  // open <dataDir>/log.txt
  bool debugLog = false;
  bool console = true;  // echo the log to stderr
};

// Pieces of the frame, in order (see Runtime::Frame). Observers (the trace, tools) can
// watch them: each is announced before its first step runs.
enum class FramePhase : int32_t {
  FrameStart,
  Input,
  AsyncResults,
  StartPassBeforeFixed,
  FixedSteps,
  StartPassBeforeUpdate,
  Update,
  TimersAndTweens,
  Navigation,
  Animation,
  LateUpdate,
  Flush,
  Render,
  FrameEnd,
};

// Every step of a frame, in the order Runtime::Frame runs them. kFrameSteps below lists
// each with its phase and its owner: the runtime runs its own steps; a subsystem step runs
// whatever the one subsystem that took it registered (nothing while nobody has).
enum class FrameStep : int32_t {
  Clocks,
  PlatformEvents,  // the window: platform events into the input state
  InputState,      // the input state starts its frame
  UI,              // UI layout, pointer events, text entry
  SceneLoads,      // asynchronous scene loads are prepared
  WorkerResults,   // results of work done on other threads
  StartPassBeforeFixed,
  FixedUpdate,  // in each fixed step: every FixedUpdate,
  PhysicsStep,  // then the physics world (trigger and collision events)
  StartPassBeforeUpdate,
  Update,
  Routines,
  Timers,
  Tweens,
  Navigation,  // agents steer and move
  Animation,   // animators and animation players
  Particles,
  AudioSync,  // audio sources follow their objects and the listener
  LateUpdate,
  Flush,  // destruction, scene swaps, list compaction
  Render,
};

enum class StepOwner : int32_t { Runtime, Subsystem };

struct FrameStepInfo {
  FrameStep step;
  FramePhase phase;
  StepOwner owner;
  const char* name;
};

// The whole frame, in order. Steps of the FixedSteps phase run once per fixed step.
inline constexpr FrameStepInfo kFrameSteps[] = {
    {FrameStep::Clocks, FramePhase::FrameStart, StepOwner::Runtime, "clocks"},
    {FrameStep::PlatformEvents, FramePhase::Input, StepOwner::Subsystem, "platform events"},
    {FrameStep::InputState, FramePhase::Input, StepOwner::Runtime, "input state"},
    {FrameStep::UI, FramePhase::Input, StepOwner::Subsystem, "UI"},
    {FrameStep::SceneLoads, FramePhase::AsyncResults, StepOwner::Runtime, "scene loads"},
    {FrameStep::WorkerResults, FramePhase::AsyncResults, StepOwner::Subsystem, "worker results"},
    {FrameStep::StartPassBeforeFixed, FramePhase::StartPassBeforeFixed, StepOwner::Runtime,
     "start pass"},
    {FrameStep::FixedUpdate, FramePhase::FixedSteps, StepOwner::Runtime, "FixedUpdate"},
    {FrameStep::PhysicsStep, FramePhase::FixedSteps, StepOwner::Subsystem, "physics step"},
    {FrameStep::StartPassBeforeUpdate, FramePhase::StartPassBeforeUpdate, StepOwner::Runtime,
     "start pass"},
    {FrameStep::Update, FramePhase::Update, StepOwner::Runtime, "Update"},
    {FrameStep::Routines, FramePhase::TimersAndTweens, StepOwner::Runtime, "routines"},
    {FrameStep::Timers, FramePhase::TimersAndTweens, StepOwner::Runtime, "timers"},
    {FrameStep::Tweens, FramePhase::TimersAndTweens, StepOwner::Runtime, "tweens"},
    {FrameStep::Navigation, FramePhase::Navigation, StepOwner::Subsystem, "navigation"},
    {FrameStep::Animation, FramePhase::Animation, StepOwner::Subsystem, "animation"},
    {FrameStep::Particles, FramePhase::Animation, StepOwner::Subsystem, "particles"},
    {FrameStep::AudioSync, FramePhase::Animation, StepOwner::Subsystem, "audio sync"},
    {FrameStep::LateUpdate, FramePhase::LateUpdate, StepOwner::Runtime, "LateUpdate"},
    {FrameStep::Flush, FramePhase::Flush, StepOwner::Runtime, "flush"},
    {FrameStep::Render, FramePhase::Render, StepOwner::Subsystem, "render"},
};
inline constexpr size_t kFrameStepCount = std::size(kFrameSteps);

namespace detail {
// The table lists each step at its enum value, with phases in frame order.
constexpr bool FrameStepsInOrder() {
  for (size_t i = 0; i < kFrameStepCount; ++i) {
    if (size_t(kFrameSteps[i].step) != i) return false;
    if (i > 0 && kFrameSteps[i].phase < kFrameSteps[i - 1].phase) return false;
  }
  return true;
}
static_assert(FrameStepsInOrder(), "kFrameSteps must list every FrameStep in order");
}  // namespace detail

constexpr const FrameStepInfo& FrameStepInfoOf(FrameStep step) { return kFrameSteps[size_t(step)]; }

// Which per-frame list RunUpdateList walks.
enum class UpdateKind : int32_t { Update, FixedUpdate, LateUpdate };

class Runtime {
 public:
  explicit Runtime(RuntimeOptions options = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  static Runtime& Current();  // asserts that one exists
  static Runtime* CurrentOrNull();

  const RuntimeOptions& options() const { return options_; }
  const std::string& dataDir() const { return dataDir_; }
  const std::string& contentDir() const { return options_.contentDir; }

  Logger& logger() { return *logger_; }
  TimeState& time() { return time_; }
  RandomSource& random() { return *random_; }
  SceneManager& scenes() { return *scenes_; }
  Resources& resources() { return *resources_; }
  // Opened on first use at <dataDir>/prefs.sqlite.
  PreferencesStore& prefs();
  Timers& timers() { return *timers_; }
  Tweens& tweens() { return *tweens_; }
  Routines& routines() { return *routines_; }

  // Process-wide state of type T (what game code calls static), created on first use and
  // destroyed with the runtime, after every scene, in reverse order of creation. Hot paths
  // (the event bus, input, the trace check) ask for it on every call, so the lookup is an
  // index: each type gets a slot number once per process.
  template <class T>
  T& Global() {
    const size_t slot = detail::GlobalSlotOf<T>();
    if (slot < globalSlots_.size() && globalSlots_[slot])
      return *static_cast<T*>(globalSlots_[slot]);
    auto owned = std::shared_ptr<void>(new T(), [](void* p) { delete static_cast<T*>(p); });
    T* raw = static_cast<T*>(owned.get());
    if (globalSlots_.size() <= slot) globalSlots_.resize(slot + 1, nullptr);
    globalSlots_[slot] = raw;
    globals_.push_back({slot, std::move(owned)});
    return *raw;
  }

  // The global of type T if something made it, else nullptr (never creates one).
  template <class T>
  T* FindGlobal() {
    const size_t slot = detail::GlobalSlotOf<T>();
    return slot < globalSlots_.size() ? static_cast<T*>(globalSlots_[slot]) : nullptr;
  }

  // Runs one frame. Headless: the unscaled clock advances exactly 1/60 s. Windowed the
  // caller passes the measured step (clamped to the maximum delta).
  void Frame();
  void Frame(int64_t unscaledTicks);
  void RunFrames(int64_t count);

  // Destruction is deferred to the end-of-frame flush. A delay in game seconds waits
  // that long first.
  void Destroy(Object* object, float delaySeconds = 0);
  // Runs the end-of-frame flush now (destruction, scene swaps). The frame calls it.
  void Flush();

  // Application lifecycle, delivered to every live component.
  void SendApplicationPause(bool paused);
  void SendApplicationFocus(bool focused);
  // Asks the run loop to stop after this frame.
  void RequestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  // OnApplicationQuit to everyone, then every scene destroyed. The destructor calls it.
  void Shutdown();

  // Frame observers (trace, tools). Called with the phase before it runs.
  int AddFrameObserver(std::function<void(FramePhase)> fn);
  void RemoveFrameObserver(int id);

  // A subsystem takes one of the frame's subsystem steps (see kFrameSteps): `run` is what
  // the step does from now on. One owner per step: taking a step someone owns, or one the
  // runtime runs itself, is a programmer error and aborts.
  void TakeFrameStep(FrameStep step, std::string owner, std::function<void()> run);
  // The owner gives its step back (its destructor does); the step does nothing until taken.
  void ReleaseFrameStep(FrameStep step);
  // Who owns a step: "runtime", the subsystem's name, or "" for a step nobody took.
  std::string FrameStepOwner(FrameStep step) const;
  // Runs one step on its own, outside a frame (benchmarks, tools).
  void RunFrameStep(FrameStep step);

  // Bumped by every change of any transform's pose or parent, so systems that mirror
  // transforms (physics) can tell in one compare that nothing moved.
  uint64_t transformEpoch = 0;

  // Target frame rate and screen sleep timeout: kept here, applied by the window.
  int targetFrameRate = -1;
  int sleepTimeout = -2;  // SleepTimeout::SystemSetting

  // Engine internals used by objects and components.
  InstanceId NextInstanceId() { return ++lastInstanceId_; }
  void QueueStart(Component* c);
  void RunStartPass();
  bool InFrame() const { return inFrame_; }
  // Keeps a destroyed object's memory until the frame's lists no longer point at it.
  void ReleaseLater(std::unique_ptr<Object> dead);

 private:
  friend class ObjectLife;
  void NotifyPhase(FramePhase phase);
  void AdvanceClocks();
  // Runs the FixedSteps-phase steps starting at kFrameSteps[first] once per due fixed
  // step; returns the index of the first step after them.
  size_t RunFixedSteps(size_t first);
  void RunUpdateList(UpdateKind kind);
  void CompactLists();
  void LogCutOffChain();
  static constexpr int kMaxFlushRounds = 64;

  RuntimeOptions options_;
  std::string dataDir_;
  bool ownsTempDataDir_ = false;
  Runtime* previous_ = nullptr;

  std::unique_ptr<Logger> logger_;
  TimeState time_;
  std::unique_ptr<RandomSource> random_;
  std::unique_ptr<Resources> resources_;
  std::unique_ptr<SceneManager> scenes_;
  std::unique_ptr<PreferencesStore> prefs_;
  std::unique_ptr<Timers> timers_;
  std::unique_ptr<Tweens> tweens_;
  std::unique_ptr<Routines> routines_;

  struct GlobalEntry {
    size_t slot;
    std::shared_ptr<void> ptr;
  };
  std::vector<GlobalEntry> globals_;  // in creation order, for destruction
  std::vector<void*> globalSlots_;    // by slot number, for lookup

  struct StepSlot {
    std::string owner;
    std::function<void()> run;
  };
  StepSlot steps_[kFrameStepCount];
  int64_t frameTicks_ = 0;  // the step Frame() was given, for the clocks step

  InstanceId lastInstanceId_ = 0;
  std::vector<Component*> pendingStart_;
  std::vector<Component*> updateList_;
  std::vector<Component*> fixedList_;
  std::vector<Component*> lateList_;
  std::vector<Ref<Object>> destroyQueue_;
  std::vector<std::unique_ptr<Object>> graveyard_;
  bool listsDirty_ = false;
  bool inFrame_ = false;
  bool flushing_ = false;
  bool quitRequested_ = false;
  bool shutDown_ = false;
  std::vector<std::pair<int, std::function<void(FramePhase)>>> frameObservers_;
  int nextObserverId_ = 1;
};

// Free functions in the vocabulary of game code.
void Destroy(Object* object, float delaySeconds = 0);
inline void Destroy(Object& object, float delaySeconds = 0) { Destroy(&object, delaySeconds); }
template <class T>
void Destroy(const Ref<T>& ref, float delaySeconds = 0) {
  if (T* p = ref.get()) Destroy(detail::AsObject(p), delaySeconds);
}

// The boot hooks: functions the engine calls once per runtime, before the first scene
// loads. Register with ENGINE_BEFORE_SCENE_LOAD in a .cpp file.
void RegisterBootHook(const char* name, void (*fn)());
void RunBootHooks();

#define ENGINE_BEFORE_SCENE_LOAD(fn)                                  \
  static const bool ENGINE_CONCAT(engine_boot_hook_, __LINE__) = [] { \
    ::engine::RegisterBootHook(#fn, &fn);                             \
    return true;                                                      \
  }()

}  // namespace engine

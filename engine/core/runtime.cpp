#include "engine/core/runtime.h"

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>

#include "engine/content/resources.h"
#include "engine/core/game_object.h"
#include "engine/core/object_life.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/prefs/preferences_store.h"
#include "engine/scene/scene_manager.h"
#include "engine/timing/routines.h"
#include "engine/timing/timers.h"
#include "engine/tween/tweens.h"

namespace engine {

namespace {
thread_local Runtime* gCurrent = nullptr;

struct DelayedDestroy {
  int64_t dueGameTicks;
  Ref<Object> object;
};
struct DelayedDestroyList {
  std::vector<DelayedDestroy> items;
};
}  // namespace

size_t detail::NextGlobalSlot() {
  static std::atomic<size_t> next{0};
  return next.fetch_add(1);
}

Logger& CurrentLogger() {
  if (gCurrent) return gCurrent->logger();
  static Logger fallback;
  return fallback;
}

Runtime* Runtime::CurrentOrNull() { return gCurrent; }

Runtime& Runtime::Current() {
  if (!gCurrent) {
    // A programmer error: engine objects exist only inside a runtime.
    std::fprintf(stderr, "engine: no Runtime exists (create one before using the engine)\n");
    std::abort();
  }
  return *gCurrent;
}

Runtime::Runtime(RuntimeOptions options) : options_(std::move(options)) {
  previous_ = gCurrent;
  gCurrent = this;
  logger_ = std::make_unique<Logger>();
  logger_->SetDebugEnabled(options_.debugLog);
  logger_->SetConsoleEnabled(options_.console);

  dataDir_ = options_.dataDir;
  if (dataDir_.empty()) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (options_.tempDataDirName + "-XXXXXX")).string();
    if (mkdtemp(pattern.data())) {
      dataDir_ = pattern;
      ownsTempDataDir_ = true;
    }
  } else {
    std::error_code ec;
    std::filesystem::create_directories(dataDir_, ec);
    if (ec)
      Log::Error("Runtime: could not create the data folder '" + dataDir_ + "': " + ec.message());
  }
  if (options_.logToFile) {
    std::string err;
    if (!logger_->OpenFile(dataDir_ + "/log.txt", &err))
      Log::Error("Runtime: could not open the log file in '" + dataDir_ + "': " + err);
  }

  random_ = std::make_unique<RandomSource>(options_.seed);
  resources_ = std::make_unique<Resources>(*this);
  scenes_ = std::make_unique<SceneManager>(*this);
  timers_ = std::make_unique<Timers>();
  tweens_ = std::make_unique<Tweens>();
  routines_ = std::make_unique<Routines>();
}

Runtime::~Runtime() {
  Shutdown();
  routines_.reset();
  tweens_.reset();
  timers_.reset();
  // Globals go in reverse order of creation: later ones may refer to earlier ones.
  while (!globals_.empty()) {
    // Out of the lookup first: a destructor that asks for its own type gets a fresh one,
    // never the one being destroyed.
    GlobalEntry last = std::move(globals_.back());
    globals_.pop_back();
    globalSlots_[last.slot] = nullptr;
    last.ptr.reset();
  }
  scenes_.reset();
  graveyard_.clear();
  resources_.reset();
  if (prefs_) prefs_->Close();
  prefs_.reset();
  logger_->CloseFile();
  if (ownsTempDataDir_) {
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
  }
  gCurrent = previous_;
}

PreferencesStore& Runtime::prefs() {
  if (!prefs_) {
    prefs_ = std::make_unique<PreferencesStore>();
    prefs_->Open(dataDir_ + "/prefs.sqlite");
  }
  return *prefs_;
}

int Runtime::AddFrameObserver(std::function<void(FramePhase)> fn) {
  int id = nextObserverId_++;
  frameObservers_.emplace_back(id, std::move(fn));
  return id;
}

void Runtime::RemoveFrameObserver(int id) {
  std::erase_if(frameObservers_, [id](auto& p) { return p.first == id; });
}

void Runtime::NotifyPhase(FramePhase phase) {
  for (size_t i = 0; i < frameObservers_.size(); ++i) frameObservers_[i].second(phase);
}

void Runtime::Frame() { Frame(kTicksPerHeadlessFrame); }

void Runtime::RunFrames(int64_t count) {
  for (int64_t i = 0; i < count && !quitRequested_; ++i) Frame();
}

// The frame, in the one order the whole engine keeps: the steps of kFrameSteps
// (runtime.h), each phase announced to the observers before its first step. Nothing else
// decides the order.
void Runtime::Frame(int64_t unscaledTicks) {
  inFrame_ = true;
  frameTicks_ = unscaledTicks;
  for (size_t i = 0; i < kFrameStepCount;) {
    const FrameStepInfo& s = kFrameSteps[i];
    if (i == 0 || kFrameSteps[i - 1].phase != s.phase) NotifyPhase(s.phase);
    if (s.phase == FramePhase::FixedSteps) {
      i = RunFixedSteps(i);
    } else {
      RunFrameStep(s.step);
      ++i;
    }
  }
  NotifyPhase(FramePhase::FrameEnd);
  inFrame_ = false;
}

void Runtime::RunFrameStep(FrameStep step) {
  switch (step) {
    case FrameStep::Clocks:
      AdvanceClocks();
      return;
    case FrameStep::InputState:
      Global<InputState>().BeginFrame();
      return;
    case FrameStep::SceneLoads:
      scenes_->AdvanceAsync();
      return;
    case FrameStep::StartPassBeforeFixed:
    case FrameStep::StartPassBeforeUpdate:
      RunStartPass();
      return;
    case FrameStep::FixedUpdate:
      RunUpdateList(UpdateKind::FixedUpdate);
      return;
    case FrameStep::Update:
      RunUpdateList(UpdateKind::Update);
      return;
    case FrameStep::Routines:
      routines_->Tick();
      return;
    case FrameStep::Timers:
      timers_->Tick();
      return;
    case FrameStep::Tweens:
      tweens_->Tick();
      return;
    case FrameStep::LateUpdate:
      RunUpdateList(UpdateKind::LateUpdate);
      return;
    case FrameStep::Flush:
      Flush();
      return;
    case FrameStep::PlatformEvents:
    case FrameStep::UI:
    case FrameStep::WorkerResults:
    case FrameStep::PhysicsStep:
    case FrameStep::Navigation:
    case FrameStep::Animation:
    case FrameStep::Particles:
    case FrameStep::AudioSync:
    case FrameStep::Render:
      break;
  }
  // A subsystem step: a copy, so an owner that gives the step back inside the call is safe.
  if (auto& slot = steps_[size_t(step)]; slot.run) {
    auto run = slot.run;
    run();
  }
}

void Runtime::TakeFrameStep(FrameStep step, std::string owner, std::function<void()> run) {
  const FrameStepInfo& info = FrameStepInfoOf(step);
  StepSlot& slot = steps_[size_t(step)];
  if (info.owner != StepOwner::Subsystem || !slot.owner.empty()) {
    // A programmer error: two subsystems would both decide what this step does.
    std::fprintf(stderr, "engine: '%s' cannot take the frame step '%s': owned by '%s'\n",
                 owner.c_str(), info.name,
                 info.owner == StepOwner::Runtime ? "runtime" : slot.owner.c_str());
    std::abort();
  }
  slot.owner = owner.empty() ? std::string("(unnamed)") : std::move(owner);
  slot.run = std::move(run);
}

void Runtime::ReleaseFrameStep(FrameStep step) {
  if (FrameStepInfoOf(step).owner != StepOwner::Subsystem) return;
  steps_[size_t(step)] = {};
}

std::string Runtime::FrameStepOwner(FrameStep step) const {
  if (FrameStepInfoOf(step).owner == StepOwner::Runtime) return "runtime";
  return steps_[size_t(step)].owner;
}

void Runtime::AdvanceClocks() {
  TimeState& t = time_;
  ++t.frameCount;
  t.unscaledDeltaTicks = std::clamp<int64_t>(frameTicks_, 0, t.maximumDeltaTicks);
  t.unscaledTicks += t.unscaledDeltaTicks;
  double scaled = double(t.unscaledDeltaTicks) * double(t.timeScale) + t.gameTickCarry;
  int64_t whole = int64_t(std::floor(scaled));
  t.gameTickCarry = scaled - double(whole);
  t.gameDeltaTicks = whole;
  t.gameTicks += whole;
}

size_t Runtime::RunFixedSteps(size_t first) {
  size_t end = first;
  while (end < kFrameStepCount && kFrameSteps[end].phase == FramePhase::FixedSteps) ++end;
  TimeState& t = time_;
  // A fixed step runs for every whole step of game time not yet covered. The maximum
  // delta already bounds how many that can be in one frame.
  while (t.fixedTicks + t.fixedStepTicks <= t.gameTicks) {
    t.inFixedStep = true;
    for (size_t i = first; i < end; ++i) RunFrameStep(kFrameSteps[i].step);
    t.inFixedStep = false;
    t.fixedTicks += t.fixedStepTicks;
  }
  return end;
}

namespace {
// One walk of an update list. The components it calls sit side by side in the component
// pool (engine/core/component_pool.h), so the walk reads memory nearly in sequence.
template <void (Component::*Callback)()>
void WalkUpdateList(const std::vector<Component*>& list) {
  // Components that start during this walk join at the next Start pass, so the size is
  // fixed here.
  const size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    if (!c->isActiveAndEnabled()) continue;
    try {
      (c->*Callback)();
    } catch (const std::exception& e) {
      ObjectLife::LogFailure(e);
    } catch (...) {
      ObjectLife::LogUnknownFailure();
    }
  }
}
}  // namespace

void Runtime::RunUpdateList(UpdateKind kind) {
  switch (kind) {
    case UpdateKind::Update:
      WalkUpdateList<&Component::Update>(updateList_);
      return;
    case UpdateKind::FixedUpdate:
      WalkUpdateList<&Component::FixedUpdate>(fixedList_);
      return;
    case UpdateKind::LateUpdate:
      WalkUpdateList<&Component::LateUpdate>(lateList_);
      return;
  }
}

void Runtime::QueueStart(Component* c) {
  if (c->startQueued_ || c->started_) return;
  c->startQueued_ = true;
  pendingStart_.push_back(c);
}

void Runtime::RunStartPass() {
  if (pendingStart_.empty()) return;
  std::vector<Component*> batch;
  batch.swap(pendingStart_);
  for (Component* c : batch) {
    c->startQueued_ = false;
    if (c->IsDestroyed() || c->started_ || !c->live_) continue;  // re-queued on next enable
    c->started_ = true;
    if (!c->inLists_) {
      c->inLists_ = true;
      if (c->callbacks_ & kCallsUpdate) updateList_.push_back(c);
      if (c->callbacks_ & kCallsFixedUpdate) fixedList_.push_back(c);
      if (c->callbacks_ & kCallsLateUpdate) lateList_.push_back(c);
    }
    ObjectLife::Guard([c] { c->Start(); });
  }
}

void Runtime::Destroy(Object* object, float delaySeconds) {
  if (!object || object->IsDestroyed()) return;
  if (dynamic_cast<Transform*>(object)) {
    Log::Error("Destroying the Transform of '" + object->name() +
               "' is not allowed; destroy its game object instead");
    return;
  }
  if (delaySeconds > 0) {
    auto& list = Global<DelayedDestroyList>().items;
    list.push_back({time_.gameTicks + SecondsToTicks(delaySeconds), Ref<Object>(object)});
    return;
  }
  if (object->destroyPending_) return;
  object->destroyPending_ = true;
  destroyQueue_.emplace_back(object);
}

void Destroy(Object* object, float delaySeconds) {
  Runtime::Current().Destroy(object, delaySeconds);
}

void Runtime::ReleaseLater(std::unique_ptr<Object> dead) {
  listsDirty_ = true;
  graveyard_.push_back(std::move(dead));
}

void Runtime::Flush() {
  // A scene load asked for while a flush builds a scene (an Awake calling LoadScene outside
  // a frame) must not run a second flush inside the first: the outer loop applies it once
  // the scene under construction is whole.
  if (flushing_) return;
  flushing_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{flushing_};
  // Delayed destructions whose time has come join the queue first.
  auto& delayed = Global<DelayedDestroyList>().items;
  for (size_t i = 0; i < delayed.size();) {
    if (delayed[i].dueGameTicks <= time_.gameTicks) {
      if (Object* o = delayed[i].object.get()) Destroy(o);
      delayed.erase(delayed.begin() + std::ptrdiff_t(i));
    } else {
      ++i;
    }
  }
  // OnDestroy may destroy more objects or request scene loads; loop until settled. Each
  // round destroys what the last one queued (destructions before scene swaps), with a
  // bound so a runaway chain cannot hang the frame: what is left waits for the next flush.
  bool settled = false;
  for (int round = 0; round < kMaxFlushRounds; ++round) {
    if (!destroyQueue_.empty()) {
      std::vector<Ref<Object>> batch;
      batch.swap(destroyQueue_);
      for (auto& r : batch)
        if (Object* o = r.get()) ObjectLife::DestroyNow(*o);
      continue;
    }
    if (!scenes_->HasPending()) {
      settled = true;
      break;
    }
    scenes_->ApplyPending();
    if (scenes_->HasPending() && destroyQueue_.empty()) {
      settled = true;  // waiting for activation
      break;
    }
  }
  if (!settled) LogCutOffChain();
  CompactLists();
}

void Runtime::LogCutOffChain() {
  std::string left;
  size_t count = 0;
  for (auto& r : destroyQueue_)
    if (Object* o = r.get()) {
      if (count < 3) left += std::string(count ? ", " : "") + "'" + o->name() + "'";
      ++count;
    }
  if (count > 3) left += " and " + std::to_string(count - 3) + " more";
  if (count == 0) left = "a scene load";
  Log::Error("Flush: destructions and scene loads still going after " +
             std::to_string(kMaxFlushRounds) + " rounds; left for the next frame: " + left);
}

void Runtime::CompactLists() {
  if (!listsDirty_) return;
  auto dead = [](Component* c) { return c->IsDestroyed(); };
  std::erase_if(updateList_, dead);
  std::erase_if(fixedList_, dead);
  std::erase_if(lateList_, dead);
  std::erase_if(pendingStart_, dead);
  graveyard_.clear();
  listsDirty_ = false;
}

namespace {
template <class Fn>
void ForEachLiveComponent(SceneManager& scenes, Fn&& fn) {
  std::vector<Ref<Component>> all;
  for (Scene* s : scenes.LoadedScenes())
    for (GameObject* root : s->GetRootGameObjects())
      root->VisitSubtree(false, [&](const GameObject& go) {
        for (auto& c : go.components())
          if (c->isActiveAndEnabled()) all.emplace_back(c.get());
        return false;
      });
  for (auto& r : all)
    if (Component* c = r.get()) ObjectLife::Guard([&] { fn(*c); });
}
}  // namespace

void Runtime::SendApplicationPause(bool paused) {
  ForEachLiveComponent(*scenes_, [paused](Component& c) { c.OnApplicationPause(paused); });
}

void Runtime::SendApplicationFocus(bool focused) {
  ForEachLiveComponent(*scenes_, [focused](Component& c) { c.OnApplicationFocus(focused); });
}

void Runtime::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  ForEachLiveComponent(*scenes_, [](Component& c) { c.OnApplicationQuit(); });
  scenes_->UnloadAll();
  destroyQueue_.clear();
  listsDirty_ = true;
  CompactLists();
}

// ---- boot hooks -------------------------------------------------------------------------

namespace {
struct BootHook {
  std::string name;
  void (*fn)();
};
std::vector<BootHook>& BootHooks() {
  static std::vector<BootHook> hooks;  // code registrations, not run state
  return hooks;
}
struct BootState {
  bool ran = false;
};
}  // namespace

void RegisterBootHook(const char* name, void (*fn)()) { BootHooks().push_back({name, fn}); }

void RunBootHooks() {
  auto& state = Runtime::Current().Global<BootState>();
  if (state.ran) return;
  state.ran = true;
  // Static registration order differs between builds; sort by name so runs repeat.
  auto hooks = BootHooks();
  std::stable_sort(hooks.begin(), hooks.end(), [](auto& a, auto& b) { return a.name < b.name; });
  for (auto& h : hooks) {
    Log::Info("Boot hook: " + h.name);
    ObjectLife::Guard(h.fn);
  }
}

}  // namespace engine

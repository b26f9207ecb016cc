/*
 * Plays a controller's layered state graph on an object and its children. EnsureBound lazily ties
 * the controller to the object: BindClips turns clip tracks into a shared list of property
 * targets, and remembers the rest value of each. Step advances every layer, collecting events,
 * root motion and transitions, then EvaluatePose blends the layers over the rest values and writes
 * the result, and FireEvents runs the handlers last. Parameter and state calls go through
 * EnsureBound too, so they work before the first Step. Indices into params_ and layers_ match
 * those of the graph.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animation_world.h"
#include "engine/anim/time_window.h"
#include "engine/content/event_binding.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/object_life.h"
#include "engine/core/runtime.h"

namespace engine {

using PT = AnimatorControllerParameterType;

namespace {

const char* TypeLabel(PT t) {
  switch (t) {
    case PT::Float:
      return "Float";
    case PT::Int:
      return "Int";
    case PT::Bool:
      return "Bool";
    case PT::Trigger:
      return "Trigger";
  }
  return "?";
}

// Handles all four numbers whatever the property's width. At or beyond either end the input is
// copied unchanged, so t is in effect clamped; between them, a = 2, b = 6 and t = 0.25 give 3.
void Blend(const float* a, const float* b, float t, bool rotation, float* out) {
  if (t <= 0) {
    for (int k = 0; k < 4; ++k) out[k] = a[k];
  } else if (t >= 1) {
    for (int k = 0; k < 4; ++k) out[k] = b[k];
  } else if (rotation) {
    Quaternion q = Quaternion::Slerp({a[0], a[1], a[2], a[3]}, {b[0], b[1], b[2], b[3]}, t);
    out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
  } else {
    for (int k = 0; k < 4; ++k) out[k] = a[k] + (b[k] - a[k]) * t;
  }
}

}  // namespace

std::vector<std::pair<std::string, int32_t>> EnumNames<AnimatorUpdateMode>::Get() {
  return {{"Normal", 0}, {"UnscaledTime", 1}};
}

bool AnimatorStateInfo::IsName(std::string_view n) const {
  // An info returned for "no state" has an empty name and must not match anything.
  if (name.empty()) return false;
  int32_t h = AnimatorStringToHash(n);
  return h == shortNameHash || h == fullPathHash;
}

bool AnimatorStateInfo::IsTag(std::string_view tag) const {
  return AnimatorStringToHash(tag) == tagHash;
}

Animator::Animator() = default;
Animator::~Animator() = default;

void Animator::Awake() { Runtime::Current().Global<AnimationWorld>().Add(this); }

void Animator::OnEnable() {
  // wasDisabled_ tells a re-enable from the first enable. ResetStates puts parameters back to
  // their defaults as well as states, unless keepAnimatorStateOnDisable is set.
  if (wasDisabled_ && !keepAnimatorStateOnDisable && graph_) {
    ResetStates();
  }
  wasDisabled_ = false;
}

void Animator::OnDisable() { wasDisabled_ = true; }

void Animator::WarnOnce(const std::string& text) {
  // Messages are compared by their full text, so the same problem on another track or parameter
  // still gets its own warning.
  if (std::find(warned_.begin(), warned_.end(), text) != warned_.end()) return;
  warned_.push_back(text);
  Log::Warning(text);
}

// ---- binding ---------------------------------------------------------------------------

bool Animator::EnsureBound() {
  // Called at the start of most public methods, so the unchanged case returns early. A new
  // revision of the same controller counts as a change, because its clips may resolve differently.
  RuntimeAnimatorController* want = runtimeAnimatorController.get();
  if (want == bound_.get() && (!want || want->revision() == boundRevision_))
    return graph_ != nullptr;
  const AnimatorController* g = want ? want->graph() : nullptr;
  // Only a different graph restarts the states. Swapping in another override set over the same
  // graph keeps states, parameters and rest values, and just binds the clips again. The rest pose
  // must be written back before props_ is cleared, as the targets are needed for it.
  if (g != graph_) {
    RestoreRestPose();
    props_.clear();
    propKeys_.clear();
    rest_.clear();
    graph_ = g;
    ResetStates();
  }
  // Must be set before BindClips, which resolves each state's clip through bound_.
  bound_ = runtimeAnimatorController;
  boundRevision_ = want ? want->revision() : 0;
  if (graph_) BindClips();
  return graph_ != nullptr;
}

void Animator::Rebind() {
  // Puts the original values back first, so that the new binding reads them as rest values and not
  // the pose of the moment.
  RestoreRestPose();
  props_.clear();
  propKeys_.clear();
  rest_.clear();
  bound_ = nullptr;
  graph_ = nullptr;
  boundRevision_ = 0;
  // Keep the states: a rebind finds the parts again, it does not restart.
  std::vector<LayerPlay> keepLayers = layers_;
  // Copies are needed because clearing graph_ makes EnsureBound see a new graph and call
  // ResetStates. They are put back only if the counts still match, since the controller may have
  // been replaced in the meantime.
  std::vector<ParamValue> keepParams = params_;
  if (EnsureBound() && keepLayers.size() == layers_.size() && keepParams.size() == params_.size()) {
    layers_ = keepLayers;
    params_ = keepParams;
  }
}

void Animator::RestoreRestPose() {
  // rest_ holds four floats per property whatever its width, so property 2 sits at 8 to 11. acc_,
  // tmpA_ and tmpB_ use the same layout.
  for (size_t p = 0; p < props_.size(); ++p) props_[p].Write(&rest_[p * 4]);
}

void Animator::ResetStates() {
  params_.clear();
  layers_.clear();
  if (!graph_) return;
  // One value per graph parameter in the same order, so an index from FindParameter is also an
  // index into params_.
  for (auto& p : graph_->parameters()) {
    ParamValue v;
    v.f = p.defaultFloat;
    v.i = p.defaultInt;
    v.b = p.defaultBool;
    params_.push_back(v);
  }
  for (auto& l : graph_->layers()) {
    LayerPlay lp;
    lp.weight = l.defaultWeight;
    lp.cur.state = l.states.empty() ? -1 : l.defaultState;
    layers_.push_back(lp);
  }
  // The base layer plays at full weight whatever weight was authored for it.
  if (!layers_.empty()) layers_[0].weight = 1;
}

void Animator::BindClips() {
  // props_ is not cleared here: targets found earlier keep their index and their rest value, and
  // new ones are appended. Only the per-clip and per-state tables are rebuilt.
  clipBinds_.clear();
  stateBind_.clear();
  GameObject& root = gameObject();
  // Returns the index in props_ for a track, reusing the entry when another clip already animates
  // the same target. -1 means the track cannot play; the rest of its clip still does.
  auto propFor = [&](const ClipTrack& tr, const AnimationClip& clip) -> int {
    std::string key = TargetKey(tr);
    for (size_t i = 0; i < propKeys_.size(); ++i)
      if (propKeys_[i] == key) {
        // Rotation tracks keyed differently share the quaternion target; field tracks must
        // agree on their width.
        if (props_[i].property == TrackProperty::Field && props_[i].width != tr.width) {
          WarnOnce("Animator on '" + root.name() + "': clip '" + clip.name() + "', track '" + key +
                   "': " + std::to_string(tr.width) + " values per key where other clips have " +
                   std::to_string(props_[i].width) + "; not played");
          return -1;
        }
        return int(i);
      }
    PropertyTarget target;
    std::string error;
    if (!BindTrack(root, tr, target, error)) {
      WarnOnce("Animator on '" + root.name() + "': clip '" + clip.name() + "', track '" + key +
               "': " + error);
      return -1;
    }
    props_.push_back(target);
    propKeys_.push_back(key);
    // Read at the first binding of the target, before this animator has written to it, so this is
    // the value the property returns to when nothing animates it.
    float v[4];
    target.Read(v);
    rest_.insert(rest_.end(), v, v + 4);
    return int(props_.size()) - 1;
  };
  for (auto& layer : graph_->layers()) {
    std::vector<int> row;
    for (auto& st : layer.states) {
      AnimationClipPtr clip = st.clip ? bound_->ResolveClip(st.clip) : nullptr;
      if (!clip) {
        row.push_back(-1);
        continue;
      }
      // A clip used by several states is bound once, and their entries in stateBind_ share its
      // index.
      int found = -1;
      for (size_t i = 0; i < clipBinds_.size(); ++i)
        if (clipBinds_[i].clip == clip) found = int(i);
      if (found < 0) {
        ClipBind cb;
        cb.clip = clip;
        for (size_t t = 0; t < clip->tracks().size(); ++t) {
          int p = propFor(clip->tracks()[t], *clip);
          if (p < 0) continue;
          cb.tracks.emplace_back(int(t), p);
          if (int(t) == clip->rootTrack()) cb.rootProp = p;
        }
        clipBinds_.push_back(std::move(cb));
        found = int(clipBinds_.size()) - 1;
      }
      row.push_back(found);
    }
    stateBind_.push_back(std::move(row));
  }
  const size_t n = props_.size();
  // Only layer 0 counts here, because root motion is taken from that layer alone.
  isRootProp_.assign(n, 0);
  if (!stateBind_.empty())
    for (int b : stateBind_[0])
      if (b >= 0 && clipBinds_[size_t(b)].rootProp >= 0)
        isRootProp_[size_t(clipBinds_[size_t(b)].rootProp)] = 1;
  isSelfProp_.assign(n, 0);
  for (size_t p = 0; p < n; ++p)
    isSelfProp_[p] =
        props_[p].property != TrackProperty::Field && props_[p].transform.get() == &transform();
  touchedAny_.assign(n, 0);
  acc_.resize(n * 4);
  tmpA_.resize(n * 4);
  tmpB_.resize(n * 4);
  // Marks start at 0 and EvaluatePose raises stamp_ before it uses it, so no property looks
  // sampled until it really is.
  markA_.assign(n, 0);
  markB_.assign(n, 0);
  markT_.assign(n, 0);
  stamp_ = 0;
}

const Animator::ClipBind* Animator::BindOf(int layer, int state) const {
  // Null means the state has no clip to play, or there is no such state. The pointer goes into
  // clipBinds_, so it does not outlive the next BindClips.
  if (layer < 0 || size_t(layer) >= stateBind_.size() || state < 0) return nullptr;
  const auto& row = stateBind_[size_t(layer)];
  if (size_t(state) >= row.size() || row[size_t(state)] < 0) return nullptr;
  return &clipBinds_[size_t(row[size_t(state)])];
}

float Animator::StateLength(int layer, int state) const {
  const ClipBind* b = BindOf(layer, state);
  // A state without a clip, or with one of zero length, counts as one second long. The result is
  // therefore above zero and callers can divide by it.
  return b && b->clip->length() > 0 ? b->clip->length() : 1.0f;
}

float Animator::StateSpeed(int layer, int state) const {
  if (!graph_ || state < 0) return 1;
  const AnimatorState& st = graph_->layers()[size_t(layer)].states[size_t(state)];
  float s = st.speed;
  // The parameter scales the authored speed: 2 with a parameter of 0.5 plays at 1. A negative
  // product runs the state backwards.
  if (st.speedParameter >= 0) s *= params_[size_t(st.speedParameter)].f;
  return s;
}

// ---- parameters ------------------------------------------------------------------------

int Animator::CheckParam(int index, const std::string& label, PT type) {
  if (index < 0) {
    WarnOnce("Animator on '" + gameObject().name() + "': parameter '" + label + "' does not exist");
    return -1;
  }
  PT actual = graph_->parameters()[size_t(index)].type;
  // A trigger may be used through the Bool calls, so GetBool can tell whether one is pending. The
  // reverse is refused: SetTrigger on a Bool only warns.
  bool ok = actual == type || (type == PT::Bool && actual == PT::Trigger);
  if (!ok) {
    WarnOnce("Animator on '" + gameObject().name() + "': parameter '" +
             graph_->parameters()[size_t(index)].name + "' is a " + TypeLabel(actual) + ", not a " +
             TypeLabel(type));
    return -1;
  }
  return index;
}

int Animator::Param(const std::string& name, PT type) {
  if (!EnsureBound()) {
    if (!warnedNoController_) {
      warnedNoController_ = true;
      Log::Warning("Animator on '" + gameObject().name() + "' has no controller");
    }
    return -1;
  }
  return CheckParam(graph_->FindParameter(name), name, type);
}

int Animator::Param(int32_t id, PT type) {
  if (!EnsureBound()) {
    if (!warnedNoController_) {
      warnedNoController_ = true;
      Log::Warning("Animator on '" + gameObject().name() + "' has no controller");
    }
    return -1;
  }
  // Only the hash is known here, so a missing parameter is reported as "#" and the number.
  return CheckParam(graph_->FindParameter(id), "#" + std::to_string(id), type);
}

void Animator::SetTrigger(const std::string& name) {
  // A trigger is a bool that stays set until a transition with a condition on it is taken, or
  // ResetTrigger or SetBool clears it.
  if (int i = Param(name, PT::Trigger); i >= 0) params_[size_t(i)].b = true;
}
void Animator::SetTrigger(int32_t id) {
  if (int i = Param(id, PT::Trigger); i >= 0) params_[size_t(i)].b = true;
}
void Animator::ResetTrigger(const std::string& name) {
  if (int i = Param(name, PT::Trigger); i >= 0) params_[size_t(i)].b = false;
}
void Animator::ResetTrigger(int32_t id) {
  if (int i = Param(id, PT::Trigger); i >= 0) params_[size_t(i)].b = false;
}
void Animator::SetBool(const std::string& name, bool value) {
  if (int i = Param(name, PT::Bool); i >= 0) params_[size_t(i)].b = value;
}
void Animator::SetBool(int32_t id, bool value) {
  if (int i = Param(id, PT::Bool); i >= 0) params_[size_t(i)].b = value;
}
bool Animator::GetBool(const std::string& name) {
  int i = Param(name, PT::Bool);
  return i >= 0 && params_[size_t(i)].b;
}
bool Animator::GetBool(int32_t id) {
  int i = Param(id, PT::Bool);
  return i >= 0 && params_[size_t(i)].b;
}
void Animator::SetFloat(const std::string& name, float value) {
  if (int i = Param(name, PT::Float); i >= 0) params_[size_t(i)].f = value;
}
void Animator::SetFloat(int32_t id, float value) {
  if (int i = Param(id, PT::Float); i >= 0) params_[size_t(i)].f = value;
}
float Animator::GetFloat(const std::string& name) {
  int i = Param(name, PT::Float);
  return i >= 0 ? params_[size_t(i)].f : 0.0f;
}
float Animator::GetFloat(int32_t id) {
  int i = Param(id, PT::Float);
  return i >= 0 ? params_[size_t(i)].f : 0.0f;
}
void Animator::SetInteger(const std::string& name, int32_t value) {
  if (int i = Param(name, PT::Int); i >= 0) params_[size_t(i)].i = value;
}
void Animator::SetInteger(int32_t id, int32_t value) {
  if (int i = Param(id, PT::Int); i >= 0) params_[size_t(i)].i = value;
}
int32_t Animator::GetInteger(const std::string& name) {
  int i = Param(name, PT::Int);
  return i >= 0 ? params_[size_t(i)].i : 0;
}
int32_t Animator::GetInteger(int32_t id) {
  int i = Param(id, PT::Int);
  return i >= 0 ? params_[size_t(i)].i : 0;
}

int Animator::parameterCount() { return EnsureBound() ? int(graph_->parameters().size()) : 0; }

std::vector<AnimatorControllerParameter> Animator::parameters() {
  // These are the graph's definitions with their default values, not the current values held in
  // params_.
  return EnsureBound() ? graph_->parameters() : std::vector<AnimatorControllerParameter>{};
}

// ---- layers and states -----------------------------------------------------------------

int Animator::layerCount() { return EnsureBound() ? int(layers_.size()) : 0; }

std::string Animator::GetLayerName(int layer) {
  if (!EnsureBound() || layer < 0 || size_t(layer) >= layers_.size()) return {};
  return graph_->layers()[size_t(layer)].name;
}

int Animator::GetLayerIndex(const std::string& layerName) {
  if (!EnsureBound()) return -1;
  for (size_t i = 0; i < graph_->layers().size(); ++i)
    if (graph_->layers()[i].name == layerName) return int(i);
  return -1;
}

void Animator::SetLayerWeight(int layer, float weight) {
  if (!EnsureBound()) return;
  if (layer < 0 || size_t(layer) >= layers_.size()) {
    WarnOnce("Animator on '" + gameObject().name() + "': no layer " + std::to_string(layer));
    return;
  }
  // The base layer's weight stays 1; the call is ignored without a warning.
  if (layer == 0) return;
  layers_[size_t(layer)].weight = std::clamp(weight, 0.0f, 1.0f);
}

float Animator::GetLayerWeight(int layer) {
  if (!EnsureBound() || layer < 0 || size_t(layer) >= layers_.size()) return 0;
  return layers_[size_t(layer)].weight;
}

int Animator::FindStateLayer(int32_t hash, int layer, int& state) {
  state = -1;
  if (!EnsureBound()) return -1;
  // A layer of 0 or more searches just that layer. A negative one searches them all, and the
  // lowest layer that has the state wins.
  if (layer >= 0) {
    if (size_t(layer) >= layers_.size()) return -1;
    state = graph_->FindState(layer, hash);
    return state >= 0 ? layer : -1;
  }
  for (size_t l = 0; l < layers_.size(); ++l) {
    state = graph_->FindState(int(l), hash);
    if (state >= 0) return int(l);
  }
  return -1;
}

void Animator::Play(const std::string& stateName, int layer, float normalizedTime) {
  int state = -1;
  // This lookup exists for the warning, since the hash overload returns silently when the state is
  // unknown.
  if (FindStateLayer(AnimatorStringToHash(stateName), layer, state) < 0) {
    if (graph_)
      WarnOnce("Animator on '" + gameObject().name() + "': no state '" + stateName + "'" +
               (layer >= 0 ? " in layer " + std::to_string(layer) : std::string()));
    return;
  }
  Play(AnimatorStringToHash(stateName), layer, normalizedTime);
}

void Animator::Play(int32_t stateNameHash, int layer, float normalizedTime) {
  int state = -1;
  int l = FindStateLayer(stateNameHash, layer, state);
  if (l < 0) return;
  LayerPlay& lp = layers_[size_t(l)];
  // Play cuts any fade short, so the layer shows only the new state from here on.
  lp.fading = false;
  lp.next = StatePlay{};
  // Normalized time becomes seconds: 0.5 in a 2 second clip starts at 1.0. Current and previous
  // time are equal, so the jump itself yields no root motion, and the true flag marks the state as
  // just entered for the next event window.
  double t = double(normalizedTime) * StateLength(l, state);
  lp.cur = StatePlay{state, t, t, true};
}

void Animator::CrossFadeInFixedTime(const std::string& stateName, float transitionSeconds,
                                    int layer, float normalizedTimeOffset) {
  int state = -1;
  int l = FindStateLayer(AnimatorStringToHash(stateName), layer, state);
  if (l < 0) {
    if (graph_) WarnOnce("Animator on '" + gameObject().name() + "': no state '" + stateName + "'");
    return;
  }
  LayerPlay& lp = layers_[size_t(l)];
  if (lp.fading) {  // interrupting: the state fading in becomes the one fading out
    lp.cur = lp.next;
    lp.fading = false;
  }
  StartTransition(l, state, transitionSeconds, normalizedTimeOffset);
}

void Animator::CrossFade(const std::string& stateName, float normalizedTransitionDuration,
                         int layer, float normalizedTimeOffset) {
  int state = -1;
  int l = FindStateLayer(AnimatorStringToHash(stateName), layer, state);
  if (l < 0) {
    if (graph_) WarnOnce("Animator on '" + gameObject().name() + "': no state '" + stateName + "'");
    return;
  }
  const LayerPlay& lp = layers_[size_t(l)];
  // The duration is a fraction of the state being left, which during a fade is the one fading in,
  // because CrossFadeInFixedTime makes that the outgoing state. With a 2 second state, 0.25 gives
  // a fade of 0.5 seconds.
  const StatePlay& from = lp.fading ? lp.next : lp.cur;
  float seconds = normalizedTransitionDuration * StateLength(l, from.state);
  CrossFadeInFixedTime(stateName, seconds, l, normalizedTimeOffset);
}

AnimatorStateInfo Animator::InfoOf(int layer, const StatePlay& s) const {
  AnimatorStateInfo info;
  if (!graph_ || s.state < 0) return info;
  const AnimatorState& st = graph_->layers()[size_t(layer)].states[size_t(s.state)];
  info.name = st.name;
  info.shortNameHash = st.nameHash;
  info.fullPathHash = st.fullPathHash;
  info.tagHash = st.tagHash;
  info.length = StateLength(layer, s.state);
  // State time is not wrapped, so this passes 1 as the state plays on: 3 seconds into a 2 second
  // clip gives 1.5.
  info.normalizedTime = float(s.time / info.length);
  info.speed = StateSpeed(layer, s.state);
  const ClipBind* b = BindOf(layer, s.state);
  info.loop = b && b->clip->loop();
  return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) {
  if (!EnsureBound() || layer < 0 || size_t(layer) >= layers_.size()) return {};
  return InfoOf(layer, layers_[size_t(layer)].cur);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) {
  if (!EnsureBound() || layer < 0 || size_t(layer) >= layers_.size()) return {};
  const LayerPlay& lp = layers_[size_t(layer)];
  return lp.fading ? InfoOf(layer, lp.next) : AnimatorStateInfo{};
}

bool Animator::IsInTransition(int layer) {
  if (!EnsureBound() || layer < 0 || size_t(layer) >= layers_.size()) return false;
  return layers_[size_t(layer)].fading;
}

bool Animator::HasState(int layer, int32_t stateId) {
  return EnsureBound() && graph_->FindState(layer, stateId) >= 0;
}

bool Animator::hasRootMotion() {
  if (!EnsureBound() || stateBind_.empty()) return false;
  for (int b : stateBind_[0])
    if (b >= 0 && clipBinds_[size_t(b)].rootProp >= 0) return true;
  return false;
}

// ---- stepping --------------------------------------------------------------------------

void Animator::Advance(int layer, StatePlay& s, double dt, bool events) {
  if (s.state < 0) return;
  // The span from prevTime to time is what this step covered. Events, exit times and root motion
  // are all read from it.
  s.prevTime = s.time;
  s.time += dt * double(StateSpeed(layer, s.state));
  const ClipBind* b = BindOf(layer, s.state);
  // Events are collected only while time runs forward; a state playing backwards fires none.
  if (events && b && !b->clip->events().empty() && s.time >= s.prevTime) {
    const AnimationClip& clip = *b->clip;
    TimeWindow w{s.prevTime, s.time, s.fresh};
    double period = clip.loop() ? double(clip.length()) : 0.0;
    // The loop goes event by event, so a step over several loops queues all passes of one event
    // before the next event's. The sort restores time order, and ties keep the clip's order. It
    // starts at `first` because earlier entries come from other states, whose times run on their
    // own clocks.
    size_t first = pending_.size();
    for (size_t e = 0; e < clip.events().size(); ++e)
      ForEachPass(double(clip.events()[e].time), period, w, [&](double at) {
        pending_.push_back({at, b->clip, e});
      });
    std::stable_sort(pending_.begin() + std::ptrdiff_t(first), pending_.end(),
                     [](const PendingEvent& x, const PendingEvent& y) { return x.time < y.time; });
  }
  s.fresh = false;
}

bool Animator::Holds(const AnimatorStateTransition& tr, int layer, const StatePlay& from) const {
  if (tr.hasExitTime) {
    double len = StateLength(layer, from.state);
    // In units of the state's length, to match exitTime.
    double nPrev = from.prevTime / len, nCur = from.time / len;
    const ClipBind* b = BindOf(layer, from.state);
    bool looping = b && b->clip->loop();
    // A looping state offers an exit time below 1 again in each loop, and only in the step that
    // passes it: with 0.75, the step from 1.7 to 1.8 qualifies and the one from 1.8 to 1.9 does
    // not. Otherwise the exit time is a threshold that stays met once reached, which works past
    // the end of a clip because state time is not clamped.
    if (looping && tr.exitTime < 1) {
      if (CountPasses(tr.exitTime, 1.0, TimeWindow{nPrev, nCur, false}) == 0) return false;
    } else if (nCur < double(tr.exitTime)) {
      return false;
    }
  }
  // All conditions must hold. With none, the exit time alone decides, and with neither the
  // transition is ready at once.
  for (const AnimatorCondition& c : tr.conditions) {
    const ParamValue& v = params_[size_t(c.parameter)];
    PT type = graph_->parameters()[size_t(c.parameter)].type;
    bool ok = false;
    switch (c.mode) {
      case AnimatorConditionMode::If:
        ok = v.b;
        break;
      case AnimatorConditionMode::IfNot:
        ok = !v.b;
        break;
      case AnimatorConditionMode::Greater:
        // Thresholds are floats, so an Int parameter is converted before it is compared.
        ok = type == PT::Int ? float(v.i) > c.threshold : v.f > c.threshold;
        break;
      case AnimatorConditionMode::Less:
        ok = type == PT::Int ? float(v.i) < c.threshold : v.f < c.threshold;
        break;
      case AnimatorConditionMode::Equals:
        ok = type == PT::Int ? float(v.i) == c.threshold : v.f == c.threshold;
        break;
      case AnimatorConditionMode::NotEqual:
        ok = type == PT::Int ? float(v.i) != c.threshold : v.f != c.threshold;
        break;
    }
    if (!ok) return false;
  }
  return true;
}

void Animator::StartTransition(int layer, int destination, float duration, float offset) {
  LayerPlay& lp = layers_[size_t(layer)];
  // The offset is a fraction of the destination's length, not of the state being left.
  double t = double(offset) * StateLength(layer, destination);
  StatePlay next{destination, t, t, true};
  // Without a duration the state switches at once, and fadeDuration is never used as a divisor.
  if (duration <= 0) {
    lp.cur = next;
    lp.next = StatePlay{};
    lp.fading = false;
    return;
  }
  lp.next = next;
  lp.fading = true;
  lp.fadeElapsed = 0;
  lp.fadeDuration = duration;
}

void Animator::UpdateLayer(int layer, double dt) {
  LayerPlay& lp = layers_[size_t(layer)];
  const AnimatorControllerLayer& def = graph_->layers()[size_t(layer)];
  // An overlay layer at weight 0 keeps advancing and taking transitions, but its events stay
  // silent.
  bool events = layer == 0 || lp.weight > 0;
  Advance(layer, lp.cur, dt, events);
  if (lp.fading) {
    Advance(layer, lp.next, dt, events);
    // dt already includes the animator's speed, so at speed 2 a fade of 0.5 seconds is over in
    // 0.25.
    lp.fadeElapsed += float(dt);
  }
  // Has to come before the transition checks. A state just entered has equal current and previous
  // time, so the movement of this step would be lost if it replaced the current one first.
  if (layer == 0 && applyRootMotion) AccumulateRootMotion(layer);
  if (lp.fading && lp.fadeElapsed >= lp.fadeDuration) {
    lp.cur = lp.next;
    lp.next = StatePlay{};
    lp.fading = false;
  }
  // No graph transition starts during a fade. Triggers set meanwhile stay pending until it ends.
  if (lp.fading || lp.cur.state < 0) return;
  // Clears only the triggers named by the transition taken, so one set for another transition
  // survives.
  auto take = [&](const AnimatorStateTransition& tr) {
    for (const AnimatorCondition& c : tr.conditions)
      if (graph_->parameters()[size_t(c.parameter)].type == PT::Trigger)
        params_[size_t(c.parameter)].b = false;
    StartTransition(layer, tr.destination, tr.duration, tr.offset);
  };
  // Any-state transitions are tried before the state's own. Within each list the first that holds
  // wins, so authored order is priority, and a layer takes at most one per step.
  for (const AnimatorStateTransition& tr : def.anyStateTransitions) {
    if (tr.destination == lp.cur.state && !tr.canTransitionToSelf) continue;
    if (Holds(tr, layer, lp.cur)) return take(tr);
  }
  for (const AnimatorStateTransition& tr : def.states[size_t(lp.cur.state)].transitions)
    if (Holds(tr, layer, lp.cur)) return take(tr);
}

void Animator::AccumulateRootMotion(int layer) {
  const LayerPlay& lp = layers_[size_t(layer)];
  // The same fade fraction as in EvaluatePose, so movement and pose blend alike. At 0.25, an
  // outgoing movement of 2 and an incoming one of 4 add up to 1.5 + 1 = 2.5.
  float f = lp.fading && lp.fadeDuration > 0 ? std::min(1.0f, lp.fadeElapsed / lp.fadeDuration) : 0;
  auto add = [&](const StatePlay& s, float weight) {
    const ClipBind* b = BindOf(layer, s.state);
    if (!b || b->rootProp < 0 || weight <= 0) return;
    // Unwrapped times keep the movement going across a loop's end. In a 1 second loop that moves 2
    // units evenly, 0.9 to 1.1 gives 2.2 - 1.8 = 0.4, where wrapped times would give a jump back
    // of 1.6.
    Vector3 d = b->clip->RootPositionAt(s.time) - b->clip->RootPositionAt(s.prevTime);
    Transform* part = props_[size_t(b->rootProp)].transform.get();
    if (!part) return;
    // A child root part moves in its parent's space; the object's own track is read in
    // the object's space, so "forward" in the clip is the way the character faces.
    Transform* space = part == &transform() ? part : part->parent();
    Vector3 world = space ? space->TransformVector(d) : d;
    rootMotion_ += world * weight;
  };
  add(lp.cur, 1 - f);
  if (lp.fading) add(lp.next, f);
}

void Animator::EvaluatePose() {
  const size_t n = props_.size();
  if (n == 0) return;
  // Each step starts from the rest values, so blending never builds on the pose of the step
  // before. Layers are then laid over acc_ in index order.
  std::copy(rest_.begin(), rest_.end(), acc_.begin());
  std::fill(touchedAny_.begin(), touchedAny_.end(), uint8_t(0));
  for (size_t li = 0; li < layers_.size(); ++li) {
    const LayerPlay& lp = layers_[li];
    float w = li == 0 ? 1.0f : lp.weight;
    if (w <= 0) continue;
    const ClipBind* a = BindOf(int(li), lp.cur.state);
    const ClipBind* b = lp.fading ? BindOf(int(li), lp.next.state) : nullptr;
    float f =
        lp.fading && lp.fadeDuration > 0 ? std::min(1.0f, lp.fadeElapsed / lp.fadeDuration) : 0;
    if (!a && !b) continue;
    // A new stamp makes all older marks stale without clearing the arrays. It tells whether a slot
    // in tmpA_ or tmpB_ was filled for this layer or is left over from an earlier one.
    ++stamp_;
    touched_.clear();
    auto sample = [&](const ClipBind* cb, double time, std::vector<float>& tmp,
                      std::vector<uint32_t>& mark) {
      if (!cb) return;
      float t = cb->clip->LocalTime(time);
      for (auto [track, p] : cb->tracks) {
        cb->clip->tracks()[size_t(track)].Sample(t, &tmp[size_t(p) * 4]);
        mark[size_t(p)] = stamp_;
        touchedAny_[size_t(p)] = 1;
        // A property animated by both states of a fade is listed once, so it is blended into acc_
        // once.
        if (markT_[size_t(p)] != stamp_) {
          markT_[size_t(p)] = stamp_;
          touched_.push_back(p);
        }
      }
    };
    sample(a, lp.cur.time, tmpA_, markA_);
    sample(b, lp.next.time, tmpB_, markB_);
    for (int p : touched_) {
      const size_t o = size_t(p) * 4;
      bool rot = props_[size_t(p)].property == TrackProperty::Rotation;
      const float* base = &acc_[o];
      // When only one side of a fade animates the property, the other side uses what the lower
      // layers left, so it fades to or from that value.
      const float* va = markA_[size_t(p)] == stamp_ ? &tmpA_[o] : base;
      float v[4];
      if (lp.fading) {
        const float* vb = markB_[size_t(p)] == stamp_ ? &tmpB_[o] : base;
        Blend(va, vb, lp.next.state >= 0 ? f : 0, rot, v);
      } else {
        for (int k = 0; k < 4; ++k) v[k] = va[k];
      }
      float out[4];
      // The layer's weight mixes its value over the result so far: 2 below, 4 here and a weight of
      // 0.5 leave 3 for the next layer.
      Blend(base, v, w, rot, out);
      for (int k = 0; k < 4; ++k) acc_[o + size_t(k)] = out[k];
    }
  }
  for (size_t p = 0; p < n; ++p) {
    // With root motion on, the track's movement goes to the object's position in Step. Writing it
    // to the part as well would apply it twice.
    if (applyRootMotion && isRootProp_[p]) continue;
    // The object's own transform belongs to game code (movement, agents) except while a
    // playing state animates it: it never snaps back to a rest value.
    if (isSelfProp_[p] && !touchedAny_[p]) continue;
    props_[p].Write(&acc_[p * 4]);
  }
}

void Animator::FireEvents() {
  if (pending_.empty()) return;
  std::vector<PendingEvent> batch;
  // Swapped out first, so a handler that leads to changes in pending_ cannot disturb this loop.
  batch.swap(pending_);
  Ref<GameObject> self(&gameObject());
  for (const PendingEvent& e : batch) {
    // Looked up again for each event, because the handler before it may have destroyed the object;
    // the remaining events are then dropped.
    GameObject* go = self.get();
    if (!go) break;
    const ClipEvent& ev = e.clip->events()[e.index];
    ObjectLife::Guard([&] { EventBinding::InvokeMethod(*go, ev.function, ev.arg); });
  }
}

void Animator::Step(float deltaTime) {
  if (!EnsureBound()) return;
  double dt = double(deltaTime) * double(speed);
  // Both collect over all layers of one step, so they are emptied before the first.
  pending_.clear();
  rootMotion_ = {};
  // Layers share params_ and run in index order, so a trigger used up by a lower layer is already
  // cleared when a higher one checks it.
  for (size_t li = 0; li < layers_.size(); ++li) UpdateLayer(int(li), dt);
  EvaluatePose();
  if (applyRootMotion && !(rootMotion_ == Vector3{})) {
    Transform& t = transform();
    t.SetPosition(t.position() + rootMotion_);
  }
  // Comes last, so handlers see this step's pose and position, and no member is used after a
  // handler that may have torn things down.
  FireEvents();
}

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::Animator) {
  using engine::Animator;
  t.Field("runtimeAnimatorController", &Animator::runtimeAnimatorController);
  t.Field("applyRootMotion", &Animator::applyRootMotion);
  t.Field("speed", &Animator::speed);
  t.Field("updateMode", &Animator::updateMode);
  t.Field("keepAnimatorStateOnDisable", &Animator::keepAnimatorStateOnDisable);
  t.Field("avatar", &Animator::avatar);
  // SetTrigger is overloaded; the cast picks the version that takes a name.
  t.Method("SetTrigger",
           static_cast<void (Animator::*)(const std::string&)>(&Animator::SetTrigger));
  t.Method("ResetTrigger",
           static_cast<void (Animator::*)(const std::string&)>(&Animator::ResetTrigger));
  // The registered name "Play" leads to PlayState, not to one of the Play overloads.
  t.Method("Play", &Animator::PlayState);
}

/*
 * Turns JSON text into animator controllers and override sets, and looks up their parameters and
 * states by name or hash. LoadControllerFile reads a file and picks the kind; a controller then
 * goes through ControllerParser, which reads parameters before layers and, within a layer, states
 * before transitions, because later parts refer to earlier ones by vector index. Problems are
 * appended to a shared error list and parsing goes on where it can, so a returned controller may
 * come with errors and lack the entries that were dropped. Clips and base controllers are fetched
 * through the current runtime's AnimationWorld, so a runtime must be current while loading.
 */
#include "engine/anim/animator_controller.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/anim/animation_world.h"
#include "engine/anim/animator_override_controller.h"
#include "engine/anim/internal/asset_files.h"
#include "engine/core/runtime.h"
#include "engine/json/record_json.h"

namespace engine {

using nlohmann::json;

// 32-bit FNV-1a over the raw bytes: each byte is XORed in first, then the hash is multiplied. The
// arithmetic is unsigned so that overflow wraps, and the final cast means that about half of all
// names give a negative id; do not treat a negative hash as "not found". Case matters, so "Run"
// and "run" differ.
int32_t AnimatorStringToHash(std::string_view name) {
  uint32_t h = 2166136261u;
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  return int32_t(h);
}

RuntimeAnimatorController::~RuntimeAnimatorController() = default;

// Lists the clips the states really play: each state's clip goes through ResolveClip, so an
// override set reports its replacements. Duplicates are removed after resolving, which means two
// different clips replaced by the same one appear once. The order is layer by layer, then state by
// state; without a graph the list is empty.
std::vector<AnimationClipPtr> RuntimeAnimatorController::animationClips() const {
  std::vector<AnimationClipPtr> out;
  const AnimatorController* g = graph();
  if (!g) return out;
  for (auto& layer : g->layers())
    for (auto& st : layer.states) {
      if (!st.clip) continue;
      AnimationClipPtr c = ResolveClip(st.clip);
      if (c && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    }
  return out;
}

// The index returned here is what conditions and speedParameter store, so the order of parameters_
// must not change once layers have been parsed.
int AnimatorController::FindParameter(std::string_view name) const {
  for (size_t i = 0; i < parameters_.size(); ++i)
    if (parameters_[i].name == name) return int(i);
  return -1;
}

// Should two names share a hash, the one defined first is found.
int AnimatorController::FindParameter(int32_t hash) const {
  for (size_t i = 0; i < parameters_.size(); ++i)
    if (parameters_[i].nameHash == hash) return int(i);
  return -1;
}

// Accepts the short name or the full path. With layer "Base Layer" and state "Run", "Base
// Layer.Run" has 10 + 1 + 3 = 14 characters; the size test comes first, so the index of the dot is
// known to be inside the string. An out-of-range layer gives -1, like an unknown state.
int AnimatorController::FindState(int layer, std::string_view name) const {
  if (layer < 0 || size_t(layer) >= layers_.size()) return -1;
  const auto& l = layers_[size_t(layer)];
  for (size_t i = 0; i < l.states.size(); ++i) {
    const std::string& n = l.states[i].name;
    if (n == name) return int(i);
    // "Layer.State"
    if (name.size() == l.name.size() + 1 + n.size() && name.substr(0, l.name.size()) == l.name &&
        name[l.name.size()] == '.' && name.substr(l.name.size() + 1) == n)
      return int(i);
  }
  return -1;
}

// One id may be the hash of either form of the name, so both stored hashes are compared; the first
// state matching either wins.
int AnimatorController::FindState(int layer, int32_t hash) const {
  if (layer < 0 || size_t(layer) >= layers_.size()) return -1;
  const auto& l = layers_[size_t(layer)];
  for (size_t i = 0; i < l.states.size(); ++i)
    if (l.states[i].nameHash == hash || l.states[i].fullPathHash == hash) return int(i);
  return -1;
}

// A controller file as written: the record loader checks its fields' names and types;
// the layers and parameters are read below.
struct AnimatorControllerFile {
  std::string name;
  // Kept as raw JSON, because the parser needs to report the place of each problem inside it. It
  // stays null when the file has no such key, which Parse accepts without an error here.
  json parameters;  // [{"name", "type", "default"}, ...]
  json layers;      // [{"name", "states", "defaultState", "anyState"}, ...]
};
// An override-set file: {"controller": "Player", "overrides": {"Armature_idle2": "..."}}.
struct AnimatorOverrideFile {
  std::string name;
  std::string controller;
  json overrides;  // original clip name -> replacement clip path
};

ENGINE_REGISTER_RECORD(AnimatorControllerFile) {
  t.Field("name", &AnimatorControllerFile::name);
  t.Field("parameters", &AnimatorControllerFile::parameters);
  t.Field("layers", &AnimatorControllerFile::layers);
}
ENGINE_REGISTER_RECORD(AnimatorOverrideFile) {
  t.Field("name", &AnimatorOverrideFile::name);
  t.Field("controller", &AnimatorOverrideFile::controller);
  t.Field("overrides", &AnimatorOverrideFile::overrides);
}

// Reads one controller file's JSON, collecting every problem with its place.
struct ControllerParser {
  // References, not copies: the controller, the source name and the error list must outlive the
  // parser. The controller is filled in place while parsing, so lookups such as FindParameter
  // already see what was read so far.
  AnimatorController& ctl;
  const std::string& source;
  std::vector<std::string>& errors;

  // Returns void so that a void caller can report and leave in one statement: return Error(...).
  void Error(const std::string& where, const std::string& what) {
    errors.push_back(source + ": " + where + ": " + what);
  }

  // Matches the exact spelling, case included; on failure t keeps its old value and the caller
  // reports the text.
  static bool ParseType(const std::string& s, AnimatorControllerParameterType& t) {
    if (s == "Float")
      t = AnimatorControllerParameterType::Float;
    else if (s == "Int")
      t = AnimatorControllerParameterType::Int;
    else if (s == "Bool")
      t = AnimatorControllerParameterType::Bool;
    else if (s == "Trigger")
      t = AnimatorControllerParameterType::Trigger;
    else
      return false;
    return true;
  }
  static bool ParseMode(const std::string& s, AnimatorConditionMode& m) {
    if (s == "If")
      m = AnimatorConditionMode::If;
    else if (s == "IfNot")
      m = AnimatorConditionMode::IfNot;
    else if (s == "Greater")
      m = AnimatorConditionMode::Greater;
    else if (s == "Less")
      m = AnimatorConditionMode::Less;
    else if (s == "Equals")
      m = AnimatorConditionMode::Equals;
    else if (s == "NotEqual")
      m = AnimatorConditionMode::NotEqual;
    else
      return false;
    return true;
  }

  // Adds one parameter, or none if it has no name, no valid type or a name already taken. An
  // unknown key is reported but does not drop the parameter.
  void ParseParameter(const json& j, size_t index) {
    std::string where = "parameters[" + std::to_string(index) + "]";
    if (!j.is_object()) return Error(where, "expected an object");
    AnimatorControllerParameter p;
    bool typed = false;
    const json* def = nullptr;
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& k = it.key();
      const json& v = it.value();
      if (k == "name" && v.is_string()) {
        p.name = v.get<std::string>();
      } else if (k == "type" && v.is_string()) {
        if (!ParseType(v.get<std::string>(), p.type))
          return Error(where,
                       "unknown type '" + v.get<std::string>() + "' (Float, Int, Bool or Trigger)");
        typed = true;
      } else if (k == "default") {
        // Only remembered here, since its check depends on the type. The JSON object iterates its
        // keys in sorted order, so "default" comes up before "type" wherever the author wrote it.
        def = &v;
      } else {
        Error(where, "unknown or mistyped key '" + k + "'");
      }
    }
    if (p.name.empty()) return Error(where, "a parameter needs a 'name'");
    where = "parameter '" + p.name + "'";
    if (!typed) return Error(where, "a parameter needs a 'type' (Float, Int, Bool or Trigger)");
    // The first definition stays, and the indices of the parameters already added are not
    // disturbed.
    if (ctl.FindParameter(p.name) >= 0) return Error(where, "defined twice");
    if (def) {
      using T = AnimatorControllerParameterType;
      if ((p.type == T::Bool || p.type == T::Trigger) && def->is_boolean()) {
        p.defaultBool = def->get<bool>();
      } else if (p.type == T::Int && def->is_number_integer()) {
        // Limited to the 32-bit range instead of wrapping: 3000000000 becomes 2147483647. A value
        // written as 1.0 is not an integer in JSON terms and is refused for Int, while Float takes
        // both forms.
        p.defaultInt = int32_t(std::clamp<int64_t>(def->get<int64_t>(), INT32_MIN, INT32_MAX));
      } else if (p.type == T::Float && def->is_number()) {
        p.defaultFloat = def->get<float>();
      } else {
        // Not fatal: the parameter is still added below, so the conditions that name it keep
        // working.
        Error(where, "'default' does not fit the parameter's type; using the type's default");
      }
    }
    p.nameHash = AnimatorStringToHash(p.name);
    ctl.parameters_.push_back(std::move(p));
  }

  // Returns false when the condition cannot be used, which makes the caller drop the whole
  // transition; leaving out just the condition would let the transition fire more easily than
  // written. Unknown keys are reported without failing it.
  bool ParseCondition(const json& j, const std::string& where, AnimatorCondition& c) {
    if (!j.is_object()) {
      Error(where, "expected {\"parameter\", \"mode\", \"threshold\"}");
      return false;
    }
    std::string param, mode;
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& k = it.key();
      const json& v = it.value();
      if (k == "parameter" && v.is_string()) {
        param = v.get<std::string>();
      } else if (k == "mode" && v.is_string()) {
        mode = v.get<std::string>();
      } else if (k == "threshold" && v.is_number()) {
        c.threshold = v.get<float>();
      } else {
        Error(where, "unknown or mistyped key '" + k + "'");
      }
    }
    // Resolved to an index now, which is why every parameter has to be parsed before the first
    // layer.
    c.parameter = ctl.FindParameter(param);
    if (c.parameter < 0) {
      Error(where, "unknown parameter '" + param + "'; transition dropped");
      return false;
    }
    if (!ParseMode(mode, c.mode)) {
      Error(where, "unknown mode '" + mode + "' (If, IfNot, Greater, Less, Equals, NotEqual)");
      return false;
    }
    using T = AnimatorControllerParameterType;
    using M = AnimatorConditionMode;
    T type = ctl.parameters_[size_t(c.parameter)].type;
    bool boolish = type == T::Bool || type == T::Trigger;
    // Bool and Trigger take only If and IfNot; Int and Float take only the four comparing modes.
    // So "Greater" on a Trigger and "If" on an Int are both refused.
    bool ok =
        boolish ? (c.mode == M::If || c.mode == M::IfNot) : (c.mode != M::If && c.mode != M::IfNot);
    if (!ok) {
      Error(where, "mode '" + mode + "' does not apply to parameter '" + param + "'");
      return false;
    }
    return true;
  }

  // Appends to out if the transition is usable. The layer must already hold all its states, as the
  // destination is stored as an index into them. out may be the layer's own any-state list,
  // because only layer.states is read here.
  void ParseTransition(const json& j, const std::string& where,
                       const AnimatorControllerLayer& layer, bool anyState,
                       std::vector<AnimatorStateTransition>& out) {
    if (!j.is_object()) return Error(where, "expected an object");
    AnimatorStateTransition tr;
    std::string to;
    bool ok = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& k = it.key();
      const json& v = it.value();
      if (k == "to" && v.is_string()) {
        to = v.get<std::string>();
      } else if (k == "conditions" && v.is_array()) {
        // A bad condition clears ok but the loop goes on, so one load reports the problems of all
        // the conditions.
        for (size_t i = 0; i < v.size(); ++i) {
          AnimatorCondition c;
          if (ParseCondition(v[i], where + ", conditions[" + std::to_string(i) + "]", c))
            tr.conditions.push_back(c);
          else
            ok = false;
        }
      } else if (k == "hasExitTime" && v.is_boolean()) {
        tr.hasExitTime = v.get<bool>();
      } else if (k == "exitTime" && v.is_number()) {
        tr.exitTime = v.get<float>();
      } else if (k == "duration" && v.is_number()) {
        // A negative duration becomes 0; exitTime and offset are taken as written.
        tr.duration = std::max(0.0f, v.get<float>());
      } else if (k == "offset" && v.is_number()) {
        tr.offset = v.get<float>();
      } else if (k == "canTransitionToSelf" && v.is_boolean() && anyState) {
        // Accepted in the any-state list only. On a state's own transition the key falls through
        // to the error below, and the transition itself is kept.
        tr.canTransitionToSelf = v.get<bool>();
      } else {
        Error(where, "unknown or mistyped key '" + k + "'");
      }
    }
    // Compares short names only, so "Layer.State" does not work as a target. State names are
    // unique within a layer and never empty, so at most one matches and a transition without "to"
    // matches none.
    for (size_t i = 0; i < layer.states.size(); ++i)
      if (layer.states[i].name == to) tr.destination = int(i);
    if (tr.destination < 0) return Error(where, "'to' names no state of the layer: '" + to + "'");
    // Silent because ParseCondition has already reported the reason.
    if (!ok) return;
    // With neither a condition nor an exit time there would be nothing for the transition to wait
    // for.
    if (tr.conditions.empty() && !tr.hasExitTime)
      return Error(where, "a transition needs conditions or an exit time; dropped");
    out.push_back(std::move(tr));
  }

  // Reads one layer in passes: its own keys, then the states, then the transitions, then the
  // default state. The states and any-state arrays are only remembered in the first pass, so the
  // final layer name is known before it goes into messages and path hashes.
  void ParseLayer(const json& j, size_t index) {
    std::string where = "layers[" + std::to_string(index) + "]";
    if (!j.is_object()) return Error(where, "expected an object");
    AnimatorControllerLayer layer;
    // Used when the file gives no name: index 0 is "Base Layer", index 2 is "Layer 2".
    layer.name = index == 0 ? "Base Layer" : "Layer " + std::to_string(index);
    std::string defaultState;
    const json* states = nullptr;
    const json* any = nullptr;
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& k = it.key();
      const json& v = it.value();
      if (k == "name" && v.is_string()) {
        layer.name = v.get<std::string>();
      } else if (k == "weight" && v.is_number()) {
        layer.defaultWeight = std::clamp(v.get<float>(), 0.0f, 1.0f);
      } else if (k == "defaultState" && v.is_string()) {
        defaultState = v.get<std::string>();
      } else if (k == "states" && v.is_array()) {
        states = &v;
      } else if (k == "anyState" && v.is_array()) {
        any = &v;
      } else {
        Error(where, "unknown or mistyped key '" + k + "'");
      }
    }
    where = "layer '" + layer.name + "'";
    // Overrides whatever weight the file gave, keeping the rule that layer 0 weighs 1.
    if (index == 0) layer.defaultWeight = 1;
    // States first, so transitions can name any of them.
    std::vector<const json*> stateTransitions;
    if (states)
      for (size_t i = 0; i < states->size(); ++i) {
        const json& s = (*states)[i];
        std::string sw = where + ", states[" + std::to_string(i) + "]";
        if (!s.is_object()) {
          Error(sw, "expected an object");
          continue;
        }
        AnimatorState st;
        const json* trs = nullptr;
        for (auto it = s.begin(); it != s.end(); ++it) {
          const std::string& k = it.key();
          const json& v = it.value();
          if (k == "name" && v.is_string()) {
            st.name = v.get<std::string>();
          } else if (k == "clip" && v.is_string()) {
            // resolved below, once the name is known
          } else if (k == "speed" && v.is_number()) {
            st.speed = v.get<float>();
          } else if (k == "speedParameter" && v.is_string()) {
            // The type is checked as well as the name; the failed-lookup test comes first, so -1
            // is never used as an index. On error the state is kept with -1, meaning no speed
            // parameter.
            st.speedParameter = ctl.FindParameter(v.get<std::string>());
            if (st.speedParameter < 0 || ctl.parameters_[size_t(st.speedParameter)].type !=
                                             AnimatorControllerParameterType::Float) {
              Error(sw, "speedParameter '" + v.get<std::string>() + "' is no float parameter");
              st.speedParameter = -1;
            }
          } else if (k == "tag" && v.is_string()) {
            st.tag = v.get<std::string>();
          } else if (k == "transitions" && v.is_array()) {
            trs = &v;
          } else {
            Error(sw, "unknown or mistyped key '" + k + "'");
          }
        }
        if (st.name.empty()) {
          Error(sw, "a state needs a 'name'");
          continue;
        }
        sw = where + ", state '" + st.name + "'";
        bool dup = false;
        // The first state of a name wins. Transition targets and the default state are found by
        // name, so a second one would make them ambiguous.
        for (auto& other : layer.states) dup = dup || other.name == st.name;
        if (dup) {
          Error(sw, "defined twice");
          continue;
        }
        // An empty path counts as no clip. A clip that fails to load is reported, but the state
        // stays without one, so transitions to it still resolve.
        if (auto c = s.find("clip");
            c != s.end() && c->is_string() && !c->get<std::string>().empty()) {
          std::string err;
          st.clip =
              Runtime::Current().Global<AnimationWorld>().LoadClip(c->get<std::string>(), &err);
          if (!st.clip) Error(sw, err);
        }
        st.nameHash = AnimatorStringToHash(st.name);
        // Hashes the same "Layer.State" text that FindState accepts, for example "Base Layer.Run",
        // so lookups by path and by path hash agree.
        st.fullPathHash = AnimatorStringToHash(layer.name + "." + st.name);
        st.tagHash = AnimatorStringToHash(st.tag);
        layer.states.push_back(std::move(st));
        // Pushed together with the state, null when it has no transitions, so both vectors share
        // indices. Skipped states enter neither: for A, a nameless state and B, B is at index 1 in
        // both.
        stateTransitions.push_back(trs);
      }
    // Second pass, now that every state has its index: a transition may lead to a state written
    // later in the file. List order is kept because the animator tries transitions in authored
    // order.
    for (size_t i = 0; i < layer.states.size(); ++i) {
      const json* trs = stateTransitions[i];
      if (!trs) continue;
      std::vector<AnimatorStateTransition> list;
      for (size_t t = 0; t < trs->size(); ++t)
        ParseTransition((*trs)[t],
                        where + ", state '" + layer.states[i].name + "', transitions[" +
                            std::to_string(t) + "]",
                        layer, false, list);
      layer.states[i].transitions = std::move(list);
    }
    if (any)
      for (size_t t = 0; t < any->size(); ++t)
        ParseTransition((*any)[t], where + ", anyState[" + std::to_string(t) + "]", layer, true,
                        layer.anyStateTransitions);
    // -1 marks "not found" during the search, so a wrong name can be told apart from a match at
    // index 0.
    if (!defaultState.empty()) {
      layer.defaultState = -1;
      for (size_t i = 0; i < layer.states.size(); ++i)
        if (layer.states[i].name == defaultState) layer.defaultState = int(i);
      if (layer.defaultState < 0) {
        Error(where, "defaultState '" + defaultState + "' names no state; using the first");
        layer.defaultState = 0;
      }
    }
    if (layer.states.empty()) Error(where, "a layer needs at least one state");
    // Added even when it has no states, after reporting that.
    ctl.layers_.push_back(std::move(layer));
  }

  // Parameters must come before layers, since conditions and speed parameters look them up. A
  // non-empty name in the file replaces the one set by ControllerFromJson. An absent or null
  // section is not a type error, though a controller that ends up without layers is reported.
  void Parse(const AnimatorControllerFile& file) {
    if (!file.name.empty()) ctl.name_ = file.name;
    if (!file.parameters.is_null()) {
      if (!file.parameters.is_array()) {
        Error("parameters", "expected an array");
      } else {
        for (size_t i = 0; i < file.parameters.size(); ++i) ParseParameter(file.parameters[i], i);
      }
    }
    if (file.layers.is_array())
      for (size_t i = 0; i < file.layers.size(); ++i) ParseLayer(file.layers[i], i);
    else if (!file.layers.is_null())
      Error("layers", "expected an array");
    if (ctl.layers_.empty()) Error("layers", "a controller needs at least one layer");
  }
};

namespace {

// Null only when the top-level record cannot be read. Problems found further in still give a
// controller, so callers should look at errors as well as the pointer.
std::shared_ptr<AnimatorController> ControllerFromJson(const json& j, const std::string& name,
                                                       const std::string& sourceName,
                                                       std::vector<std::string>& errors) {
  AnimatorControllerFile file;
  if (!ReadRecordJson(j, sourceName, file, errors)) return nullptr;
  auto ctl = std::make_shared<AnimatorController>();
  ctl->SetName(name);
  ControllerParser p{*ctl, sourceName, errors};
  p.Parse(file);
  return ctl;
}

// Keeps what follows the last slash, extension included: "anim/Player" gives "Player" and
// "anim/Player.json" gives "Player.json".
std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// {"controller": "Player", "overrides": {"Armature_idle2": "Armature_idle_axe"}}
std::shared_ptr<AnimatorOverrideController> OverrideFromJson(const json& j,
                                                             const std::string& sourceName,
                                                             std::vector<std::string>& errors) {
  // Builds the set without a name; LoadControllerFile gives it one. As with controllers, a base or
  // clip that cannot be loaded adds an error and the set is still returned.
  AnimatorOverrideFile file;
  if (!ReadRecordJson(j, sourceName, file, errors)) return nullptr;
  auto set = std::make_shared<AnimatorOverrideController>();
  AnimationWorld& world = Runtime::Current().Global<AnimationWorld>();
  if (!file.controller.empty()) {
    auto base = world.LoadController(file.controller);
    if (!base) errors.push_back(sourceName + ": controller '" + file.controller + "' not found");
    set->SetRuntimeAnimatorController(base);
  }
  if (file.overrides.is_object()) {
    for (auto o = file.overrides.begin(); o != file.overrides.end(); ++o) {
      // Skips this entry alone; the remaining overrides are still read.
      if (!o->is_string()) {
        errors.push_back(sourceName + ": overrides, '" + o.key() + "': expected a clip path");
        continue;
      }
      std::string err;
      AnimationClipPtr clip = world.LoadClip(o->get<std::string>(), &err);
      if (!clip) errors.push_back(sourceName + ": overrides, '" + o.key() + "': " + err);
      // Keyed by the original clip's name, not its path. After a failed load the clip passed on is
      // null.
      set->Set(o.key(), clip);
    }
  } else if (!file.overrides.is_null()) {
    errors.push_back(sourceName + ": overrides: expected {\"original clip\": \"clip path\"}");
  }
  return set;
}

}  // namespace

// Reads controllers only; it does not check for an override set. sourceName serves twice, as the
// prefix of error messages and, through its last part, as the fallback name.
std::shared_ptr<AnimatorController> AnimatorController::Parse(std::string_view text,
                                                              const std::string& sourceName,
                                                              std::vector<std::string>& errors) {
  json j;
  std::string err;
  if (!ParseJsonBounded(text, j, err, {}, sourceName)) {
    errors.push_back(err);
    return nullptr;
  }
  return ControllerFromJson(j, BaseName(sourceName), sourceName, errors);
}

// Opens filePath and uses it in messages, while resourcePath only supplies the fallback name. Null
// means the JSON or its top-level record could not be read.
RuntimeAnimatorControllerPtr LoadControllerFile(const std::string& filePath,
                                                const std::string& resourcePath,
                                                std::vector<std::string>& errors) {
  json j;
  std::string err;
  if (!ParseJsonFile(filePath, j, err)) {
    errors.push_back(err);
    return nullptr;
  }
  RuntimeAnimatorControllerPtr out;
  // The "controller" key is what marks an override set; a file without it is parsed as a
  // controller.
  if (j.is_object() && j.contains("controller")) {
    out = OverrideFromJson(j, filePath, errors);
  } else {
    out = ControllerFromJson(j, BaseName(resourcePath), filePath, errors);
  }
  if (!out) return nullptr;
  // Settles the name for both kinds: the file's own "name" if it is a string, else the last part
  // of the resource path.
  if (auto n = j.find("name"); n != j.end() && n->is_string())
    out->SetName(n->get<std::string>());
  else
    out->SetName(BaseName(resourcePath));
  return out;
}

// Gives no error string to the loader, so a caller sees just a null result; the asset loader below
// passes one on.
RuntimeAnimatorControllerPtr AnimatorController::Load(const std::string& path) {
  return Runtime::Current().Global<AnimationWorld>().LoadController(path);
}

bool AssetTraits<RuntimeAnimatorControllerPtr>::Load(const std::string& path,
                                                     RuntimeAnimatorControllerPtr& out,
                                                     std::string& error) {
  out = Runtime::Current().Global<AnimationWorld>().LoadController(path, &error);
  return out != nullptr;
}

// A controller without a path, such as one built in code, is registered with the AnimationWorld,
// and the string that returns is used as its path. Asking for a path can therefore change the
// world's state. Null gives an empty string.
std::string AssetTraits<RuntimeAnimatorControllerPtr>::Path(const RuntimeAnimatorControllerPtr& c) {
  if (!c) return {};
  if (c->path().empty())
    return Runtime::Current().Global<AnimationWorld>().RegisterRuntimeController(c);
  return c->path();
}

}  // namespace engine

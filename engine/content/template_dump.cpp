// Dumping: live trees as readable JSON text (declared fields, references by path).

#include "engine/content/template_internal.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_manager.h"

namespace engine {

using namespace content_internal;

// `live` stays null and `dump` is set, the mode that writes references as readable text instead of
// indices into a live list.
std::string DumpObject(const GameObject& go) {
  SaveCtx ctx;
  ctx.root = &go;
  ctx.dump = true;
  return SaveObject(go, ctx).dump(2);
}

std::string DumpScenes() {
  // ordered_json keeps the order of insertion, so name and buildIndex come before the object trees
  // in the text.
  nlohmann::ordered_json out;
  out["scenes"] = nlohmann::ordered_json::array();
  for (Scene* s : Runtime::Current().scenes().LoadedScenes()) {
    nlohmann::ordered_json sj;
    sj["name"] = s->name();
    sj["buildIndex"] = s->buildIndex();
    sj["objects"] = nlohmann::ordered_json::array();
    for (GameObject* root : s->GetRootGameObjects()) {
      // A fresh context for each root, because ctx.root differs.
      SaveCtx ctx;
      ctx.root = root;
      ctx.dump = true;
      sj["objects"].push_back(SaveObject(*root, ctx));
    }
    out["scenes"].push_back(sj);
  }
  return out.dump(2);
}

}  // namespace engine

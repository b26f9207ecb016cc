#pragma once
// The one-object-per-class creation the dialogs and boxes share: a class keeps a handle to
// its one object; while that object lives it is reused, otherwise the template at the
// class's resource path is loaded and instantiated again. A missing template gives no
// object (the loader has logged which path).

#include <string>

#include "engine/content/resources.h"
#include "engine/content/template.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"

enum class SetupActivation { Keep, Activate, Deactivate };

template <class T>
T* SetupFromTemplate(engine::Ref<T>& kept, const std::string& path,
                     SetupActivation activation = SetupActivation::Keep) {
  if (!kept) {
    engine::TemplatePtr tmpl = engine::Resources::Load(path);
    if (!tmpl) return nullptr;
    engine::GameObject* go = engine::Instantiate(*tmpl);
    if (!go) return nullptr;
    kept = go->GetComponent<T>();
    if (!kept) kept = go->GetComponentInChildren<T>(true);
    if (!kept) return nullptr;
  }
  if (activation == SetupActivation::Activate) kept->gameObject().SetActive(true);
  if (activation == SetupActivation::Deactivate) kept->gameObject().SetActive(false);
  return kept.get();
}

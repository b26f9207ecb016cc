// Templates and scenes from any text: parsed as content is (the first byte picks a
// template or a scene), then built into a scene of a fresh runtime, as loading content
// would. Bad content must be reported, never crash.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/content/template.h"
#include "engine/scene/scene_manager.h"
#include "tests/fuzz/fuzz_runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool isScene = (data[0] & 1) != 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::unique_ptr<engine::Runtime> rt = fuzz_support::MakeRuntime();
  engine::TemplatePtr parsed = engine::ParseTemplateText(text, "fuzz.json", isScene);
  if (!parsed) return 0;
  engine::Scene& scene = rt->scenes().CreateScene("Fuzz");
  rt->scenes().SetActiveScene(&scene);
  if (isScene)
    engine::InstantiateScene(*parsed, scene);
  else
    engine::Instantiate(*parsed);
  rt->Frame();
  return 0;
}

#pragma once
// Internal: reading clip and controller files (used by AnimationWorld's caches).

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"

namespace engine {

// Parses content/<resourcePath>.json at `filePath` as a clip named `name`. Problems go to
// `errors` (each naming the file); nullptr when the file cannot be read or is not an object.
std::shared_ptr<AnimationClip> LoadClipFile(const std::string& filePath,
                                            const std::string& resourcePath,
                                            const std::string& name,
                                            std::vector<std::string>& errors);

// A controller or an override-set file.
RuntimeAnimatorControllerPtr LoadControllerFile(const std::string& filePath,
                                                const std::string& resourcePath,
                                                std::vector<std::string>& errors);

}  // namespace engine

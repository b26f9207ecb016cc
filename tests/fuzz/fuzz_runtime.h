#pragma once
// What the fuzz targets that need an engine share: a quiet headless runtime over the
// project's content.

#include <memory>

#include "engine/core/runtime.h"

namespace fuzz_support {

// A new quiet headless runtime (no console log, a temporary save folder) over content/.
std::unique_ptr<engine::Runtime> MakeRuntime();

}  // namespace fuzz_support

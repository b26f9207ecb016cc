#pragma once
// Helpers shared by the test executables.

#include <string>

#include "engine/core/runtime.h"

namespace testing_support {

// Folder of the project's content (scenes, templates, settings).
std::string ContentDir();
// Content made at build time (compiled level maps): <build>/content.
std::string GeneratedContentDir();
// Folder of small content sets made for tests (tests/fixtures/<name>).
std::string FixtureDir(const std::string& name);
// A fresh, empty temporary folder for one test.
std::string MakeTempDir(const std::string& tag);

// Options for a quiet headless runtime over the given content folder.
engine::RuntimeOptions QuietOptions(const std::string& contentDir = ContentDir());

}  // namespace testing_support

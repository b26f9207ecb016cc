#pragma once
// A test with a runtime of its own over the project's content, saving into a fresh
// temporary folder that is removed afterwards: `rt_` and `dataDir_`.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/runtime.h"
#include "tests/support/test_runtime.h"

namespace testing_support {

class SaveFolderTest : public ::testing::Test {
 protected:
  explicit SaveFolderTest(std::string tag) : tag_(std::move(tag)) {}
  void SetUp() override {
    dataDir_ = MakeTempDir(tag_);
    ASSERT_FALSE(dataDir_.empty());
    engine::RuntimeOptions options = QuietOptions();
    options.dataDir = dataDir_;
    rt_ = std::make_unique<engine::Runtime>(options);
  }
  void TearDown() override {
    rt_.reset();
    std::filesystem::remove_all(dataDir_);
  }
  std::string dataDir_;
  std::unique_ptr<engine::Runtime> rt_;

 private:
  std::string tag_;
};

}  // namespace testing_support

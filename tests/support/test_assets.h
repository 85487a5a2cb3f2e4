#pragma once
// An asset folder of a test's own in a temp directory, removed with it: scenes, prefabs and any
// other file the test writes.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace muatan::testing {

class TestAssets {
 public:
  TestAssets() {
    std::string pattern = (std::filesystem::temp_directory_path() / "muatan-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    std::filesystem::create_directories(root_ / "scenes");
    std::filesystem::create_directories(root_ / "prefabs");
  }
  ~TestAssets() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  void Write(const std::string& relative, const std::string& text) const {
    std::filesystem::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative) << text;
  }
  void Scene(const std::string& name, const std::string& json) const { Write("scenes/" + name + ".json", json); }
  void Prefab(const std::string& name, const std::string& json) const { Write("prefabs/" + name + ".json", json); }
  const std::filesystem::path& Root() const { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace muatan::testing

#pragma once
// An asset folder of a test's own in a temp directory, removed with it: scenes, prefabs and any
// other file the test writes.

#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace muatan::testing {

class TestAssets : public TempFolder {
 public:
  TestAssets() {
    std::filesystem::create_directories(Root() / "scenes");
    std::filesystem::create_directories(Root() / "prefabs");
  }
  void Scene(const std::string& name, const std::string& json) const { Write("scenes/" + name + ".json", json); }
  void Prefab(const std::string& name, const std::string& json) const { Write("prefabs/" + name + ".json", json); }
};

}  // namespace muatan::testing

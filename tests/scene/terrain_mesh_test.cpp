// Ground meshes made from a height function (assets/meshes/<name>.json): their shape, patches
// that share the ground's vertices, and files that are wrong.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <tuple>

#include "scene/assets.h"
#include "base/log.h"
#include "scene/registry.h"
#include "scene/terrain_mesh.h"
#include "support/test_assets.h"

namespace muatan {
namespace {

constexpr const char* kGround = R"({
  "terrain": {"size": 400, "cells": 40, "flatHalfSize": 100, "riseDistance": 50, "edgeHeight": 20,
              "hills": [{"height": 30, "wavelength": [90, 70], "phase": [0.3, 1.0]}]},
  "patches": {"Bukit": {"min": [120, -95], "max": [195, -20]}, "Datar": {"min": [-50, -50], "max": [50, 50]}}
})";

class TerrainFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = files_.Root();
    Write("Ground", kGround);
  }
  void Write(const std::string& name, const std::string& text) { files_.Write("meshes/" + name + ".json", text); }

  testing::TestAssets files_;
  std::filesystem::path root_;
  Log log_;
};

TEST_F(TerrainFiles, TheGroundIsAGridFlatInTheMiddleWithHillsAround) {
  Assets assets(root_, log_);
  MeshRef m = assets.Mesh("Ground");
  EXPECT_EQ(m->name, "Ground");
  EXPECT_EQ(m->positions.size(), 41u * 41u);
  EXPECT_EQ(m->normals.size(), m->positions.size());
  EXPECT_EQ(m->uv0.size(), m->positions.size());
  ASSERT_EQ(m->indices.size(), 40u * 40u * 6u);
  float highest = 0;
  for (const Vec3& p : m->positions) {
    if (std::fabs(p.x) <= 100 && std::fabs(p.z) <= 100) {
      EXPECT_EQ(p.y, 0) << p.x << "," << p.z;
    }
    EXPECT_GE(p.y, 0);
    highest = std::max(highest, p.y);
  }
  EXPECT_GT(highest, 20);
  EXPECT_NEAR(m->bounds.Min().x, -200, 1e-3f);
  EXPECT_NEAR(m->bounds.Max().z, 200, 1e-3f);
  for (size_t t = 0; t < m->indices.size(); t += 3) {
    const Vec3 a = m->positions[m->indices[t]], b = m->positions[m->indices[t + 1]], c = m->positions[m->indices[t + 2]];
    ASSERT_GT(Cross(b - a, c - a).y, 0) << "triangle " << t / 3 << " faces down";
  }
  for (const Vec3& n : m->normals) EXPECT_NEAR(n.Length(), 1, 1e-5f);
  EXPECT_EQ(assets.Mesh("Ground"), m) << "built once";
}

// A patch covers its rectangle widened to whole cells, with the ground's own vertices.
TEST_F(TerrainFiles, APatchHasTheGroundsVertices) {
  Assets assets(root_, log_);
  MeshRef ground = assets.Mesh("Ground");
  std::set<std::tuple<float, float, float, float, float, float>> vertices;
  for (size_t i = 0; i < ground->positions.size(); ++i) {
    const Vec3 p = ground->positions[i], n = ground->normals[i];
    vertices.insert({p.x, p.y, p.z, n.x, n.y, n.z});
  }
  MeshRef patch = assets.Mesh("Ground:Bukit");
  EXPECT_EQ(patch->name, "Ground:Bukit");
  // x 120..195 widens to 120..200 (8 cells), z -95..-20 to -100..-20 (8 cells).
  EXPECT_EQ(patch->positions.size(), 9u * 9u);
  EXPECT_EQ(patch->indices.size(), 8u * 8u * 6u);
  EXPECT_NEAR(patch->bounds.Min().x, 120, 1e-3f);
  EXPECT_NEAR(patch->bounds.Max().x, 200, 1e-3f);
  EXPECT_NEAR(patch->bounds.Min().z, -100, 1e-3f);
  EXPECT_NEAR(patch->bounds.Max().z, -20, 1e-3f);
  for (size_t i = 0; i < patch->positions.size(); ++i) {
    const Vec3 p = patch->positions[i], n = patch->normals[i];
    EXPECT_TRUE(vertices.contains({p.x, p.y, p.z, n.x, n.y, n.z})) << p.x << "," << p.z;
  }
  for (const Vec3& p : assets.Mesh("Ground:Datar")->positions) EXPECT_EQ(p.y, 0);
}

struct BadFile {
  const char* why;
  const char* text;
  const char* message;  // part of the error
};

TEST_F(TerrainFiles, AFileThatIsWrongIsRefusedWithItsNameAndFault) {
  const BadFile cases[] = {
      {"not JSON", "{ terrain", "not JSON"},
      {"no terrain", R"({"ground": {}})", "expected an object with \"terrain\""},
      {"no size", R"({"terrain": {"cells": 4}})", "\"size\" is missing"},
      {"a size of 0", R"({"terrain": {"size": 0, "cells": 4}})", "\"size\" must be above 0"},
      {"cells not a whole number", R"({"terrain": {"size": 10, "cells": 2.5}})", "\"cells\" must be a whole number"},
      {"no cells", R"({"terrain": {"size": 10, "cells": 0}})", "\"cells\" must be 1 to 2048, not 0"},
      {"far too many cells", R"({"terrain": {"size": 10, "cells": 100000}})", "not 100000"},
      {"a negative rise", R"({"terrain": {"size": 10, "cells": 4, "riseDistance": -1}})", "must not be negative"},
      {"a hill with no wavelength", R"({"terrain": {"size": 10, "cells": 4, "hills": [{"height": 1, "wavelength": [0, 5]}]}})",
       "hill 0: wavelengths must be above 0"},
      {"a misspelt key", R"({"terrain": {"size": 10, "cells": 4, "hill": []}})", "unknown key \"hill\""},
      {"a patch turned inside out",
       R"({"terrain": {"size": 10, "cells": 4}, "patches": {"P": {"min": [2, 2], "max": [1, 3]}}})",
       "patch \"P\": \"min\" must lie below \"max\""},
      // Numbers far beyond any map: vertices that no float holds, grid lines that no int holds.
      {"patch bounds far beyond the ground",
       R"({"terrain": {"size": 10, "cells": 4}, "patches": {"P": {"min": [-1e300, -1e300], "max": [1e300, 1e300]}}})",
       "patch \"P\": \"min\" must be within -1000000 to 1000000"},
      {"a ground far too big", R"({"terrain": {"size": 1e300, "cells": 4}})", "\"size\" must be within"},
      {"a hill far too high", R"({"terrain": {"size": 10, "cells": 4, "hills": [{"height": 1e300, "wavelength": [5, 5]}]}})",
       "hill 0: \"height\" must be within"},
      {"a hill phase far too big",
       R"({"terrain": {"size": 10, "cells": 4, "hills": [{"height": 1, "wavelength": [5, 5], "phase": [0, -1e300]}]}})",
       "hill 0: \"phase\" must be within"},
      {"a texture repeat too small for its coordinates", R"({"terrain": {"size": 10, "cells": 4, "uvTile": 1e-300}})",
       "\"uvTile\" must be at least 0.001"},
  };
  for (const BadFile& bf : cases) {
    SCOPED_TRACE(bf.why);
    Write("Bad", bf.text);
    Assets assets(root_, log_);
    try {
      assets.Mesh("Bad");
      ADD_FAILURE() << "accepted";
    } catch (const LoadError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("Bad.json"), std::string::npos) << what;
      EXPECT_NE(what.find(bf.message), std::string::npos) << what;
    }
  }
}

struct MissingCase {
  const char* why;
  const char* name;
};

TEST_F(TerrainFiles, NamesThatNameNoMesh) {
  Write("Far", R"({"terrain": {"size": 10, "cells": 4}, "patches": {"Away": {"min": [50, 50], "max": [60, 60]}}})");
  Write("Tiny", R"({"terrain": {"size": 1e-300, "cells": 4}, "patches": {"Away": {"min": [9e5, 9e5], "max": [1e6, 1e6]}}})");
  const MissingCase cases[] = {
      {"no such file", "Nothing"},
      {"no such patch", "Ground:Nothing"},
      {"a patch beside its ground", "Far:Away"},
      {"a patch a million times its ground's size away", "Tiny:Away"},
      {"a path out of the folder", "../meshes/Ground"},
      {"no name", ""},
  };
  Assets assets(root_, log_);
  for (const MissingCase& mc : cases) EXPECT_THROW(assets.Mesh(mc.name), LoadError) << mc.why;
}

}  // namespace
}  // namespace muatan

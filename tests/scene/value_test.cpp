// The engine's values: what a file writes comes back unchanged, and a field reads the same value
// whether it comes from a file's shape or as a typed value from code.

#include "scene/value.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "scene/registry.h"
#include "scene/value_json.h"

namespace muatan {
namespace {

using nlohmann::json;

TEST(ValueTest, WhatAFileWritesComesBackAsWritten) {
  const char* texts[] = {"null", "true", "0", "-3", "2147483648", "18446744073709551615", "1.5", "1e+300",
                         "\"7\"", "[]", "[1,[2.5,\"a\"],null]", "{\"a\":[1,2],\"b\":{}}"};
  for (const char* text : texts) {
    const json j = json::parse(text);
    EXPECT_EQ(ValueToJson(ValueFromJson(j)).dump(), j.dump()) << text;
  }
}

// No reference is resolved in these cases.
struct NoRefs : RefResolver {
  SceneNode& NodeAt(std::string_view path) override { throw LoadError("no node " + std::string(path)); }
  MaterialRef Material(std::string_view) override { return nullptr; }
  PrefabRef Prefab(std::string_view) override { return {}; }
  MeshRef MeshAsset(std::string_view) override { return nullptr; }
};

template <class M>
M Read(const Value& v) {
  NoRefs refs;
  M m{};
  FieldTraits<M>::Set(m, v, refs);
  return m;
}

TEST(ValueTest, TypedValuesAndFileShapesReadAlike) {
  EXPECT_EQ(Read<Vec3>(Vec3{1, 2, 3}), (Vec3{1, 2, 3}));
  EXPECT_EQ(Read<Vec3>(ValueFromJson(json{1, 2, 3})), (Vec3{1, 2, 3}));
  EXPECT_EQ(Read<Vec2>(Vec2{4, 5}), (Vec2{4, 5}));
  EXPECT_EQ(Read<Colour>(Colour{1, 0, 0, 0.5f}), (Colour{1, 0, 0, 0.5f}));
  EXPECT_EQ(Read<Colour>(Value("FF000080")), Read<Colour>(ValueFromJson(json{1, 0, 0, 128 / 255.0})));
  const Quat q = Quat::Euler(Vec3{0, 90, 0});
  const Quat fromFile = Read<Quat>(ValueFromJson(json{0, 90, 0}));
  const Quat typed = Read<Quat>(q);
  EXPECT_FLOAT_EQ(fromFile.y, typed.y);
  EXPECT_FLOAT_EQ(fromFile.w, typed.w);
  EXPECT_EQ(Read<std::vector<int>>(Value::List({1, 2})), (std::vector<int>{1, 2}));
  // What a field writes reads back into the same field.
  EXPECT_EQ(Read<Colour>(FieldTraits<Colour>::ToValue(Colour{0, 1, 0, 1})), (Colour{0, 1, 0, 1}));
  EXPECT_EQ(Read<std::vector<Vec3>>(FieldTraits<std::vector<Vec3>>::ToValue({{1, 2, 3}})), (std::vector<Vec3>{{1, 2, 3}}));
}

TEST(ValueTest, AValueOfTheWrongShapeIsRefusedNamingWhatWasExpected) {
  struct Case {
    const char* file;
    std::function<void(const Value&)> read;
    const char* message;
  } cases[] = {
      {"[1, 2]", [](const Value& v) { Read<Vec3>(v); }, "expected [x, y, z]"},
      {"[1, \"a\"]", [](const Value& v) { Read<std::vector<int>>(v); }, "entry 1: expected an integer, found \"a\""},
      {"2.5", [](const Value& v) { Read<int>(v); }, "expected an integer, found 2.5"},
      {"1", [](const Value& v) { Read<bool>(v); }, "expected true or false"},
      {"{\"x\": 1}", [](const Value& v) { Read<std::string>(v); }, "expected a string"},
      {"\"pink\"", [](const Value& v) { Read<Colour>(v); }, "expected a colour \"RRGGBB\", \"RRGGBBAA\" or [r, g, b, a]"},
      {"3", [](const Value& v) { Read<std::vector<float>>(v); }, "expected a list"},
  };
  for (const Case& c : cases) {
    try {
      c.read(ValueFromJson(json::parse(c.file)));
      ADD_FAILURE() << c.file << " was taken";
    } catch (const LoadError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.file;
    }
  }
}

}  // namespace
}  // namespace muatan

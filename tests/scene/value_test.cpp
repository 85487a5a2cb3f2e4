// The engine's values: what a file writes comes back unchanged, and a field reads the same value
// whether it comes from a file's shape or as a typed value from code.

#include "scene/value.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "scene/data_file.h"
#include "scene/registry.h"

namespace muatan {
namespace {

using nlohmann::json;

// The text as a file's value; the case fails when it does not read.
Value FromFile(const std::string& text) {
  Result<Value> v = ParseValueText(text);
  EXPECT_TRUE(v.Ok()) << text << ": " << v.Error();
  return v ? *v : Value();
}

TEST(ValueTest, WhatAFileWritesComesBackAsWritten) {
  const char* texts[] = {"null", "true", "0", "-3", "2147483648", "18446744073709551615", "1.5", "1e+300",
                         "\"7\"", "[]", "[1,[2.5,\"a\"],null]", "{\"a\":[1,2],\"b\":{}}"};
  for (const char* text : texts) EXPECT_EQ(WriteDataText(FromFile(text)), json::parse(text).dump()) << text;
}

TEST(ValueTest, ARecordKeepsItsMembersByNameWhateverTheOrderTheyCameIn) {
  // As a file's object has always been read: sorted by name, a name written twice keeps its last value.
  const Value read = FromFile(R"({"b": 1, "a": {"z": true, "y": null}, "b": 3})");
  const Value built = Value::Record({{"b", 1}, {"a", Value::Record({{"z", true}, {"y", nullptr}})}, {"b", 3}});
  EXPECT_EQ(read, built);
  EXPECT_EQ(WriteDataText(read), R"({"a":{"y":null,"z":true},"b":3})");
  ASSERT_NE(read.Find("b"), nullptr);
  EXPECT_EQ(*read.Find("b"), Value(3));
  EXPECT_EQ(read.Find("c"), nullptr);
  EXPECT_EQ(Value(3).Find("b"), nullptr) << "only a record has members";

  Value set = Value::Record();
  for (const char* name : {"m", "c", "x", "c"}) set.Set(name, name);
  EXPECT_EQ(WriteDataText(set), R"({"c":"c","m":"m","x":"x"})");
}

// A list of lists `depth` deep, moved into place.
Value Deep(int depth) {
  Value v = 1;
  for (int i = 0; i < depth; ++i) {
    Value::Entries wrap;
    wrap.push_back(std::move(v));
    v = Value::List(std::move(wrap));
  }
  return v;
}

TEST(ValueTest, AValueNestedDeepInCodeGoesWithoutExhaustingTheStack) {
  { Value gone = Deep(500000); }
  Value over = Deep(500000);
  over = Value(2);
  EXPECT_EQ(over, Value(2));
  Value record = Value::Record();
  record.Set("deep", Deep(500000));
  record = Deep(3);
  EXPECT_EQ(WriteDataText(record), "[[[1]]]");
}

TEST(ValueTest, TextThatIsNoValueIsRefusedInTheParsersWords) {
  const std::string deep = std::string(kMaxDataDepth + 1, '[') + std::string(kMaxDataDepth + 1, ']');
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {"{ not json", "syntax error while parsing object key"},
      {"[1] 2", "expected end of input"},
      {"1e400", "number overflow parsing '1e400'"},
      {deep, "lists and objects nest deeper than 64 levels"},
  };
  for (const Case& c : cases) {
    const Result<Value> v = ParseValueText(c.text);
    ASSERT_FALSE(v.Ok()) << c.text.substr(0, 20);
    EXPECT_NE(v.Error().find(c.message), std::string::npos) << v.Error();
  }
  EXPECT_TRUE(ParseValueText(std::string(kMaxDataDepth, '[') + std::string(kMaxDataDepth, ']')).Ok());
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
  EXPECT_EQ(Read<Vec3>(FromFile("[1, 2, 3]")), (Vec3{1, 2, 3}));
  EXPECT_EQ(Read<Vec2>(Vec2{4, 5}), (Vec2{4, 5}));
  EXPECT_EQ(Read<Colour>(Colour{1, 0, 0, 0.5f}), (Colour{1, 0, 0, 0.5f}));
  EXPECT_EQ(Read<Colour>(Value("FF000080")), Read<Colour>(FromFile("[1, 0, 0, 0.5019607843137255]")));
  const Quat q = Quat::Euler(Vec3{0, 90, 0});
  const Quat fromFile = Read<Quat>(FromFile("[0, 90, 0]"));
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
      c.read(FromFile(c.file));
      ADD_FAILURE() << c.file << " was taken";
    } catch (const LoadError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.file;
    }
  }
}

}  // namespace
}  // namespace muatan

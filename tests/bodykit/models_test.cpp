// The five models' shops and loaders, one class each registered under every model's name: each
// name reads and writes its own model's keys, and only the model with a stock skirt has one.

#include <gtest/gtest.h>

#include <string>

#include "bodykit/register.h"
#include "scene/class_registry.h"

namespace muatan {
namespace {

std::string StateOf(const ClassInfo& cls, const SceneScript& script, std::string_view field) {
  const FieldInfo* f = cls.FindField(field);
  return f ? f->get(script).s : "(no field " + std::string(field) + ")";
}

TEST(BodykitModels, EachClassNameCarriesItsModel) {
  struct Case {
    const char* name;
    const char* word;  // the model word of its keys
    bool stockSkirt;
  } const cases[] = {
      {"APF_BodykitManager", "APF", true},       {"LoaderBodykit_APF", "APF", true},
      {"Graga_BodykitManager", "Graga", false},  {"LoaderBodykit_Graga", "Graga", false},
      {"NewMax_BodykitManager", "NewMax", false}, {"LoaderBodykit_NewMax", "NewMax", false},
      {"T300_BodykitManager", "T300", false},    {"LoaderBodykit_T300", "T300", false},
      {"Y120_BodykitManager", "Y120", false},    {"LoaderBodykit_Y120", "Y120", false},
  };
  ClassRegistry registry;
  RegisterBodykitScripts(registry);
  ScriptArena arena;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ClassInfo* cls = registry.Find(c.name);
    ASSERT_NE(cls, nullptr);
    ScriptPtr script = cls->create(arena);
    EXPECT_EQ(StateOf(*cls, *script, "name_haskey_terbeli"), std::string("Terbeli") + c.word);
    EXPECT_EQ(StateOf(*cls, *script, "name_haskey_terpakai"), std::string("Terpakai") + c.word);
    EXPECT_EQ(StateOf(*cls, *script, "name_haskey_index"), std::string("Index") + c.word);
    const FieldInfo* skirt = cls->FindField("type_bodykit_Skirt_Ori");
    EXPECT_EQ(skirt != nullptr, c.stockSkirt);
    if (skirt) {
      EXPECT_TRUE(skirt->sceneSets);
    }
  }
}

}  // namespace
}  // namespace muatan

// Material definitions (materials.json): a file of the wrong shape is logged in one line naming
// the file and what is wrong, and the materials it defined before the fault stay known.

#include <gtest/gtest.h>

#include "base/log.h"
#include "scene/assets.h"
#include "scene/registry.h"
#include "support/test_assets.h"

namespace muatan {
namespace {

TEST(MaterialFiles, AFileOfTheWrongShapeIsLoggedAndWhatCameBeforeTheFaultStays) {
  struct Case {
    const char* file;
    const char* logged;  // how the line ends; nullptr: nothing is logged
    std::vector<const char*> known;
  } cases[] = {
      {R"({"materials": [{"name": "A", "colour": "FF0000"}, {"name": "B", "floats": {"_Glossiness": 0.5}}]})",
       nullptr, {"A", "B"}},
      {R"({"materials": {"x": {"name": "A"}}})", nullptr, {"A"}},
      {R"({"materials": null})", nullptr, {}},
      {R"({"materials": [{"name": "A", "colours": []}]})", nullptr, {"A"}},
      {R"({"materials": [{"name": "A"}, {"colour": "FF0000"}]})", "[json.exception.out_of_range.403] key 'name' not found",
       {"A"}},
      {"{}", "[json.exception.out_of_range.403] key 'materials' not found", {}},
      {"[]", "[json.exception.type_error.304] cannot use at() with array", {}},
      {R"({"materials": 3})", "[json.exception.type_error.304] cannot use at() with number", {}},
      {R"({"materials": [{"name": 5}]})", "[json.exception.type_error.302] type must be string, but is number", {}},
      {R"({"materials": [{"name": "A", "shader": true}]})",
       "[json.exception.type_error.302] type must be string, but is boolean", {}},
      {R"({"materials": [{"name": "A", "colours": [1]}]})",
       "[json.exception.invalid_iterator.207] cannot use key() for non-object iterators", {}},
      {R"({"materials": [{"name": "A", "colour": "pink"}]})",
       R"(expected a colour "RRGGBB", "RRGGBBAA" or [r, g, b, a])", {}},
      {R"({"materials": [{"name": "A", "floats": {"_Glossiness": "x"}}]})", "expected a number", {}},
      {R"({"materials": [1e400]})", "/materials.json: materials[0]: the number 1e400 is out of range", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    testing::TestAssets files;
    files.Write("materials.json", c.file);
    Log log;
    Assets assets(files.Root(), log);
    for (const char* name : c.known) EXPECT_NO_THROW(assets.Material(name)) << name;
    EXPECT_THROW(assets.Material("Unknown"), LoadError);
    const std::string prefix = "materials.json: malformed material definitions: ";
    if (!c.logged) {
      EXPECT_FALSE(log.Contains(prefix));
      continue;
    }
    ASSERT_FALSE(log.Lines().empty());
    const std::string& line = log.Lines().back().text;
    EXPECT_NE(line.find(prefix), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with(c.logged)) << line;
  }
}

}  // namespace
}  // namespace muatan

// The console's sound and file expectations on the engine's audio players.

#include <gtest/gtest.h>

#include <sstream>

#include "console/console.h"
#include "engine/audio_world.h"
#include "support/temp_folder.h"

namespace muatan {
namespace {

using testing::AudioTest;

TEST_F(AudioTest, TheConsoleCountsPlaysByClipOrClipFieldAndSeesDataFiles) {
  testing::TempFolder dataRoot;
  world.Start(dataRoot.Root());
  ASSERT_TRUE(world.engine->LoadSceneNow("S"));
  ASSERT_TRUE(world.engine->DataFiles().Write("SkinImg/TrukAPF.png", std::string("x")));
  std::ostringstream out;
  Console console(*world.engine, out);
  struct Case {
    const char* line;
    ConsoleResult::Kind kind;
    const char* why;
  } cases[] = {
      {"expect played beep 1", ConsoleResult::Kind::Ok, "the rain loop"},
      {"call /Truck Horn.Honk", ConsoleResult::Kind::Ok, ""},
      {"call /Truck Horn.Honk", ConsoleResult::Kind::Ok, ""},
      {"expect played beep 3", ConsoleResult::Kind::Ok, "in all, whichever player"},
      {"expect played @Horn.klakson 3", ConsoleResult::Kind::Ok, "through the clip field"},
      {"expect played beep 2", ConsoleResult::Kind::Failed, "a wrong count"},
      {"expect played broken 0", ConsoleResult::Kind::Ok, "never started"},
      {"expect played @Horn.volume 0", ConsoleResult::Kind::Failed, "not a clip field"},
      {"expect played beep many", ConsoleResult::Kind::Error, "not a number"},
      {"expect file SkinImg/TrukAPF.png exists", ConsoleResult::Kind::Ok, ""},
      {"expect file SkinImg/TrukGraga.png absent", ConsoleResult::Kind::Ok, ""},
      {"expect file SkinImg/TrukGraga.png exists", ConsoleResult::Kind::Failed, ""},
      {"expect file ../etc/passwd absent", ConsoleResult::Kind::Error, "an escape is refused, never answered"},
      {"expect file /etc/passwd exists", ConsoleResult::Kind::Error, "absolute"},
      {"expect file SkinImg maybe", ConsoleResult::Kind::Error, "usage"},
      {"expect pitch /Rain 1", ConsoleResult::Kind::Ok, "as recorded"},
      {"set prop /Rain AudioSource.pitch 1.5", ConsoleResult::Kind::Ok, ""},
      {"expect pitch /Rain 1", ConsoleResult::Kind::Ok, "the voice takes it at the end of the frame"},
      {"frames 1", ConsoleResult::Kind::Ok, ""},
      {"expect pitch /Rain 1.5", ConsoleResult::Kind::Ok, "the playing loop follows its player"},
      {"expect pitch /Rain 1.45", ConsoleResult::Kind::Failed, "outside the tolerance"},
      {"expect pitch /Rain 1.4 0.2", ConsoleResult::Kind::Ok, "within a tolerance given"},
      {"expect pitch /Rain > 1.4", ConsoleResult::Kind::Ok, ""},
      {"expect pitch /Rain >= 1.5", ConsoleResult::Kind::Ok, ""},
      {"expect pitch /Rain > 1.5", ConsoleResult::Kind::Failed, ""},
      {"expect pitch /Rain != 1.5", ConsoleResult::Kind::Failed, ""},
      {"expect pitch /Truck 1", ConsoleResult::Kind::Failed, "its own clip is broken: only one-shots played on it"},
      {"expect pitch /Nowhere 1", ConsoleResult::Kind::Failed, "no such node"},
      {"expect pitch /Rain fast", ConsoleResult::Kind::Error, "not a number"},
      {"expect pitch /Rain 1 0.1 0.2", ConsoleResult::Kind::Error, "usage"},
  };
  for (const Case& c : cases) {
    ConsoleResult r = console.Execute(c.line);
    EXPECT_EQ(r.kind, c.kind) << c.line << " (" << c.why << "): " << r.message;
  }
  ASSERT_EQ(console.Execute("print plays").kind, ConsoleResult::Kind::Ok);
  EXPECT_NE(out.str().find("frame 0 beep volume 0.6 pitch 1 loop\n"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace muatan

// A session written down as a console script: the lines each input becomes, a recorded drive
// played again to the same state, and recordings that are cut off or broken.

#include "console/recorder.h"
#include "app/console_world.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_world.h"

namespace muatan {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class RecorderTest : public testing::ConsoleWorld {
 protected:
  // The hour pinned, as a console run pins it: the recorder never reads the system's clock.
  RecorderTest() : ConsoleWorld("MenuAwal") { game.GetEngine().Clock().SetHour(Console::kPinnedHour); }

  // The lines a recording writes after its opening ones (which end with the scenes loaded again).
  std::vector<std::string> Recorded(const std::function<void(SessionRecorder&)>& act) {
    std::ostringstream file;
    SessionRecorder recorder(console, file);
    recorder.Begin(7, "a test");
    const size_t opening = Lines(file.str()).size();
    act(recorder);
    recorder.FocusLost();  // a last line, after which the frames counted so far are written
    std::vector<std::string> lines = Lines(file.str());
    lines.erase(lines.begin(), lines.begin() + static_cast<long>(opening));
    lines.pop_back();  // that last line
    return lines;
  }
  // Runs one line as a window's script does while a recording runs.
  void ScriptLine(SessionRecorder& r, const std::string& line, bool screenOnly = false) {
    r.BeforeScriptLine();
    r.AfterScriptLine(line, console.Execute(line), screenOnly);
  }
  SceneNode& Node(const char* path) {
    std::string error;
    SceneNode* node = console.ResolvePath(path, error);
    if (!node) throw std::runtime_error(error);
    return *node;
  }
};

TEST_F(RecorderTest, EachInputBecomesTheCommandThatDoesTheSame) {
  Input& input = game.GetEngine().GetInput();
  struct Case {
    const char* what;
    std::function<void(SessionRecorder&)> act;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a key down and up", [&](SessionRecorder&) { input.PressKey("Up"), input.ReleaseKey("Up"); }, {"key down Up", "key up Up"}},
      {"a tap is one line", [&](SessionRecorder&) { input.TapKey("Space"); }, {"key tap Space"}},
      {"an axis only when it changes", [&](SessionRecorder&) {
         input.SetAxis("Horizontal", 0), input.SetAxis("Vertical", 1), input.SetAxis("Vertical", 1);
       }, {"axis Vertical 1"}},
      {"an axis value read back to the same float", [&](SessionRecorder&) { input.SetAxis("Horizontal", 0.1f); },
       {"axis Horizontal 0.1"}},
      {"the screen source follows the controls, not the player", [&](SessionRecorder&) {
         input.SetAxis("Horizontal", 1, InputSource::Screen), input.PressKey("K", InputSource::Screen);
       }, {}},
      {"a button by its scene's path", [&](SessionRecorder& r) { r.Press(Node("/Canvas/PanelMenuAwal/TombolShop")); },
       {"press MenuAwal:/Canvas/PanelMenuAwal/TombolShop"}},
      {"on-screen controls", [&](SessionRecorder& r) {
         SceneNode& n = Node("/Canvas/Title");
         r.Hold(n), r.Turn(n, -42.5f), r.Release(n), r.DragStage(12.25f), r.DragStage(0);
       }, {"hold MenuAwal:/Canvas/Title", "turn MenuAwal:/Canvas/Title -42.5", "release MenuAwal:/Canvas/Title",
           "drag-stage 12.25"}},
      {"the window's own events", [&](SessionRecorder& r) { r.FocusLost(), r.AdClosed(), r.AdWaited(); },
       {"focus lost", "ad close", "ad wait"}},
      {"a gallery pick answered before the press that asked it", [&](SessionRecorder& r) {
         r.BeforeFrame(), r.AfterFrame(std::nullopt);
         r.PickAsked(), r.Press(Node("/Canvas/Title"));
         r.BeforeFrame(), r.AfterFrame(0.02f);
         r.PickAnswered(std::filesystem::path("/pictures/truk.png"));
         r.PickAsked(), r.PickAnswered(std::nullopt);
       }, {"frames 1", "# the picture /pictures/truk.png (replay with the same --gallery)", "gallery pick truk.png",
           "press MenuAwal:/Canvas/Title", "frame " + SessionRecorder::Number(0.02f), "gallery cancel"}},
      {"the colour picker's colour when it changed", [&](SessionRecorder& r) {
         r.PickerColour({0.1f, 0.5f, 1, 1}), r.PickerColour({0.1f, 0.5f, 1, 1}), r.PickerColour({0, 0, 0, 0.5f});
       }, {"colour 0.1 0.5 1 1", "colour 0 0 0 0.5"}},
      {"fixed frames counted on one line, a window's frame with its time", [&](SessionRecorder& r) {
         for (int i = 0; i < 3; ++i) r.BeforeFrame(), r.AfterFrame(std::nullopt);
         r.BeforeFrame(), r.AfterFrame(0.02f);
         r.BeforeFrame(), r.AfterFrame(0.5f);
       }, {"frames 3", "frame " + SessionRecorder::Number(0.02f), "frame " + SessionRecorder::Number(0.1f)}},
      {"a long run of frames in lines of sixty", [&](SessionRecorder& r) {
         for (int i = 0; i < 61; ++i) r.BeforeFrame(), r.AfterFrame(std::nullopt);
         input.PressKey("W");
       }, {"frames 60", "frames 1", "key down W"}},
      {"what the game does inside a frame is its own", [&](SessionRecorder& r) {
         r.BeforeFrame(), input.PressKey("Up"), r.AfterFrame(std::nullopt);
       }, {"frames 1"}},
      {"a script's line as it is, its input not again", [&](SessionRecorder& r) {
         ScriptLine(r, "  key down K  "), ScriptLine(r, "# a note"), ScriptLine(r, "");
       }, {"key down K", "# a note"}},
      {"a line that failed, one only a screen has, a played recording's marks", [&](SessionRecorder& r) {
         ScriptLine(r, "expect active-scene MainScene");
         ScriptLine(r, "print scenes", true);  // as a window's script tells of its screenshot
         ScriptLine(r, "quit");
         ScriptLine(r, "recording start");
       }, {"# did not hold in the window (the active scene is \"MenuAwal\"): expect active-scene MainScene",
           "# in the window: print scenes", "# in the window: quit", "# played: recording start"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Recorded(c.act), c.lines) << c.what;
    for (const char* key : {"Up", "K", "W", "Space"}) input.ReleaseKey(key);
    input.EndFrame();
  }
}

TEST_F(RecorderTest, WordsAndNumbersReadBackAsWritten) {
  struct Case {
    std::string text, written;
  } words[] = {{"plain", "plain"}, {"Map Kota", "\"Map Kota\""}, {"", "\"\""}, {"say \"hi\"", "\"say \\\"hi\\\"\""}, {"a\\b", "\"a\\\\b\""}};
  for (const Case& c : words) {
    EXPECT_EQ(SessionRecorder::Word(c.text), c.written);
    const ConsoleArgs read = Console::Split("x " + c.written);
    ASSERT_EQ(read.size(), 2u) << c.written;
    EXPECT_EQ(read[1], c.text);
  }
  for (float v : {0.0f, 1.0f / 60.0f, -0.1f, 123.456f, 3.4e38f, 1e-30f}) {
    double back = 0;
    ASSERT_TRUE(Console::ParseFloat(SessionRecorder::Number(v), back));
    EXPECT_EQ(static_cast<float>(back), v) << SessionRecorder::Number(v);
  }
}

TEST_F(RecorderTest, APickersColourPlaysBackExactly) {
  const Colour dragged{0.123456789f, 1.0f / 3, 0.999f, 1};
  std::ostringstream file;
  SessionRecorder recorder(console, file);
  recorder.Begin(1, "colour");
  recorder.PickerColour(dragged);
  std::string line;
  for (const std::string& l : Lines(file.str()))
    if (l.starts_with("colour ")) line = l;
  ASSERT_EQ(console.Execute(line).kind, ConsoleResult::Kind::Ok) << line;
  FieldView view;
  std::string error;
  ASSERT_TRUE(console.ReadField("ColourPickerWidget.color", view, error)) << error;
  EXPECT_EQ(view.colour, dragged) << line;
  EXPECT_EQ(console.Execute("colour 0.5 0.5 2 1").kind, ConsoleResult::Kind::Error) << "beyond 1";
}

TEST_F(RecorderTest, TheOpeningTakesTheStoreTheScenesTheSeedAndTheHeldKeys) {
  game.GetEngine().Prefs().SetInt("Uang", 1234);
  game.GetEngine().Prefs().SetString("PilihMisi", "kayu");
  game.GetEngine().GetInput().PressKey("Up");
  std::ostringstream file;
  SessionRecorder recorder(console, file);
  recorder.Begin(99, "opening");
  const std::vector<std::string> lines = Lines(file.str());
  const std::vector<std::string> want{"recording start", "seed 99", "clock hour 12", "pref set-string PilihMisi kayu",
                                      "pref set-int PilihMobil 0", "pref set-int Uang 1234", "timing 0 0 0 1 0",
                                      "load MenuAwal now", "key down Up"};
  std::vector<std::string> commands;
  for (const std::string& l : lines)
    if (!l.starts_with("#")) commands.push_back(l);
  EXPECT_EQ(commands, want);
  const int first = game.GetEngine().Random().Range(0, 1 << 30);
  game.GetEngine().Random().Seed(99);
  EXPECT_EQ(first, game.GetEngine().Random().Range(0, 1 << 30)) << "the game takes the seed it writes";
}

// A drive recorded as F9 records it, begun in the middle of a session with a window's uneven
// frames (the clocks, the physics step's carry and the scenes as they stand), played again by a
// fresh game from the file.
TEST(RecordedDrive, PlaysAgainToTheSameTruckAndMoney) {
  std::string recording;
  {
    Game game(testing::QuietGame());
    std::ostringstream out, file;
    Console console(game.GetEngine(), out, game.ConsoleCommands());
    game.GetEngine().Clock().SetHour(Console::kPinnedHour);
    ASSERT_TRUE(game.GetEngine().LoadSceneNow("MenuAwal"));
    Engine& e = game.GetEngine();
    for (const char* line : {"pref set-string PilihMisi kayu", "load MainScene", "load-additive Map1", "frames 20"})
      ASSERT_EQ(console.Execute(line).kind, ConsoleResult::Kind::Ok) << line;
    for (float took : {0.011f, 0.023f, 0.0071f}) e.RunFrame(took);
    SessionRecorder recorder(console, file);
    recorder.Begin(2027, "a drive");
    const std::string money = "pref set-int Uang 5000";
    recorder.BeforeScriptLine();
    recorder.AfterScriptLine(money, console.Execute(money), false);
    auto frames = [&](int n, float seconds) {
      for (int i = 0; i < n; ++i) {
        const float took = i % 2 ? seconds : seconds * 1.7f;
        recorder.BeforeFrame();
        e.RunFrame(took);
        recorder.AfterFrame(took);
      }
    };
    for (int i = 0; i < 30; ++i) recorder.BeforeFrame(), e.RunFrame(), recorder.AfterFrame(std::nullopt);
    e.GetInput().PressKey("Up");
    e.GetInput().SetAxis("Vertical", 1);
    frames(90, 0.013f);
    e.GetInput().SetAxis("Horizontal", 0.6f);
    frames(40, 0.021f);
    e.GetInput().ReleaseKey("Up");
    e.GetInput().SetAxis("Vertical", 0);
    frames(20, 0.016f);
    recorder.End();
    recording = file.str();
    std::string error;
    SceneNode* truck = console.ResolvePath("tag:Player", error);
    ASSERT_NE(truck, nullptr) << error;
    ASSERT_GT(truck->Position().Length(), 0.0f);
  }
  ASSERT_NE(recording.find("expect position tag:Player"), std::string::npos) << recording;
  ASSERT_NE(recording.find("expect pref Uang 5000"), std::string::npos) << recording;
  auto replay = [&](const std::string& text, std::string& err) {
    Game game(testing::QuietGame());
    std::ostringstream out, errors;
    Console console(game.GetEngine(), out, game.ConsoleCommands());
    game.GetEngine().Clock().SetHour(Console::kPinnedHour);
    if (!game.GetEngine().LoadSceneNow("MenuAwal")) return -1;
    std::istringstream in(text);
    const int code = console.RunScript(in, errors);
    err = errors.str();
    return code;
  };
  std::string err;
  EXPECT_EQ(replay(recording, err), 0) << err;
  // Played at the fixed step instead, the same inputs end elsewhere: the frames' times matter.
  std::string fixed;
  for (const std::string& line : Lines(recording)) fixed += (line.starts_with("frame ") ? "frames 1" : line) + "\n";
  EXPECT_EQ(replay(fixed, err), 1);
  EXPECT_NE(err.find("expect position tag:Player"), std::string::npos) << err;
  // So do the engine's clocks as the recording found them (the physics step's carry among them).
  std::string unclocked;
  for (const std::string& line : Lines(recording))
    if (!line.starts_with("timing ")) unclocked += line + "\n";
  ASSERT_NE(unclocked.size(), recording.size());
  EXPECT_EQ(replay(unclocked, err), 1);
  EXPECT_NE(err.find("expect position tag:Player"), std::string::npos) << err;
}

TEST_F(RecorderTest, ACutOffOrBrokenRecordingSaysWhatIsWrong) {
  struct Case {
    const char* script;
    int code;
    const char* reported;
  } cases[] = {
      {"recording start\nframes 1\nframe 0.02\nrecording end\n", 0, ""},
      {"recording start\nframes 2\nframe 0.02\n", 2, "line 3: error: the recording stops after line 3 without its end mark"},
      {"recording start\nfra", 2, "unknown command \"fra\""},
      {"recording start\nframe abc\nrecording end\n", 2, "usage: frame SECONDS"},
      {"recording start\nframe 5\nrecording end\n", 2, "usage: frame SECONDS"},
      {"recording start\nrecording start\n", 2, "a recording is already open"},
      {"recording end\n", 2, "recording end without recording start"},
      {"recording stop\n", 2, "usage: recording start|end"},
      {"recording start\ntiming 1.5 1.5 90\n", 2, "usage: timing GAME REAL FRAMES SCALE CARRIED"},
      {"recording start\ntiming 1.5 1.5 90 1 0.5\n", 2, "usage: timing"},
      {"recording start\nload Nowhere now\n", 2, "the scene \"Nowhere\" could not be loaded"},
  };
  for (const auto& c : cases) {
    console.SetRecordingOpen(false);
    EXPECT_EQ(Run(c.script), c.code) << c.script;
    EXPECT_NE(err.str().find(c.reported), std::string::npos) << c.script << "\n" << err.str();
  }
}

}  // namespace
}  // namespace muatan

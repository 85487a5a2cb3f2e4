#pragma once
// The game console: plays the game from commands, one a line. Tests, QA and bug reports drive
// the game through it, so command names and their output are a stable interface.
//
// The core commands live here (console_core.cpp); every other command family lives in the folder
// of its subsystem and registers in ConsoleFamilies, as script classes register in ClassRegistry,
// so a new folder never edits this one. Each family adds its commands and its `expect` clauses
// through AddCommand and AddExpectation.

#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "scene/assets.h"
#include "scene/class_registry.h"
#include "scene/component_registry.h"

namespace muatan {

struct ConsoleResult {
  enum class Kind { Ok, Failed, Error, Quit };
  Kind kind = Kind::Ok;
  std::string message;  // what was found (Failed) or what is wrong (Error)

  static ConsoleResult Ok() { return {}; }
  static ConsoleResult Fail(std::string m) { return {Kind::Failed, std::move(m)}; }
  static ConsoleResult Error(std::string m) { return {Kind::Error, std::move(m)}; }
};

using ConsoleArgs = std::vector<std::string>;

class Console;

// The command families of the game, by name; each adds its commands to a console.
class ConsoleFamilies {
 public:
  using AddFn = std::function<void(Console&)>;
  // False (and nothing added) when a family of that name is already registered.
  bool Add(std::string name, AddFn add);
  void AddAllTo(Console& console) const;

 private:
  std::vector<std::pair<std::string, AddFn>> families_;
};

class Console {
 public:
  using Handler = std::function<ConsoleResult(Console&, const ConsoleArgs& args)>;

  // The core commands, then every registered family.
  Console(Engine& engine, std::ostream& out, const ConsoleFamilies& families = {});

  // Runs one line (comments and blank lines are Ok).
  ConsoleResult Execute(std::string_view line);
  // Runs a whole script; returns the process exit code: 0 all held, 1 an expectation failed,
  // 2 a usage or script error. Failures are reported on `err` with the line number.
  int RunScript(std::istream& in, std::ostream& err, bool interactive = false);

  // `name` is the first word; args are the words after it (quotes group words).
  void AddCommand(std::string name, std::string usage, Handler handler);
  // A clause of `expect` (and of `until`): `expect NAME args...`.
  void AddExpectation(std::string name, std::string usage, Handler handler);
  ConsoleResult Expect(const ConsoleArgs& clause);
  // A topic of `print` added by a command family: `print NAME args...` runs `handler` with the
  // words after NAME.
  void AddPrintTopic(std::string name, std::string usage, Handler handler);
  // Error when no family added a topic of that name.
  ConsoleResult PrintTopic(const ConsoleArgs& topicAndArgs);

  // Words of a line, with "double quotes" grouping words.
  static ConsoleArgs Split(std::string_view line);

  // PATH: "/Root/Child" (every loaded scene, then kept nodes), "Scene:/Root/..", "tag:NAME",
  // "@CLASS", "@CLASS.FIELD", "@CLASS.FIELD[I]". nullptr with `error` set when nothing matches.
  SceneNode* ResolvePath(std::string_view path, std::string& error);
  // The first live script of a class, in script order.
  SceneScript* FirstScript(std::string_view className, std::string& error);
  // "CLASS.FIELD" of the first live script of CLASS.
  bool ReadField(std::string_view classDotField, FieldView& view, std::string& error);

  // Parsing helpers for command handlers; false when the text is not a number.
  static bool ParseInt(std::string_view text, long long& out);
  static bool ParseFloat(std::string_view text, double& out);
  // A number a command takes, within [min, max]: false when the text is not a finite number or
  // lies outside, so 1e300 seconds or a coordinate beyond a float's range is refused with the
  // command's usage instead of wrapping, overflowing or turning into infinity.
  static bool ParseIntIn(std::string_view text, long long min, long long max, long long& out);
  static bool ParseFloatIn(std::string_view text, double min, double max, double& out);
  // Shared limits: frames a command may run at once (about 19 days at 60 a second), the extent
  // of a position in metres, and an input axis.
  static constexpr long long kMaxFrames = 100'000'000;
  static constexpr double kMaxCoordinate = 1e6;
  static constexpr double kMaxAxis = 1.0;
  // The stage's turn "hor" is in degrees a second (the keys turn it at 90).
  static constexpr double kMaxStageTurn = 360.0;
  // The local hour a console run sees until its script says `clock hour H`: noon, clear of the
  // rewards' 01:00 and 15:00 boundaries, so a script plays the same at any time of day.
  static constexpr int kPinnedHour = 12;
  // The system locale a console run reads, so that a first start is in the default language
  // whatever the machine's.
  static constexpr const char* kPinnedLocale = "C";
  static bool Near(double a, double b) { return std::abs(a - b) <= 1e-4; }
  static bool ParseBool(std::string_view text, bool& out);

  // Runs frames at the fixed step; the game's quit stops frames, not the script. `frames`,
  // `seconds` and `until` run theirs through it.
  void RunFrames(long long count);
  // Runs one frame that took `seconds` of real time (a recorded window's frame), waiting first for
  // the work other threads promised, as a frame at the fixed step does.
  void RunMeasuredFrame(float seconds);
  // Whether a recording's start mark was played and its end mark not yet.
  bool RecordingOpen() const { return recordingOpen_; }
  void SetRecordingOpen(bool open) { recordingOpen_ = open; }
  // What the end of a script says: an error when it ends inside a recording (line `lines` was its
  // last), else Ok.
  ConsoleResult AtEndOfScript(int lines) const;

  // Called before each frame RunFrames runs: a front end that draws nothing between frames (off
  // screen) lets its widgets take the input there.
  void SetBeforeFrame(std::function<void()> hook) { beforeFrame_ = std::move(hook); }

  Engine& GetEngine() { return engine_; }
  std::ostream& Out() { return out_; }
  std::string Help() const;

 private:
  struct Entry {
    std::string usage;
    Handler handler;
  };
  Engine& engine_;
  std::ostream& out_;
  std::function<void()> beforeFrame_;
  bool recordingOpen_ = false;
  std::map<std::string, Entry> commands_;
  std::map<std::string, Entry> expectations_;
  std::map<std::string, Entry> printTopics_;
};

// The core commands: frames, scenes, input, nodes, the save store and the listings.
void AddCoreCommands(Console& console);
// Sound and the data directory: `expect played`, `expect file`, `print plays` (console_media.cpp).
void AddMediaCommands(Console& console);
// Component properties and script fields through the registries: set prop, expect prop, expect
// field, print node.
void AddPropCommands(Console& console);

}  // namespace muatan

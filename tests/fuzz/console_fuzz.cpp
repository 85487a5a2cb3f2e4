// Console script lines from outside (a QA script, a bug report): each line run on the game at its
// first scene, as `--script` runs them. A bad line must get an error result, never crash.
//
// A well-formed request for many frames is only slow, not wrong, so the target runs at most
// kFrameBudget frames per input and skips lines that ask for more; a count that cannot be run at
// all (out of range, not finite) still reaches the console, which must refuse it. For the same
// reason the local ad network answers within a millisecond, not after its usual pause.

#include <cmath>
#include <sstream>

#include "fuzz_world.h"
#include "platform/local_ad_network.h"

namespace {

using namespace muatan;

constexpr long long kFrameBudget = 600;
constexpr size_t kMaxLines = 64;
constexpr long long kUntilDefaultFrames = 1000;  // `until` without `within`

// The frames a line asks for, when it is a well-formed request; -1 otherwise.
long long FramesAsked(const ConsoleArgs& words, double stepSeconds) {
  if (words.empty()) return -1;
  long long n = 0;
  double s = 0;
  if (words[0] == "frames" && words.size() == 2 && Console::ParseInt(words[1], n)) return n;
  if (words[0] == "seconds" && words.size() == 2 && Console::ParseFloat(words[1], s)) {
    const double frames = s / stepSeconds;
    return frames >= 0 && frames < 1e15 ? static_cast<long long>(std::ceil(frames)) : -1;
  }
  if (words[0] == "until") {
    if (words.size() >= 3 && words[words.size() - 2] == "within")
      return Console::ParseInt(words.back(), n) ? n : -1;
    return kUntilDefaultFrames;
  }
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Game game(fuzz::QuietGame(MUATAN_ASSET_DIR));
  Engine& engine = game.GetEngine();
  if (auto* ads = engine.Service<LocalAdNetwork>()) ads->SetLoadDelay(std::chrono::milliseconds(1));
  if (!engine.LoadSceneNow("MenuAwal")) return 0;
  std::ostringstream out;
  Console console(engine, out, game.ConsoleCommands());

  std::istringstream in{std::string(fuzz::Text(data, size))};
  std::string line;
  long long framesLeft = kFrameBudget;
  for (size_t lines = 0; lines < kMaxLines && std::getline(in, line); ++lines) {
    const long long asked = FramesAsked(Console::Split(line), engine.Time().step);
    if (asked > framesLeft) continue;
    if (asked > 0) framesLeft -= asked;
    if (console.Execute(line).kind == ConsoleResult::Kind::Quit) break;
    out.str({});
  }
  return 0;
}

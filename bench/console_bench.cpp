// The console's `print prefs` against formatting one snapshot of the store by hand, at two store
// sizes: the ratio between them shows whether the listing stays linear in the number of keys.

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "app/game.h"

namespace muatan {
namespace {

GameOptions Quiet() {
  GameOptions o;
  o.echoLog = false;
  return o;
}

void Fill(PrefStore& prefs, int64_t keys) {
  for (int64_t i = 0; i < keys; ++i) {
    if (i % 2) prefs.SetInt("Key" + std::to_string(i), static_cast<int32_t>(i));
    else prefs.SetString("Key" + std::to_string(i), "text");
  }
}

void BM_PrintPrefs(benchmark::State& state) {
  Game game(Quiet());
  Fill(game.Prefs(), state.range(0));
  std::ostringstream out;
  Console console(game.GetEngine(), out, game.ConsoleCommands());
  for (auto _ : state) {
    out.str("");
    console.Execute("print prefs");
    benchmark::DoNotOptimize(out.str().size());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PrintPrefs)->Arg(1000)->Arg(16000)->Complexity();

// The reference: one snapshot, one line per entry.
void BM_SnapshotLines(benchmark::State& state) {
  Game game(Quiet());
  Fill(game.Prefs(), state.range(0));
  std::ostringstream out;
  for (auto _ : state) {
    out.str("");
    for (const auto& e : game.Prefs().Snapshot())
      out << e.key << "=" << (e.isInt ? std::to_string(e.intValue) : "\"" + e.stringValue + "\"") << "\n";
    benchmark::DoNotOptimize(out.str().size());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SnapshotLines)->Arg(1000)->Arg(16000)->Complexity();

}  // namespace
}  // namespace muatan

BENCHMARK_MAIN();

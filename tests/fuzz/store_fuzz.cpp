// A save store file from outside (a damaged disk, a copied or foreign file): opened, read,
// written and committed, then opened again. It must open as a store, or be moved aside for a
// fresh one, never crash. On this healthy disk a store that opened on its file must also take a
// commit, and what the commit wrote must be there when the file is opened again: anything less
// loses the player's progress. A store that cannot write its file must say so and play on
// memory (OnDisk() false).

#include <cstdio>
#include <cstdlib>

#include "fuzz_world.h"

namespace {

[[noreturn]] void Lost(const char* what, const muatan::Log& log) {
  std::fprintf(stderr, "%s\n", what);
  for (const muatan::LogLine& line : log.Lines()) std::fprintf(stderr, "  log: %s\n", line.text.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace muatan;
  static const fuzz::TempFolder folder;
  folder.Clear();
  folder.Write("prefs.sqlite", fuzz::Text(data, size));
  const std::filesystem::path file = folder.Root() / "prefs.sqlite";

  Log log;
  {
    std::unique_ptr<PrefStore> store = PrefStore::Open(file, log);
    for (const PrefStore::Entry& e : store->Snapshot()) store->HasKey(e.key);
    store->SetInt("fuzz.count", store->GetInt("fuzz.count") + 1);
    store->SetString("fuzz.text", store->GetString("fuzz.text") + "x");
    store->CommitFrame();
    if (!store->OnDisk()) return 0;  // cannot write the file: said so, plays on memory
    if (store->HasPendingChanges()) Lost("a store opened on its file but cannot commit to it", log);
  }
  std::unique_ptr<PrefStore> again = PrefStore::Open(file, log);
  if (!again->HasKey("fuzz.count") || !again->HasKey("fuzz.text"))
    Lost("a committed frame was lost when the store was opened again", log);
  return 0;
}

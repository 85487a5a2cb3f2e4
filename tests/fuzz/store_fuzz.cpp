// A save store file from outside (a damaged disk, a copied or foreign file): opened, read,
// written and committed, then opened again. It must open as a store or be moved aside for a
// fresh one, never crash; and what a commit wrote must be there when the file is opened again.

#include <cstdio>
#include <cstdlib>

#include "fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace muatan;
  static const fuzz::TempFolder folder;
  folder.Clear();
  folder.Write("prefs.sqlite", fuzz::Text(data, size));
  const std::filesystem::path file = folder.Root() / "prefs.sqlite";

  Log log;
  bool committed = false;
  {
    std::unique_ptr<PrefStore> store = PrefStore::Open(file, log);
    for (const PrefStore::Entry& e : store->Snapshot()) store->HasKey(e.key);
    store->SetInt("fuzz.count", store->GetInt("fuzz.count") + 1);
    store->SetString("fuzz.text", store->GetString("fuzz.text") + "x");
    store->CommitFrame();
    committed = !store->Path().empty() && !store->HasPendingChanges();
  }
  std::unique_ptr<PrefStore> again = PrefStore::Open(file, log);
  if (committed && (!again->HasKey("fuzz.count") || !again->HasKey("fuzz.text"))) {
    std::fprintf(stderr, "a committed frame was lost when the store was opened again\n");
    std::abort();
  }
  return 0;
}

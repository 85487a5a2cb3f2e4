// A language file from outside (assets/Language/<name>.txt): read into the text table as the
// text manager reads it, then looked up by every key it holds, in another letter case too. Any
// bytes must load or be warned about, never crash; the table keeps one text per key.

#include <cctype>
#include <cstdlib>
#include <string>

#include "base/log.h"
#include "fuzz_world.h"
#include "menus/text_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace muatan;
  Log log;
  TextTable table;
  table.Load("Fuzz", fuzz::Text(data, size), log);
  for (const auto& [key, text] : table.Entries()) {
    std::string upper = key;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (table.Get(upper) != text) std::abort();  // keys are matched in any letter case
  }
  return 0;
}

// A settings file from outside ($XDG_CONFIG_HOME/muatan/settings.conf, which a person may edit):
// any bytes read into options within their ranges, never a crash, and the file the game then
// writes reads back to the same options with nothing ignored.

#include <cstdlib>

#include "fuzz_world.h"
#include "media/options_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace muatan;
  const ReadOptions read = ParseOptions(fuzz::Text(data, size));
  const PlayerOptions& o = read.options;
  for (int v : {o.masterVolumePercent, o.engineVolumePercent, o.effectsVolumePercent})
    if (v < 0 || v > 100) std::abort();
  if (o.windowWidth < 1 || o.windowHeight < 1 || o.windowWidth > 16384 || o.windowHeight > 16384) std::abort();
  const ReadOptions again = ParseOptions(FormatOptions(o));
  if (!again.ignored.empty() || !(again.options == o)) std::abort();  // what the game writes, it reads
  return 0;
}

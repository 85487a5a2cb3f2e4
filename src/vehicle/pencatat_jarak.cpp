#include "vehicle/pencatat_jarak.h"

#include <algorithm>
#include <cmath>

#include "store/pref_store.h"
#include "store/keys.h"
#include "vehicle/kendaraan.h"

namespace muatan {

bool AdvanceMilestone(int& count, int target, long long metres) {
  if (metres <= 0 || count >= target) return false;
  // The sum is made in long long so it cannot overflow int before the cap: 1990 plus 25 with
  // target 2000 gives 2000 and returns true, and later calls return false.
  count = static_cast<int>(std::min<long long>(target, static_cast<long long>(count) + metres));
  return count == target;
}

void PencatatJarak::Register(ClassBuilder<PencatatJarak>& c) {
  c.State("jarak2000", &PencatatJarak::jarak2000).State("jarak4000", &PencatatJarak::jarak4000);
}

void PencatatJarak::OnStart() {
  jarak2000 = Prefs().GetInt(keys::kHadiahJarak2000);
  jarak4000 = Prefs().GetInt(keys::kHadiahJarak4000);
  const Kendaraan* k = Node().GetScript<Kendaraan>();
  seenM_ = countedM_ = k && k->Vehicle() ? k->Vehicle()->Readout().distanceM : 0;
}

void PencatatJarak::OnFrame() {
  const Kendaraan* k = Node().GetScript<Kendaraan>();
  if (!k || !k->Vehicle()) return;
  seenM_ = k->Vehicle()->Readout().distanceM;
  const long long whole = static_cast<long long>(std::floor(seenM_ - countedM_));
  if (whole <= 0) return;
  // Only the whole metres are taken off: 12.7 seen with 10 counted adds 2 and leaves 0.7 for later
  // frames.
  countedM_ += static_cast<double>(whole);
  const int before2000 = jarak2000, before4000 = jarak4000;
  const bool reached2000 = AdvanceMilestone(jarak2000, kTarget2000, whole);
  const bool reached4000 = AdvanceMilestone(jarak4000, kTarget4000, whole);
  if (jarak2000 != before2000) Prefs().SetInt(keys::kHadiahJarak2000, jarak2000);
  if (reached2000) Prefs().SetInt(keys::kSaveKlaimJarak2000, 1);
  if (jarak4000 != before4000) Prefs().SetInt(keys::kHadiahJarak4000, jarak4000);
  if (reached4000) Prefs().SetInt(keys::kSaveKlaimJarak4000, 1);
}

}  // namespace muatan

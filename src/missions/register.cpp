#include "missions/register.h"

#include "missions/driving_aids.h"
#include "missions/menu_jeda.h"
#include "missions/mission_points.h"
#include "missions/mission_select.h"
#include "missions/muatan_manager.h"

#include "console/console.h"

namespace muatan {

void AddMissionCommands(Console& console);


void RegisterMissionsScripts(ClassRegistry& registry) {
  registry.Add<PilihMisiManager>();
  registry.Add<LoadDataManager>();
  registry.Add<LoadDataManagerApel>();
  registry.Add<PointMisiKayu>();
  registry.Add<PointMisiKePabrik>();
  registry.Add<PointMisiKeBalokKayu>();
  registry.Add<PointMisiKayuBalok>();
  registry.Add<PointMisiApel>();
  registry.Add<PointMisiKePabrikApel>();
  registry.Add<CekMuatanKePabrik>();
  registry.Add<MuatanManager>();
  registry.Add<LockArahMobil>();
  registry.Add<MiniMapManager>();
  registry.Add<MenuJeda>();
}

void RegisterMissionsConsole(ConsoleFamilies& families) {
  families.Add("mission", AddMissionCommands);
}

}  // namespace muatan

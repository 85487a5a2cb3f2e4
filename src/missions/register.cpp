#include "missions/register.h"

#include <string>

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
  for (const MissionPointClass& point : kMissionPointClasses) registry.Add<MissionPoint>(std::string(point.name), point.kind);
  registry.Add<CekMuatanKePabrik>();
  registry.Add<MuatanManager>();
  registry.Add<LockArahMobil>();
  registry.Add<MiniMapManager>();
  registry.Add<MenuJeda>();
}

void RegisterMissionsConsole(ConsoleFamilies& families) {
  // Passes the function itself; nothing in AddMissionCommands runs at this line.
  families.Add("mission", AddMissionCommands);
}

}  // namespace muatan

#include "vehicle/register.h"

#include "console/console.h"
#include "vehicle/hud_arah.h"
#include "vehicle/kamera_ikut.h"
#include "vehicle/kendaraan.h"
#include "vehicle/pencatat_jarak.h"
#include "vehicle/suara_mesin.h"
#include "vehicle/truck_recovery.h"

namespace muatan {

void AddVehicleCommands(Console& console);
void AddRecoveryCommands(Console& console);

void RegisterVehicleScripts(ClassRegistry& registry) {
  registry.Add<Kendaraan>();
  registry.Add<PencatatJarak>();
  registry.Add<KameraIkut>();
  registry.Add<SuaraMesin>();
  registry.Add<HudArah>();
  registry.Add<RuasJalan>();
}

void RegisterVehicleConsole(ConsoleFamilies& families) {
  families.Add("vehicle", AddVehicleCommands);
  families.Add("recovery", AddRecoveryCommands);
}

}  // namespace muatan

#include "garage/register.h"

#include "console/console.h"
#include "garage/car_select.h"
#include "garage/ganti_warna.h"
#include "garage/info_garasi.h"
#include "garage/modifikasi_manager.h"
#include "garage/shop_manager.h"
#include "garage/skin_livery_manager.h"

namespace muatan {

// The definition must keep this signature and namespace, or linking fails.
void AddGarageCommands(Console& console);

void RegisterGarageScripts(ClassRegistry& registry) {
  registry.Add<CarSelect>();
  registry.Add<ShopManager>();
  registry.Add<GantiWarnaMobil>();
  registry.Add<InitializeGantiWarna>();
  registry.Add<SkinLiveryManager>();
  registry.Add<ModifikasiManager>();
  registry.Add<PutarMobil>();
  registry.Add<RotateTruckManager>();
  registry.Add<InfoGarasi>();
}

void RegisterGarageConsole(ConsoleFamilies& families) { families.Add("garage", AddGarageCommands); }

}  // namespace muatan

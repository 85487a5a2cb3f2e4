#include "app/game.h"

#include <sys/utsname.h>

#include <cstdlib>

#include "base/version.h"

#include "bodykit/register.h"
#include "core/register.h"
#include "garage/register.h"
#include "menus/register.h"
#include "missions/register.h"
#include "platform/colour_picker_widget.h"
#include "platform/platform_services.h"
#include "vehicle/register.h"
#include "wheels/register.h"
#include "world/register.h"

namespace muatan {

void RegisterAllScripts(ClassRegistry& registry) {
  RegisterPlatformScripts(registry);
  RegisterCoreScripts(registry);
  RegisterMissionsScripts(registry);
  RegisterVehicleScripts(registry);
  RegisterWorldScripts(registry);
  RegisterMenusScripts(registry);
  RegisterGarageScripts(registry);
  RegisterBodykitScripts(registry);
  RegisterWheelsScripts(registry);
}

void RegisterAllConsoleFamilies(ConsoleFamilies& families) {
  RegisterMissionsConsole(families);
  RegisterVehicleConsole(families);
  RegisterMenusConsole(families);
  RegisterWorldConsole(families);
  RegisterGarageConsole(families);
}

std::filesystem::path Game::DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "muatan";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "muatan";
  return std::filesystem::current_path() / "muatan-data";
}

std::string RunHeader(std::string_view commandLine) {
  std::string platform = "an unknown system";
  if (utsname u{}; ::uname(&u) == 0) platform = std::string(u.sysname) + " " + u.release + " " + u.machine;
  return "muatan " + std::string(kGameVersion) + " on " + platform + "; options: " +
         (commandLine.empty() ? std::string("none") : std::string(commandLine));
}

Game::Game(const GameOptions& options) {
  if (options.echoLog) log_.EchoToStderr(options.echoLevel);
  if (options.dataDir.empty()) {
    prefs_ = std::make_unique<PrefStore>(log_);
  } else {
    std::error_code ec;
    std::filesystem::create_directories(options.dataDir, ec);
    if (log_.OpenFile(options.dataDir / "muatan.log")) log_.Info(RunHeader(options.commandLine));
    prefs_ = PrefStore::Open(options.dataDir / "prefs.sqlite", log_, {.vfsName = options.storeVfs});
  }
  RegisterAllScripts(registry_);
  RegisterEngineComponents(components_);
  RegisterAllConsoleFamilies(consoleFamilies_);
  const EngineConfig config{.assetDir = options.assetDir, .dataDir = options.dataDir};
  engine_ = std::make_unique<Engine>(log_, *prefs_, registry_, components_, config);
  if (options.dataFileOps) engine_->DataFiles().UseFileOps(*options.dataFileOps);
  LocalPlatformOptions platform;
  platform.galleryFolder = options.galleryDir;
  InstallLocalPlatformServices(*engine_, platform);
}

}  // namespace muatan

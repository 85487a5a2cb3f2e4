#include "app/game.h"

#include <sys/utsname.h>

#include <cmath>
#include <cstdlib>

#include "base/version.h"

#include "bodykit/register.h"
#include "core/register.h"
#include "engine/audio.h"
#include "engine/engine_config.h"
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

namespace {

// `option NAME VALUE` sets an option as the settings panel would (and writes the file);
// `capture NAME` answers the panel's wait for a key as the window does;
// `expect option NAME VALUE` checks it, and for a volume that the sound plays at it;
// `print options` shows the file as it would be written.
void RegisterOptionsConsole(ConsoleFamilies& families) {
  families.Add("options", [](Console& console) {
    auto store = [](Console& c) { return c.GetEngine().Service<OptionsStore>(); };
    // The words after the name, as one value ("Keypad 8").
    auto valueOf = [](const ConsoleArgs& a) {
      std::string value;
      for (size_t i = 1; i < a.size(); ++i) value += (i > 1 ? " " : "") + a[i];
      return value;
    };
    console.AddCommand("option", "option NAME VALUE (a line of the settings file, applied and written)",
                       [store, valueOf](Console& c, const ConsoleArgs& a) {
                         OptionsStore* o = store(c);
                         if (!o || a.size() < 2) return ConsoleResult::Error(o ? "usage: option NAME VALUE" : "this game has no options");
                         const std::string value = valueOf(a);
                         PlayerOptions next = o->Get();
                         if (std::string why = SetOption(next, a[0], value); !why.empty())
                           return ConsoleResult::Error(a[0] + " " + value + ": " + why);
                         o->Change([&](PlayerOptions& p) { p = next; });
                         ApplySound(c.GetEngine().Audio(), o->Get());
                         return ConsoleResult::Ok();
                       });
    console.AddExpectation("option", "option NAME VALUE (as the settings file writes it)",
                           [store, valueOf](Console& c, const ConsoleArgs& a) {
                             OptionsStore* o = store(c);
                             if (!o || a.size() < 2)
                               return ConsoleResult::Error(o ? "usage: expect option NAME VALUE" : "this game has no options");
                             const std::string want = valueOf(a);
                             const std::string have = OptionValue(o->Get(), a[0]);
                             if (have.empty()) return ConsoleResult::Error("no option is called " + a[0]);
                             if (have != want) return ConsoleResult::Fail(a[0] + " is " + have);
                             AudioSystem& audio = c.GetEngine().Audio();
                             const std::pair<std::string_view, float> played[] = {
                                 {"volume.master", audio.MasterVolume()},
                                 {"volume.engine", audio.ChannelVolume(AudioSystem::Channel::Engine)},
                                 {"volume.effects", audio.ChannelVolume(AudioSystem::Channel::Effects)}};
                             for (const auto& [name, volume] : played)
                               if (a[0] == name && std::lround(volume * 100) != std::stol(have))
                                 return ConsoleResult::Fail(a[0] + " is " + have + " but the sound plays at " +
                                                            std::to_string(std::lround(volume * 100)));
                             return ConsoleResult::Ok();
                           });
    console.AddCommand("capture", "capture NAME (the key or gamepad control pressed while the settings wait for one)",
                       [store](Console& c, const ConsoleArgs& a) {
                         if (a.size() != 1) return ConsoleResult::Error("usage: capture NAME");
                         OptionsStore* o = store(c);
                         if (!o) return ConsoleResult::Error("this game has no options");
                         if (!o->Capturing()) return ConsoleResult::Fail("the settings wait for no key");
                         o->Bind(a[0]);
                         return ConsoleResult::Ok();
                       });
    console.AddPrintTopic("options", "options (the settings file as it would be written now)",
                          [store](Console& c, const ConsoleArgs&) {
                            OptionsStore* o = store(c);
                            if (!o) return ConsoleResult::Error("this game has no options");
                            c.Out() << FormatOptions(o->Get());
                            return ConsoleResult::Ok();
                          });
  });
}

}  // namespace

void RegisterAllConsoleFamilies(ConsoleFamilies& families) {
  RegisterOptionsConsole(families);
  RegisterMissionsConsole(families);
  RegisterVehicleConsole(families);
  RegisterMenusConsole(families);
  RegisterWorldConsole(families);
  RegisterGarageConsole(families);
}

// An empty variable counts as unset. With XDG_DATA_HOME=/d the result is /d/muatan; with only
// HOME=/h it is /h/.local/share/muatan.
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
  options_ = std::make_shared<OptionsStore>(options.configDir, log_);
  options_->Load();
  ApplySound(engine_->Audio(), options_->Get());
  engine_->Provide(options_);
}

}  // namespace muatan

// The core commands: frames and time, scenes, buttons and methods, input and the on-screen
// controls, nodes, the save store, the random source and clock, the expectations on them, and the
// listings.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <sstream>

#include "base/services.h"
#include "console/console.h"
#include "console/console_values.h"
#include "engine/audio.h"
#include "engine/on_screen_controls.h"
#include "physics/physics.h"
#include "scene/steering_wheel.h"

namespace muatan {

namespace {

using R = ConsoleResult;

// Seven significant digits hide the noise of a float widened to double: 0.1f prints as 0.1, not
// 0.1000000015.
std::string Num(double v) {
  std::ostringstream s;
  s << std::setprecision(7) << v;
  return s.str();
}

std::string Vec(Vec3 v) { return Num(v.x) + " " + Num(v.y) + " " + Num(v.z); }

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// The usage texts of `turn` and `drag-stage` spell these two limits out by hand, so a change here
// must be repeated there.
constexpr double kMaxWheelDegrees = 3600;
constexpr double kMaxDragPixels = 1920;

// Copies the text into the result, so the caller may pass the c_str() of a temporary, as `seconds`
// does.
R Usage(const char* usage) { return R::Error(std::string("usage: ") + usage); }

// Resolves a path or returns the console error.
#define MUATAN_NODE_OR_ERROR(var, console, path)       \
  std::string var##_error;                             \
  SceneNode* var = (console).ResolvePath(path, var##_error); \
  if (!var) return R::Error(var##_error)

// Three coordinates, each within the world's extent.
bool ReadVec3(const ConsoleArgs& a, size_t from, Vec3& v) {
  constexpr double m = Console::kMaxCoordinate;
  double x, y, z;
  // The size test comes first, so the indexing after it stays inside the list. v is assigned only
  // once all three numbers have passed, and a refused triple leaves it as it was.
  if (a.size() < from + 3 || !Console::ParseFloatIn(a[from], -m, m, x) ||
      !Console::ParseFloatIn(a[from + 1], -m, m, y) || !Console::ParseFloatIn(a[from + 2], -m, m, z))
    return false;
  v = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
  return true;
}

// Integers are printed bare and strings in quotes, so coins=5 and coins="5" show which type is
// stored.
std::string PrefLine(const PrefStore::Entry& e) {
  return e.isInt ? e.key + "=" + std::to_string(e.intValue) : e.key + "=" + Quoted(e.stringValue);
}

// One key; a listing of every key formats the entries of one snapshot instead.
std::string PrefLine(const PrefStore& prefs, const std::string& key) {
  if (!prefs.HasKey(key)) return key + " absent";
  for (const auto& e : prefs.Snapshot())
    if (e.key == key) return PrefLine(e);
  return key + " absent";
}

// Indents two spaces for each level and goes down into inactive nodes too. The tag is shown only
// when it differs from "Untagged", and each script follows as its class name in angle brackets.
void PrintTree(std::ostream& out, const SceneNode& n, int depth) {
  out << std::string(static_cast<size_t>(depth) * 2, ' ') << n.Name();
  if (!n.ActiveSelf()) out << " (inactive)";
  if (n.Tag() != "Untagged") out << " [" << n.Tag() << "]";
  for (const auto& s : n.Scripts()) out << " <" << s->Class().name << ">";
  out << "\n";
  for (const auto& c : n.Children()) PrintTree(out, *c, depth + 1);
}

// argAt is the index in a where the method's optional argument would stand. The argument is
// checked against the method's declared kind before the call, so a mismatch returns an Error and
// runs nothing.
R CallMethodText(Console& c, SceneScript& s, std::string_view method, const ConsoleArgs& a, size_t argAt) {
  const MethodInfo* m = s.Class().FindMethod(method);
  if (!m) return R::Error(s.Class().name + " has no method \"" + std::string(method) + "\"");
  MethodArg arg;
  bool has = a.size() > argAt;
  // Any word after the argument is refused whatever the method takes. Text with spaces therefore
  // has to be quoted to arrive as one word.
  if (a.size() > argAt + 1) return R::Error("a method takes at most one argument");
  switch (m->arg) {
    case ArgKind::None:
      if (has) return R::Error(m->name + " takes no argument");
      break;
    case ArgKind::Int: {
      long long v;
      // The range check makes the narrowing below exact: 2147483648 is refused instead of wrapping
      // to a negative number.
      if (!has || !Console::ParseIntIn(a[argAt], INT32_MIN, INT32_MAX, v))
        return R::Error(m->name + " takes a 32-bit integer");
      arg = static_cast<int>(v);
      break;
    }
    case ArgKind::Float: {
      double v;
      // Bounded by FLT_MAX because converting a double beyond a float's range is undefined
      // behaviour.
      if (!has || !Console::ParseFloatIn(a[argAt], -FLT_MAX, FLT_MAX, v))
        return R::Error(m->name + " takes a number within a float's range");
      arg = static_cast<float>(v);
      break;
    }
    case ArgKind::String:
      // Only a missing word is refused; a quoted empty string is a valid argument.
      if (!has) return R::Error(m->name + " takes a string");
      arg = a[argAt];
      break;
  }
  c.GetEngine().CallMethod(s, *m, arg);
  return R::Ok();
}

// Covers the same four forms that ResolvePath accepts, and must follow if a form is added there.
// `call` uses it to tell a leading PATH from CLASS.METHOD: /Canvas/Go is a path, Player.Jump is
// not.
bool IsPathWord(const std::string& w) {
  return w.starts_with("/") || w.starts_with("@") || w.starts_with("tag:") || w.find(":/") != std::string::npos;
}

void AddFrameCommands(Console& console) {
  console.AddCommand("help", "help", [](Console& c, const ConsoleArgs&) {
    c.Out() << c.Help();
    return R::Ok();
  });
  console.AddCommand("frames", "frames N", [](Console& c, const ConsoleArgs& a) {
    long long n;
    if (a.size() != 1 || !Console::ParseIntIn(a[0], 0, Console::kMaxFrames, n))
      return Usage("frames N (N from 0 to 100000000)");
    c.RunFrames(n);
    return R::Ok();
  });
  // A window's frame as a recording holds it: the real time it took, so the replay moves as the
  // session did (clamped as the window clamps a long one).
  console.AddCommand("frame", "frame SECONDS (one frame that took SECONDS, from 0 to 0.1, as a window's frame does)",
                     [](Console& c, const ConsoleArgs& a) {
                       double s;
                       if (a.size() != 1 || !Console::ParseFloatIn(a[0], 0, EngineTime::kMaxFrameSeconds, s))
                         return Usage("frame SECONDS (SECONDS from 0 to 0.1)");
                       c.RunMeasuredFrame(static_cast<float>(s));
                       return R::Ok();
                     });
  // The marks a recording opens and closes with: a recording that ends without its end mark was
  // cut off (the game that made it stopped before it could finish it).
  console.AddCommand("recording", "recording start|end (the marks around a recorded session)",
                     [](Console& c, const ConsoleArgs& a) {
                       if (a.size() != 1 || (a[0] != "start" && a[0] != "end")) return Usage("recording start|end");
                       if ((a[0] == "start") == c.RecordingOpen())
                         return R::Error(a[0] == "start" ? "a recording is already open: recording end first"
                                                         : "recording end without recording start");
                       c.SetRecordingOpen(a[0] == "start");
                       return R::Ok();
                     });
  // The engine's clocks as a recording found them when it began, so its replay counts time from
  // the same values: game time, real time, frames run, the time scale and the physics step's carry.
  console.AddCommand("timing", "timing GAME REAL FRAMES SCALE CARRIED (the engine's clocks as a recording began)",
                     [](Console& c, const ConsoleArgs& a) {
                       constexpr double kLongest = 1e9;  // seconds: about thirty years of play
                       double game, real, scale, carried;
                       long long frames;
                       if (a.size() != 5 || !Console::ParseFloatIn(a[0], 0, kLongest, game) ||
                           !Console::ParseFloatIn(a[1], 0, kLongest, real) ||
                           !Console::ParseIntIn(a[2], 0, INT64_MAX, frames) || !Console::ParseFloatIn(a[3], 0, 100, scale) ||
                           !Console::ParseFloatIn(a[4], 0, Physics::kFixedStepSeconds, carried))
                         return Usage("timing GAME REAL FRAMES SCALE CARRIED (seconds from 0, a frame count, a time "
                                      "scale from 0 to 100, a carry from 0 to a physics step)");
                       EngineTime& t = c.GetEngine().Time();
                       t.time = game, t.unscaledTime = real, t.frameCount = static_cast<uint64_t>(frames);
                       t.timeScale = static_cast<float>(scale);
                       c.GetEngine().GetPhysics().SetCarriedSeconds(carried);
                       return R::Ok();
                     });
  console.AddCommand("seconds", "seconds S", [](Console& c, const ConsoleArgs& a) {
    double s;
    const double step = c.GetEngine().Time().step;
    const double most = static_cast<double>(Console::kMaxFrames) * step;
    if (a.size() != 1 || !Console::ParseFloatIn(a[0], 0, most, s))
      return Usage(("seconds S (S from 0 to " + Num(most) + ")").c_str());
    c.RunFrames(std::min(Console::kMaxFrames, static_cast<long long>(std::ceil(s / step - 1e-6))));
    return R::Ok();
  });
  console.AddCommand("until", "until CLAUSE [within N]", [](Console& c, const ConsoleArgs& a) {
    ConsoleArgs clause = a;
    long long within = 1000;
    if (clause.size() >= 2 && clause[clause.size() - 2] == "within") {
      if (!Console::ParseIntIn(clause.back(), 0, Console::kMaxFrames, within))
        return Usage("until CLAUSE [within N] (N from 0 to 100000000)");
      clause.resize(clause.size() - 2);
    }
    R last;
    for (long long frame = 0;; ++frame) {
      last = c.Expect(clause);
      if (last.kind != R::Kind::Failed) return last;
      if (frame >= within || c.GetEngine().QuitRequested())
        return R::Fail("not within " + std::to_string(within) + " frames: " + last.message);
      c.RunFrames(1);
    }
  });
  console.AddCommand("quit", "quit", [](Console&, const ConsoleArgs&) { return R{R::Kind::Quit, ""}; });
}

void AddSceneCommands(Console& console) {
  // A load happens at the end of the next frame, as a script's does; `now` loads at once, between
  // frames, as a recording begins its scenes.
  auto request = [](LoadMode mode, bool unload, const char* usage) {
    return [=](Console& c, const ConsoleArgs& a) {
      const bool now = !unload && a.size() == 2 && a[1] == "now";
      if (a.size() != 1 && !now) return Usage(usage);
      if (unload) c.GetEngine().Scenes().UnloadSceneAsync(a[0]);
      else if (!now) c.GetEngine().Scenes().LoadScene(a[0], mode);
      else if (!c.GetEngine().LoadSceneNow(a[0], mode)) return R::Error("the scene " + Quoted(a[0]) + " could not be loaded; see the log");
      return R::Ok();
    };
  };
  console.AddCommand("load", "load NAME [now]", request(LoadMode::Single, false, "load NAME [now]"));
  console.AddCommand("load-additive", "load-additive NAME [now]", request(LoadMode::Additive, false, "load-additive NAME [now]"));
  console.AddCommand("unload", "unload NAME", request(LoadMode::Single, true, "unload NAME"));
}

void AddActionCommands(Console& console) {
  console.AddCommand("press", "press PATH", [](Console& c, const ConsoleArgs& a) {
    if (a.size() != 1) return Usage("press PATH");
    MUATAN_NODE_OR_ERROR(node, c, a[0]);
    UiButton* button = node->Get<UiButton>();
    // An on-screen control is tapped: held for the next frame and let go after it.
    if (!button && OnScreenControls::IsControl(*node)) {
      if (!node->ActiveInHierarchy()) return R::Error(node->Path() + " is not active");
      c.GetEngine().ScreenControls().Hold(*node);
      c.GetEngine().ScreenControls().Release(*node);
      return R::Ok();
    }
    if (!button) return R::Error(node->Path() + " is not a button");
    if (!node->ActiveInHierarchy()) return R::Error(node->Path() + " is not active");
    if (!button->interactable) return R::Error(node->Path() + " is not interactable");
    c.GetEngine().Press(*button);
    return R::Ok();
  });
  // The on-screen controls, held as a finger holds them: the frames that follow read the key or
  // axis, and a wheel let go springs back.
  console.AddCommand("hold", "hold PATH", [](Console& c, const ConsoleArgs& a) {
    if (a.size() != 1) return Usage("hold PATH (a key or axis button, or a steering wheel)");
    MUATAN_NODE_OR_ERROR(node, c, a[0]);
    if (!OnScreenControls::IsControl(*node)) return R::Error(node->Path() + " is not an on-screen control");
    if (!node->ActiveInHierarchy()) return R::Error(node->Path() + " is not active");
    c.GetEngine().ScreenControls().Hold(*node);
    return R::Ok();
  });
  console.AddCommand("release", "release PATH|all", [](Console& c, const ConsoleArgs& a) {
    if (a.size() != 1) return Usage("release PATH|all");
    if (a[0] == "all") {
      c.GetEngine().ScreenControls().ReleaseAll();
      return R::Ok();
    }
    MUATAN_NODE_OR_ERROR(node, c, a[0]);
    if (!c.GetEngine().ScreenControls().Held(*node)) return R::Error(node->Path() + " is not held");
    c.GetEngine().ScreenControls().Release(*node);
    return R::Ok();
  });
  console.AddCommand("turn", "turn PATH DEGREES", [](Console& c, const ConsoleArgs& a) {
    double degrees;
    if (a.size() != 2 || !Console::ParseFloatIn(a[1], -kMaxWheelDegrees, kMaxWheelDegrees, degrees))
      return Usage("turn PATH DEGREES (a steering wheel; DEGREES from -3600 to 3600, positive to the right)");
    MUATAN_NODE_OR_ERROR(node, c, a[0]);
    if (!node->Get<SteeringWheel>()) return R::Error(node->Path() + " is not a steering wheel");
    if (!node->ActiveInHierarchy()) return R::Error(node->Path() + " is not active");
    c.GetEngine().ScreenControls().Turn(*node, static_cast<float>(degrees));
    return R::Ok();
  });
  console.AddCommand("drag-stage", "drag-stage PIXELS", [](Console& c, const ConsoleArgs& a) {
    double pixels;
    if (a.size() != 1 || !Console::ParseFloatIn(a[0], -kMaxDragPixels, kMaxDragPixels, pixels))
      return Usage("drag-stage PIXELS (reference-canvas pixels to the right, from -1920 to 1920)");
    c.GetEngine().ScreenControls().DragStage(static_cast<float>(pixels));
    return R::Ok();
  });
  console.AddCommand("call", "call [PATH] CLASS.METHOD [ARG]", [](Console& c, const ConsoleArgs& a) {
    if (a.empty()) return Usage("call [PATH] CLASS.METHOD [ARG]");
    size_t at = IsPathWord(a[0]) ? 1 : 0;
    if (a.size() <= at) return Usage("call [PATH] CLASS.METHOD [ARG]");
    const std::string& target = a[at];
    size_t dot = target.find('.');
    if (dot == std::string::npos) return Usage("call [PATH] CLASS.METHOD [ARG]");
    std::string cls = target.substr(0, dot), method = target.substr(dot + 1);
    SceneScript* s = nullptr;
    std::string error;
    if (at == 1) {
      MUATAN_NODE_OR_ERROR(node, c, a[0]);
      const ClassInfo* info = c.GetEngine().Registry().Find(cls);
      if (!info) return R::Error("no script class \"" + cls + "\"");
      s = node->GetScript(*info);
      if (!s) return R::Error(node->Path() + " has no " + cls);
    } else {
      s = c.FirstScript(cls, error);
      if (!s) return R::Error(error);
    }
    return CallMethodText(c, *s, method, a, at + 1);
  });
  console.AddCommand("key", "key down|up|tap NAME", [](Console& c, const ConsoleArgs& a) {
    if (a.size() != 2) return Usage("key down|up|tap NAME");
    Input& in = c.GetEngine().GetInput();
    if (a[0] == "down") in.PressKey(a[1]);
    else if (a[0] == "up") in.ReleaseKey(a[1]);
    else if (a[0] == "tap") in.TapKey(a[1]);
    else return Usage("key down|up|tap NAME");
    return R::Ok();
  });
  console.AddCommand("axis", "axis NAME VALUE", [](Console& c, const ConsoleArgs& a) {
    double v;
    const double most = !a.empty() && a[0] == "hor" ? Console::kMaxStageTurn : Console::kMaxAxis;
    if (a.size() != 2 || !Console::ParseFloatIn(a[1], -most, most, v))
      return Usage("axis NAME VALUE (VALUE from -1 to 1; the stage's hor in degrees a second, from -360 to 360)");
    c.GetEngine().GetInput().SetAxis(a[0], static_cast<float>(v));
    return R::Ok();
  });
  console.AddCommand("move", "move PATH X Y Z", [](Console& c, const ConsoleArgs& a) {
    Vec3 v;
    if (a.size() != 4 || !ReadVec3(a, 1, v)) return Usage("move PATH X Y Z (each from -1000000 to 1000000)");
    MUATAN_NODE_OR_ERROR(node, c, a[0]);
    node->SetPosition(v);
    return R::Ok();
  });
  console.AddCommand("enter", "enter PATH", [](Console& c, const ConsoleArgs& a) {
    if (a.size() != 1) return Usage("enter PATH");
    MUATAN_NODE_OR_ERROR(zone, c, a[0]);
    std::string error;
    SceneNode* player = c.ResolvePath("tag:Player", error);
    if (!player) return R::Error(error);
    Vec3 centre = zone->Position();
    if (auto* box = zone->Get<BoxCollider>()) centre = zone->TransformPoint(box->centre);
    // The player's own collider centre lands on the zone's centre.
    Vec3 offset;
    if (auto* box = player->Get<BoxCollider>()) offset = player->TransformPoint(box->centre) - player->Position();
    player->SetPosition(centre - offset);
    return R::Ok();
  });
}

void AddPrefCommands(Console& console) {
  console.AddCommand("pref", "pref set-int KEY V | set-string KEY TEXT | delete-all | get KEY",
                     [](Console& c, const ConsoleArgs& a) {
                       PrefStore& prefs = c.GetEngine().Prefs();
                       if (a.size() == 3 && a[0] == "set-int") {
                         long long v;
                         if (!Console::ParseInt(a[2], v) || v < INT32_MIN || v > INT32_MAX)
                           return R::Error("not a 32-bit integer: " + a[2]);
                         prefs.SetInt(a[1], static_cast<int32_t>(v));
                       } else if (a.size() == 3 && a[0] == "set-string") {
                         prefs.SetString(a[1], a[2]);
                       } else if (a.size() == 1 && a[0] == "delete-all") {
                         prefs.DeleteAll();
                       } else if (a.size() == 2 && a[0] == "get") {
                         c.Out() << PrefLine(prefs, a[1]) << std::endl;
                       } else {
                         return Usage("pref set-int KEY V | set-string KEY TEXT | delete-all | get KEY");
                       }
                       return R::Ok();
                     });
  // What the window does when another window takes its focus.
  console.AddCommand("focus", "focus lost", [](Console& c, const ConsoleArgs& a) {
    if (a.size() != 1 || a[0] != "lost") return Usage("focus lost");
    c.GetEngine().RequestPause();
    return R::Ok();
  });
  console.AddCommand("seed", "seed N", [](Console& c, const ConsoleArgs& a) {
    long long n;
    if (a.size() != 1 || !Console::ParseIntIn(a[0], 0, UINT32_MAX, n)) return Usage("seed N (N from 0 to 4294967295)");
    c.GetEngine().Random().Seed(static_cast<uint32_t>(n));
    return R::Ok();
  });
  console.AddCommand("clock", "clock hour H", [](Console& c, const ConsoleArgs& a) {
    long long h;
    if (a.size() != 2 || a[0] != "hour" || !Console::ParseIntIn(a[1], 0, 23, h)) return Usage("clock hour H (H from 0 to 23)");
    c.GetEngine().Clock().SetHour(static_cast<int>(h));
    return R::Ok();
  });
}

void AddPrintCommands(Console& console) {
  console.AddCommand("print", "print tree|scenes|prefs|log", [](Console& c, const ConsoleArgs& a) {
    // Built-in names are matched first, so a family topic called tree, scenes, prefs or log would
    // not be reached from `print`.
    const bool builtIn = !a.empty() && (a[0] == "tree" || a[0] == "scenes" || a[0] == "prefs" || a[0] == "log");
    if (!a.empty() && !builtIn) return c.PrintTopic(a);  // a command family's own listing
    if (a.size() != 1) return Usage("print tree|scenes|prefs|log");
    Engine& e = c.GetEngine();
    std::ostream& out = c.Out();
    // Visits the loaded scenes and then the kept scene, the order ResolvePath searches for a
    // /path. Only `tree` uses it; `scenes` lists the loaded scenes without the kept one.
    auto scenes = [&](auto&& each) {
      for (const auto& s : e.LoadedScenes()) each(*s);
      each(e.KeptScene());
    };
    if (a[0] == "tree") {
      scenes([&](const Scene& s) {
        out << s.Name() << ":\n";
        for (const auto& r : s.Roots()) PrintTree(out, *r, 1);
      });
    } else if (a[0] == "scenes") {
      for (const auto& s : e.LoadedScenes())
        out << s->Name() << (s->Name() == e.ActiveSceneName() ? " (active)" : "")
            << (s->Unloading() ? " (unloading)" : "") << "\n";
    } else if (a[0] == "prefs") {
      for (const auto& entry : e.Prefs().Snapshot()) out << PrefLine(entry) << "\n";
    } else if (a[0] == "log") {
      for (const auto& line : e.GetLog().Lines()) out << "[" << LevelName(line.level) << "] " << line.text << "\n";
    } else {
      return Usage("print tree|scenes|prefs|log");
    }
    // The listings end their lines with \n alone, so one flush here delivers the whole listing
    // before the next command runs.
    out << std::flush;
    return R::Ok();
  });
}

void AddExpectations(Console& console) {
  console.AddCommand("expect", "expect CLAUSE", [](Console& c, const ConsoleArgs& a) { return c.Expect(a); });

  console.AddExpectation("pref", "pref KEY [OP] VALUE", [](Console& c, const ConsoleArgs& a) {
    if (a.size() != 2 && !(a.size() == 3 && IsCompareOp(a[1]))) return Usage("expect pref KEY [OP] VALUE");
    PrefStore& prefs = c.GetEngine().Prefs();
    const std::string op = a.size() == 3 ? a[1] : "";
    const std::string& want = a.back();
    std::string found = PrefLine(prefs, a[0]);
    const std::string expected = "expected " + a[0] + (op.empty() ? "=" : " " + op + " ") + want + ", found " + found;
    if (!prefs.HasKey(a[0])) return R::Fail(expected);
    for (const auto& e : prefs.Snapshot()) {
      if (e.key != a[0]) continue;
      if (!op.empty() && op != "!=") {
        long long n;
        if (!e.isInt) return R::Error(op + " compares numbers; " + found + " is text");
        if (!Console::ParseInt(want, n)) return R::Error("not an integer: " + want);
        return CompareNumbers(static_cast<double>(e.intValue), op, static_cast<double>(n), true) ? R::Ok()
                                                                                                 : R::Fail(expected);
      }
      bool equal = e.isInt ? std::to_string(e.intValue) == want : e.stringValue == want;
      return equal != (op == "!=") ? R::Ok() : R::Fail(expected);
    }
    return R::Fail("found " + found);
  });
  // What the scripts read: an axis from every source (keys, pad, console, on-screen), a key held.
  console.AddExpectation("axis", "axis NAME [OP] VALUE", [](Console& c, const ConsoleArgs& a) {
    double want;
    if ((a.size() != 2 && !(a.size() == 3 && IsCompareOp(a[1]))) || !Console::ParseFloatIn(a.back(), -1e6, 1e6, want))
      return Usage("expect axis NAME [OP] VALUE");
    const std::string op = a.size() == 3 ? a[1] : "";
    const double found = c.GetEngine().GetInput().GetAxis(a[0]);
    return CompareNumbers(found, op, want, false)
               ? R::Ok()
               : R::Fail("expected axis " + a[0] + (op.empty() ? " " : " " + op + " ") + a.back() + ", found " + Num(found));
  });
  console.AddExpectation("key", "key NAME held|up", [](Console& c, const ConsoleArgs& a) {
    if (a.size() != 2 || (a[1] != "held" && a[1] != "up")) return Usage("expect key NAME held|up");
    const bool held = c.GetEngine().GetInput().GetKey(a[0]);
    return held == (a[1] == "held") ? R::Ok() : R::Fail("key " + a[0] + (held ? " is held" : " is up"));
  });
  console.AddExpectation("no-pref", "no-pref KEY", [](Console& c, const ConsoleArgs& a) {
    if (a.size() != 1) return Usage("expect no-pref KEY");
    PrefStore& prefs = c.GetEngine().Prefs();
    return prefs.HasKey(a[0]) ? R::Fail("found " + PrefLine(prefs, a[0])) : R::Ok();
  });
  console.AddExpectation("count", "count CLASS N", [](Console& c, const ConsoleArgs& a) {
    long long n;
    if (a.size() != 2 || !Console::ParseInt(a[1], n)) return Usage("expect count CLASS N");
    const ClassInfo* cls = c.GetEngine().Registry().Find(a[0]);
    if (!cls) return R::Error("no script class \"" + a[0] + "\"");
    long long found = static_cast<long long>(c.GetEngine().ScriptsOf(*cls).size());
    return found == n ? R::Ok() : R::Fail("expected " + std::to_string(n) + " " + a[0] + ", found " + std::to_string(found));
  });
  console.AddExpectation("active", "active PATH true|false", [](Console& c, const ConsoleArgs& a) {
    bool want;
    if (a.size() != 2 || !Console::ParseBool(a[1], want)) return Usage("expect active PATH true|false");
    std::string error;
    SceneNode* n = c.ResolvePath(a[0], error);
    if (!n) return want ? R::Fail(error) : (a[0].starts_with("tag:") ? R::Ok() : R::Fail(error));
    return n->ActiveInHierarchy() == want ? R::Ok()
                                          : R::Fail(a[0] + " is " + (n->ActiveInHierarchy() ? "active" : "not active"));
  });
  console.AddExpectation("text", "text PATH TEXT", [](Console& c, const ConsoleArgs& a) {
    if (a.size() != 2) return Usage("expect text PATH TEXT");
    std::string error;
    SceneNode* n = c.ResolvePath(a[0], error);
    if (!n) return R::Fail(error);
    TextLabel* t = n->Get<TextLabel>();
    if (!t) return R::Fail(a[0] + " has no text");
    return t->text == a[1] ? R::Ok() : R::Fail("expected " + Quoted(a[1]) + ", found " + Quoted(t->text));
  });
  console.AddExpectation("fill", "fill PATH VALUE", [](Console& c, const ConsoleArgs& a) {
    double want;
    if (a.size() != 2 || !Console::ParseFloat(a[1], want)) return Usage("expect fill PATH VALUE");
    std::string error;
    SceneNode* n = c.ResolvePath(a[0], error);
    if (!n) return R::Fail(error);
    FillImage* f = n->Get<FillImage>();
    if (!f) return R::Fail(a[0] + " has no image");
    return Console::Near(f->fill, want) ? R::Ok() : R::Fail("expected fill " + a[1] + ", found " + Num(f->fill));
  });
  console.AddExpectation("interactable", "interactable PATH true|false", [](Console& c, const ConsoleArgs& a) {
    bool want;
    if (a.size() != 2 || !Console::ParseBool(a[1], want)) return Usage("expect interactable PATH true|false");
    std::string error;
    SceneNode* n = c.ResolvePath(a[0], error);
    if (!n) return R::Fail(error);
    UiButton* b = n->Get<UiButton>();
    if (!b) return R::Fail(a[0] + " is not a button");
    return b->interactable == want ? R::Ok() : R::Fail(a[0] + (b->interactable ? " is" : " is not") + " interactable");
  });
  console.AddExpectation("position", "position PATH X Y Z", [](Console& c, const ConsoleArgs& a) {
    Vec3 want;
    if (a.size() != 4 || !ReadVec3(a, 1, want)) return Usage("expect position PATH X Y Z");
    std::string error;
    SceneNode* n = c.ResolvePath(a[0], error);
    if (!n) return R::Fail(error);
    Vec3 p = n->Position();
    bool ok = Console::Near(p.x, want.x) && Console::Near(p.y, want.y) && Console::Near(p.z, want.z);
    return ok ? R::Ok() : R::Fail("expected " + Vec(want) + ", found " + Vec(p));
  });
  console.AddExpectation("euler", "euler PATH X Y Z", [](Console& c, const ConsoleArgs& a) {
    Vec3 want;
    if (a.size() != 4 || !ReadVec3(a, 1, want)) return Usage("expect euler PATH X Y Z");
    std::string error;
    SceneNode* n = c.ResolvePath(a[0], error);
    if (!n) return R::Fail(error);
    // Rotations, not angle triples, are compared: 0 270 0 and 0 -90 0 match.
    float angle = AngleBetween(n->Rotation(), Quat::Euler(want));
    return angle <= 0.01f ? R::Ok() : R::Fail("expected " + Vec(want) + ", found " + Vec(n->EulerAngles()));
  });
  console.AddExpectation("near", "near PATH PATH", [](Console& c, const ConsoleArgs& a) {
    if (a.size() != 2) return Usage("expect near PATH PATH");
    std::string error;
    SceneNode* x = c.ResolvePath(a[0], error);
    if (!x) return R::Fail(error);
    SceneNode* y = c.ResolvePath(a[1], error);
    if (!y) return R::Fail(error);
    float d = (x->Position() - y->Position()).Length();
    return d <= 0.01f ? R::Ok() : R::Fail("they are " + Num(d) + " apart: " + Vec(x->Position()) + " and " + Vec(y->Position()));
  });
  console.AddExpectation("scene", "scene NAME loaded|absent", [](Console& c, const ConsoleArgs& a) {
    if (a.size() != 2 || (a[1] != "loaded" && a[1] != "absent")) return Usage("expect scene NAME loaded|absent");
    // A scene being unloaded is still loaded until the unload completes.
    bool loaded = c.GetEngine().FindScene(a[0]) != nullptr;
    return loaded == (a[1] == "loaded") ? R::Ok() : R::Fail(a[0] + (loaded ? " is loaded" : " is not loaded"));
  });
  console.AddExpectation("active-scene", "active-scene NAME", [](Console& c, const ConsoleArgs& a) {
    if (a.size() != 1) return Usage("expect active-scene NAME");
    const std::string& found = c.GetEngine().ActiveSceneName();
    return found == a[0] ? R::Ok() : R::Fail("the active scene is " + Quoted(found));
  });
  console.AddExpectation("log", "log TEXT", [](Console& c, const ConsoleArgs& a) {
    if (a.size() != 1) return Usage("expect log TEXT");
    return c.GetEngine().GetLog().Contains(a[0]) ? R::Ok() : R::Fail("no log line contains " + Quoted(a[0]));
  });
  console.AddExpectation("no-log", "no-log TEXT", [](Console& c, const ConsoleArgs& a) {
    if (a.size() != 1) return Usage("expect no-log TEXT");
    for (const auto& line : c.GetEngine().GetLog().Lines())
      if (line.text.find(a[0]) != std::string::npos) return R::Fail("logged: " + line.text);
    return R::Ok();
  });
  console.AddExpectation("timescale", "timescale VALUE", [](Console& c, const ConsoleArgs& a) {
    double want;
    if (a.size() != 1 || !Console::ParseFloat(a[0], want)) return Usage("expect timescale VALUE");
    float found = c.GetEngine().Time().timeScale;
    return Console::Near(found, want) ? R::Ok() : R::Fail("the time scale is " + Num(found));
  });
  // Paused means the game and its sounds both stand still; either alone is a fault.
  console.AddExpectation("paused", "paused yes|no", [](Console& c, const ConsoleArgs& a) {
    if (a.size() != 1 || (a[0] != "yes" && a[0] != "no")) return Usage("expect paused yes|no");
    const bool want = a[0] == "yes";
    Engine& e = c.GetEngine();
    if (e.Paused() == want && e.Audio().Paused() == want) return R::Ok();
    return R::Fail(std::string("the game is ") + (e.Paused() ? "paused" : "running") + " and its sounds " +
                   (e.Audio().Paused() ? "held" : "playing"));
  });
}

}  // namespace

// The Console constructor runs this before the families register. Names must stay distinct across
// these eight calls, because a second command or expectation of the same name replaces the first
// without a message.
void AddCoreCommands(Console& console) {
  AddFrameCommands(console);
  AddSceneCommands(console);
  AddActionCommands(console);
  AddPrefCommands(console);
  AddPrintCommands(console);
  AddExpectations(console);
  AddMediaCommands(console);
  AddPropCommands(console);
}

}  // namespace muatan

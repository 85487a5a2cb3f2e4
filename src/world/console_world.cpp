// Commands of the world: clock, rain, forest, materials and lights.

#include <cmath>
#include <filesystem>
#include "store/keys.h"
#include <iomanip>
#include <sstream>

#include "base/services.h"
#include "console/console.h"
#include "console/console_values.h"
#include "world/time_manager.h"

namespace muatan {

namespace {

using R = ConsoleResult;

// The expectations below return Error for a command that is malformed or names the wrong kind of
// field, and Fail when the command is sound but the game's state does not match it.
R Usage(const char* usage) { return R::Error(std::string("usage: ") + usage); }

// Seven significant digits hide the noise of widening a float to double: 0.1f prints as 0.1, and
// 1440 prints without a decimal point.
std::string Num(double v) {
  std::ostringstream s;
  s << std::setprecision(7) << v;
  return s.str();
}

// Hex colours carry 1/255 steps, so a channel within one step matches.
bool SameColour(Colour a, Colour b) {
  // One step is 1/255, about 0.00392; the extra 1e-5 absorbs float rounding. So 128/255 matches
  // 129/255, while 130/255, two steps away, does not.
  constexpr float kTolerance = 1.0f / 255.0f + 1e-5f;
  return std::fabs(a.r - b.r) <= kTolerance && std::fabs(a.g - b.g) <= kTolerance &&
         std::fabs(a.b - b.b) <= kTolerance && std::fabs(a.a - b.a) <= kTolerance;
}

// The text behind `what` is used only during the call, so callers may pass c_str() of a temporary
// string.
R ExpectColour(const char* what, Colour found, const std::string& wantText) {
  Colour want;
  if (!ParseHexColour(wantText, want)) return R::Error("not a colour RRGGBBAA: " + wantText);
  return SameColour(found, want) ? R::Ok()
                                 : R::Fail(std::string("expected ") + what + " " + wantText + ", found " + ToHexRGBA(found));
}

// Walks the whole subtree depth first, a node's own light before those of its children. Disabled
// lights are gathered too, which the "enabled" check needs.
void CollectLights(SceneNode& node, std::vector<LightSource*>& out) {
  if (LightSource* l = node.Get<LightSource>()) out.push_back(l);
  for (const auto& c : node.Children()) CollectLights(*c, out);
}

// The lights a field names: its light references, or for node references the lights on the named
// nodes and below them (a node of night lamps, say).
std::vector<LightSource*> LightsOf(const FieldView& view) {
  // Null references are skipped. Nodes are searched only if the view has no light references at
  // all, and a light below two of the named nodes is listed twice, which merely repeats its check.
  std::vector<LightSource*> lights;
  for (LightSource* l : view.lights)
    if (l) lights.push_back(l);
  if (view.lights.empty())
    for (SceneNode* n : view.nodes)
      if (n) CollectLights(*n, lights);
  return lights;
}

// Writes `error` only when it returns null, so callers test the pointer and not the string.
TimeManager* LiveClock(const Engine& engine, std::string& error) {
  TimeManager* clock = TimeManager::instance(engine).Get();
  if (!clock) error = "no live TimeManager";
  return clock;
}

// The property is looked up in a fixed order: the words "colour" and "texture", then the
// material's named colours, then its floats. A named property that is itself called "colour" or
// "texture" can therefore not be reached.
void AddMaterialExpectation(Console& console) {
  console.AddExpectation(
      "material",
      "material CLASS.FIELD[I] PROPERTY VALUE (PROPERTY: a named property, colour, or texture with none or the "
      "file name of the picture shown)",
      [](Console& c, const ConsoleArgs& a) {
        if (a.size() != 3) return Usage("expect material CLASS.FIELD[I] PROPERTY VALUE");
        std::string_view field;
        long long index;
        std::string error;
        if (!SplitIndex(a[0], field, index, error)) return R::Error(error);
        FieldView view;
        if (!c.ReadField(field, view, error)) return R::Fail(error);
        // PickEntry has to come before the material is read, because the code below looks only at
        // the front entry of the view.
        if (!PickEntry(a[0], view, index, error)) return R::Fail(error);
        if (view.kind != FieldView::Kind::Materials) return R::Error(a[0] + " is not a material field");
        if (view.materials.empty() || !view.materials.front()) return R::Fail(a[0] + " names no material");
        const RenderMaterial& m = *view.materials.front();
        const std::string& property = a[1];
        const std::string& value = a[2];
        if (property == "colour") return ExpectColour(("the tint of " + m.name).c_str(), m.colour, value);
        if (property == "texture") {
          // Only the last part of the texture's name is compared, extension included:
          // "textures/road.png" has to be given as "road.png".
          const std::string found =
              m.mainTexture ? std::filesystem::path(m.mainTexture->name).filename().string() : "none";
          return found == value ? R::Ok() : R::Fail("expected the texture of " + m.name + " " + value + ", found " + found);
        }
        if (m.colours.contains(property))
          return ExpectColour((m.name + "." + property).c_str(), m.GetColour(property), value);
        // Testing for the name first sends an unknown property to the Fail at the end instead of
        // comparing whatever GetFloat would return for it.
        if (m.floats.contains(property)) {
          double want;
          if (!Console::ParseFloat(value, want)) return R::Error(property + " is a float property; not a number: " + value);
          const float found = m.GetFloat(property);
          // The stored value is a float and the wanted one a double, so == would reject 0.1
          // against 0.1f.
          return Console::Near(found, want)
                     ? R::Ok()
                     : R::Fail("expected " + m.name + "." + property + " " + value + ", found " + Num(found));
        }
        return R::Fail("material " + m.name + " has no property \"" + property + "\"");
      });
}

void AddRenderExpectations(Console& console) {
  // TimeManager::OnFrame sets the fog to its sky tint on each frame it runs, so with a live clock
  // this checks the tint of the latest frame.
  console.AddExpectation("fog", "fog RRGGBBAA", [](Console& c, const ConsoleArgs& a) {
    if (a.size() != 1) return Usage("expect fog RRGGBBAA");
    return ExpectColour("the fog colour", c.GetEngine().Render().fogColour, a[0]);
  });
  console.AddExpectation("ambient", "ambient RRGGBBAA", [](Console& c, const ConsoleArgs& a) {
    if (a.size() != 1) return Usage("expect ambient RRGGBBAA");
    return ExpectColour("the ambient sky colour", c.GetEngine().Render().ambientSkyColour, a[0]);
  });
  console.AddExpectation(
      "light", "light CLASS.FIELD intensity|enabled|shadows VALUE (every light the field names)",
      [](Console& c, const ConsoleArgs& a) {
        const char* usage = "expect light CLASS.FIELD intensity|enabled|shadows VALUE";
        if (a.size() != 3) return Usage(usage);
        FieldView view;
        std::string error;
        if (!c.ReadField(a[0], view, error)) return R::Fail(error);
        // Light references come under the kind Nodes as well; LightsOf then tells the two sorts of
        // field apart by which list is filled.
        if (view.kind != FieldView::Kind::Nodes) return R::Error(a[0] + " is not a reference field");
        std::vector<LightSource*> lights = LightsOf(view);
        // Without this test a field with no lights would skip the loop and pass.
        if (lights.empty()) return R::Fail(a[0] + " names no light");
        const std::string& what = a[1];
        const std::string& value = a[2];
        // All the lights have to match; the first that does not ends the check, and its node path
        // goes into the message.
        for (LightSource* l : lights) {
          const std::string at = " at " + l->node->Path();
          if (what == "intensity") {
            double want;
            if (!Console::ParseFloat(value, want)) return Usage(usage);
            if (!Console::Near(l->intensity, want))
              return R::Fail("expected intensity " + value + at + ", found " + Num(l->intensity));
          } else if (what == "enabled") {
            bool want;
            if (!Console::ParseBool(value, want)) return Usage(usage);
            if (l->enabled != want) return R::Fail("the light" + at + (l->enabled ? " is" : " is not") + " enabled");
          } else if (what == "shadows") {
            if (value != "none" && value != "soft") return Usage(usage);
            // A mode other than Soft is reported as "none".
            const char* found = l->shadows == ShadowMode::Soft ? "soft" : "none";
            if (value != found) return R::Fail("expected shadows " + value + at + ", found " + found);
          } else {
            return Usage(usage);
          }
        }
        return R::Ok();
      });
}

void AddClockCommands(Console& console) {
  console.AddExpectation("clock", "clock HH:MM (the clock's time text)", [](Console& c, const ConsoleArgs& a) {
    if (a.size() != 1) return Usage("expect clock HH:MM");
    std::string error;
    TimeManager* clock = LiveClock(c.GetEngine(), error);
    if (!clock) return R::Fail(error);
    // The texts are compared character by character, so 06:00 has to be written with its leading
    // zero. Tick rebuilds the text, so until the first tick it is still the one from the scene.
    return clock->m_textTimeCurr == a[0] ? R::Ok()
                                         : R::Fail("expected the clock at " + a[0] + ", found \"" + clock->m_textTimeCurr + "\"");
  });
  // Prints three lines: the time state, the colours with the transitions, and the sun with the
  // night glow. A missing light or material is printed as such and does not stop the command.
  console.AddPrintTopic("clock", "clock", [](Console& c, const ConsoleArgs& a) {
    if (!a.empty()) return Usage("print clock");
    std::string error;
    TimeManager* clock = LiveClock(c.GetEngine(), error);
    if (!clock) return R::Error(error);
    Engine& e = c.GetEngine();
    std::ostream& out = c.Out();
    out << "clock \"" << clock->m_textTimeCurr << "\" hour " << Num(clock->m_HoursCurr) << " minutes "
        << Num(clock->m_MinutesCurr) << " ticks " << Num(clock->m_SecondCurr) << " night "
        << (clock->kondisi_malam ? "on" : "off") << " rain " << e.Prefs().GetInt(keys::kHujan) << "\n";
    // "sky" is the clock's own tempcolor, while fog and ambient are read from the render settings,
    // so a difference between sky and fog shows that something else wrote the fog or that no frame
    // has run since.
    out << "sky " << ToHexRGBA(clock->tempcolor) << " fog " << ToHexRGBA(e.Render().fogColour) << " ambient "
        << ToHexRGBA(e.Render().ambientSkyColour) << " transitions";
    // Each pair is seconds elapsed / length in seconds. Both sizes bound the loop because the
    // lists come from the scene and may differ in length until CheckSceneData has run.
    for (size_t k = 0; k < clock->index_color_skybox.size() && k < clock->index_sky_transition.size(); ++k)
      out << " " << Num(clock->index_color_skybox[k]) << "/" << Num(clock->index_sky_transition[k]);
    out << "\n";
    // The pitch is worked out from the ticks and not read from the sun node, so it is printed even
    // if there is no such node.
    out << "sun pitch " << Num(TimeManager::SunPitch(clock->m_SecondCurr)) << " intensity ";
    if (LightSource* sun = clock->sun_intensity.Get()) out << Num(sun->intensity);
    else out << "(no light)";
    // The ramp can differ from the light's intensity: at nightfall the light is set to 0, while
    // the ramp keeps its value until 06:00.
    out << " ramp " << Num(clock->value_intensity) << " emission ";
    if (clock->mat_emision) out << Num(clock->mat_emision->GetFloat("_Emission"));
    else out << "(no material)";
    out << std::endl;
    return R::Ok();
  });
}

}  // namespace

// Stays outside the unnamed namespace because register.cpp declares it and passes it on by name.
void AddWorldCommands(Console& console) {
  AddMaterialExpectation(console);
  AddRenderExpectations(console);
  AddClockCommands(console);
}

}  // namespace muatan

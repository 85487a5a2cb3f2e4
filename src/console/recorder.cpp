#include "console/recorder.h"

#include <charconv>
#include <cmath>
#include <ostream>
#include <vector>

#include "base/services.h"
#include "physics/physics.h"

namespace muatan {

namespace {

// A stored text holding a line break cannot be written on one line of a script.
bool OneLine(std::string_view text) { return text.find_first_of("\r\n") == std::string_view::npos; }

}  // namespace

SessionRecorder::SessionRecorder(Console& console, std::ostream& out)
    : console_(console), engine_(console.GetEngine()), out_(out) {}

SessionRecorder::~SessionRecorder() {
  if (begun_) engine_.GetInput().SetListener(nullptr);
  if (followsClock_) engine_.Clock().UseSystemClock();
}

std::string SessionRecorder::Word(std::string_view text) {
  const bool plain = !text.empty() && text.find_first_of(" \t\"\\") == std::string_view::npos;
  if (plain) return std::string(text);
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

std::string SessionRecorder::Number(float value) {
  // The console reads a double and keeps its float: the float's own shortest text where that
  // comes back to the same float, else the text of its exact double, which always does.
  char text[64];
  if (const auto [end, ec] = std::to_chars(text, text + sizeof text, value); ec == std::errc()) {
    std::string shortest(text, end);
    double back = 0;
    if (Console::ParseFloat(shortest, back) && static_cast<float>(back) == value) return shortest;
  }
  return Exact(value);
}

std::string SessionRecorder::Exact(double value) {
  char text[64];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc() ? std::string(text, end) : "0";
}

std::string SessionRecorder::PathOf(const SceneNode& node) {
  const Scene* scene = node.GetScene();
  return Word(scene ? scene->Name() + ":" + node.Path() : node.Path());
}

void SessionRecorder::Line(const std::string& text) {
  if (!begun_ || ended_) return;
  FlushFrames();
  *sink_ << text << '\n';
}

void SessionRecorder::FlushFrames() {
  if (pendingFrames_ == 0) return;
  *sink_ << "frames " << pendingFrames_ << '\n';
  pendingFrames_ = 0;
}

void SessionRecorder::PickerColour(const Colour& c) {
  if (pickerColour_ == c) return;
  pickerColour_ = c;
  Line("colour " + Number(c.r) + " " + Number(c.g) + " " + Number(c.b) + " " + Number(c.a));
}

void SessionRecorder::PickAsked() {
  if (!begun_ || ended_ || sink_ == &held_) return;
  FlushFrames();
  sink_ = &held_;
}

void SessionRecorder::PickAnswered(const std::optional<std::filesystem::path>& picture) {
  if (sink_ != &held_) return;
  sink_ = &out_;
  if (picture) {
    out_ << "# the picture " << picture->string() << " (replay with the same --gallery)\n";
    out_ << "gallery pick " << Word(picture->filename().string()) << '\n';
  } else {
    out_ << "gallery cancel\n";
  }
  out_ << held_.str();
  held_.str("");
}

void SessionRecorder::Begin(uint32_t seed, std::string_view about) {
  if (begun_) return;
  begun_ = true;
  out_ << "# " << about << "\n"
       << "# Play it again with: muatan --headless --temp-data --script FILE\n"
       << "recording start\n";
  engine_.Random().Seed(seed);
  out_ << "seed " << seed << '\n';
  LocalClock& clock = engine_.Clock();
  followsClock_ = !clock.Pinned();
  hour_ = clock.Hour();
  clock.SetHour(hour_);
  out_ << "clock hour " << hour_ << '\n';
  for (const PrefStore::Entry& e : engine_.Prefs().Snapshot()) {
    if (e.isInt) out_ << "pref set-int " << Word(e.key) << ' ' << e.intValue << '\n';
    else if (OneLine(e.stringValue) && OneLine(e.key)) out_ << "pref set-string " << Word(e.key) << ' ' << Word(e.stringValue) << '\n';
    else out_ << "# the key " << Word(e.key) << " holds a line break and is not written\n";
  }
  const EngineTime& t = engine_.Time();
  out_ << "timing " << Exact(t.time) << ' ' << Exact(t.unscaledTime) << ' ' << t.frameCount << ' ' << Number(t.timeScale)
       << ' ' << Exact(engine_.GetPhysics().CarriedSeconds()) << '\n';
  // The scenes begin again at once in the game too, so that both start from the store as written.
  const std::string active = engine_.ActiveSceneName();
  std::vector<std::string> others;
  for (const auto& scene : engine_.LoadedScenes())
    if (!SameSceneName(scene->Name(), active)) others.push_back(scene->Name());
  if (!active.empty()) {
    engine_.LoadSceneNow(active, LoadMode::Single);
    out_ << "load " << Word(active) << " now\n";
  }
  for (const std::string& name : others) {
    engine_.LoadSceneNow(name, LoadMode::Additive);
    out_ << "load-additive " << Word(name) << " now\n";
  }
  Input& input = engine_.GetInput();
  for (const std::string& key : input.DeviceKeys()) out_ << "key down " << Word(key) << '\n';
  for (const auto& [axis, value] : input.DeviceAxes()) {
    axes_[axis] = value;
    if (value != 0) out_ << "axis " << Word(axis) << ' ' << Number(value) << '\n';
  }
  input.SetListener([this](const Input::Change& change) { OnInput(change); });
  out_.flush();
}

void SessionRecorder::OnInput(const Input::Change& change) {
  if (muted_) return;
  const std::string name = Word(change.name);
  switch (change.kind) {
    case Input::Change::Kind::Press: return Line("key down " + name);
    case Input::Change::Kind::Release: return Line("key up " + name);
    case Input::Change::Kind::Tap: return Line("key tap " + name);
    case Input::Change::Kind::Axis: {
      auto it = axes_.find(change.name);
      if (it != axes_.end() ? it->second == change.value : change.value == 0) return;  // no change
      axes_[std::string(change.name)] = change.value;
      return Line("axis " + name + " " + Number(change.value));
    }
  }
}

void SessionRecorder::Press(const SceneNode& button) { Line("press " + PathOf(button)); }
void SessionRecorder::Hold(const SceneNode& control) { Line("hold " + PathOf(control)); }
void SessionRecorder::Release(const SceneNode& control) { Line("release " + PathOf(control)); }
void SessionRecorder::Turn(const SceneNode& wheel, float degrees) { Line("turn " + PathOf(wheel) + " " + Number(degrees)); }
void SessionRecorder::FocusLost() { Line("focus lost"); }
void SessionRecorder::AdClosed() { Line("ad close"); }
void SessionRecorder::AdWaited() { Line("ad wait"); }

void SessionRecorder::DragStage(float referencePixels) {
  if (referencePixels != 0) Line("drag-stage " + Number(referencePixels));
}

void SessionRecorder::AfterScriptLine(std::string_view line, const ConsoleResult& result, bool screenOnly) {
  muted_ = false;
  const size_t start = line.find_first_not_of(" \t\r");
  if (start == std::string_view::npos) return;
  std::string text(line.substr(start));
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) text.pop_back();
  if (text.front() == '#') return Line(text);
  if (result.kind == ConsoleResult::Kind::Failed || result.kind == ConsoleResult::Kind::Error)
    return Line("# did not hold in the window (" + result.message.substr(0, result.message.find('\n')) + "): " + text);
  if (screenOnly || result.kind == ConsoleResult::Kind::Quit) return Line("# in the window: " + text);
  const ConsoleArgs words = Console::Split(text);
  // A recording played while this one runs keeps its marks out of this one.
  if (!words.empty() && words[0] == "recording") return Line("# played: " + text);
  // The script sets the hour from here on.
  if (!words.empty() && words[0] == "clock") followsClock_ = false;
  Line(text);
}

void SessionRecorder::BeforeFrame() {
  muted_ = true;
  if (!begun_ || ended_ || !followsClock_) return;
  LocalClock& clock = engine_.Clock();
  clock.UseSystemClock();
  const int hour = clock.Hour();
  clock.SetHour(hour);
  if (hour != hour_) {
    hour_ = hour;
    Line("clock hour " + std::to_string(hour));
  }
}

void SessionRecorder::AfterFrame(std::optional<float> measuredSeconds) {
  muted_ = false;
  if (!begun_ || ended_) return;
  if (measuredSeconds) {
    Line("frame " + Number(EngineTime::ClampFrame(*measuredSeconds)));
  } else if (++pendingFrames_ >= kFramesPerLine) {
    FlushFrames();
  }
  out_.flush();
}

void SessionRecorder::End() {
  if (!begun_ || ended_) return;
  FlushFrames();
  if (sink_ == &held_) {
    // Never answered: the replay's pick finds no answer and is cancelled, as the player left it.
    sink_ = &out_;
    out_ << "# the gallery chooser was still open; its pick was not answered\n" << held_.str();
    held_.str("");
  }
  out_ << "# The state the session reached:\n";
  if (!engine_.ActiveSceneName().empty()) out_ << "expect active-scene " << Word(engine_.ActiveSceneName()) << '\n';
  out_ << "expect paused " << (engine_.Paused() ? "yes" : "no") << '\n';
  std::string error;
  if (const SceneNode* player = console_.ResolvePath("tag:Player", error)) {
    const Vec3 p = player->Position();
    out_ << "expect position tag:Player " << Number(p.x) << ' ' << Number(p.y) << ' ' << Number(p.z) << '\n';
  }
  for (const PrefStore::Entry& e : engine_.Prefs().Snapshot()) {
    if (e.isInt) out_ << "expect pref " << Word(e.key) << ' ' << e.intValue << '\n';
    else if (OneLine(e.stringValue) && OneLine(e.key)) out_ << "expect pref " << Word(e.key) << ' ' << Word(e.stringValue) << '\n';
  }
  out_ << "recording end\n";
  out_.flush();
  ended_ = true;
  engine_.GetInput().SetListener(nullptr);
  if (followsClock_) engine_.Clock().UseSystemClock();
  followsClock_ = false;
}

}  // namespace muatan

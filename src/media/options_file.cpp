#include "media/options_file.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace muatan {

namespace {

constexpr std::array<ActionInfo, kPlayerActionCount> kActions{{
    {PlayerAction::Throttle, "throttle", "", "Up, W", "righttrigger"},
    {PlayerAction::Brake, "brake", "", "Down, S", "lefttrigger"},
    {PlayerAction::SteerLeft, "steer_left", "", "Left, A", ""},
    {PlayerAction::SteerRight, "steer_right", "", "Right, D", ""},
    {PlayerAction::Handbrake, "handbrake", "Space", "Space", "b"},
    {PlayerAction::Reset, "reset", "R", "R", "y"},
    {PlayerAction::Horn, "horn", "K", "K", "leftshoulder"},
    {PlayerAction::Lamp, "lamp", "L", "L", "x"},
    {PlayerAction::Interface, "interface", "H", "H", "rightshoulder"},
    {PlayerAction::Back, "back", "Escape", "Escape", "back"},
}};

constexpr std::string_view kPadControls[] = {
    "a",  "b",          "x",           "y",          "back",          "guide",        "start",      "leftstick",
    "rightstick", "leftshoulder", "rightshoulder", "dpup", "dpdown", "dpleft", "dpright", "lefttrigger", "righttrigger"};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::optional<int> WholeNumber(std::string_view s, int lo, int hi) {
  int n = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || n < lo || n > hi) return std::nullopt;
  return n;
}

template <size_t N>
bool OneOf(const std::string_view (&words)[N], std::string_view w) {
  return std::find(std::begin(words), std::end(words), w) != std::end(words);
}

// Key names split by commas; "none" alone is no key. Nothing for an empty or unprintable name.
std::optional<std::vector<std::string>> KeyList(std::string_view value) {
  if (Lower(value) == "none") return std::vector<std::string>{};
  std::vector<std::string> keys;
  while (true) {
    const size_t comma = value.find(',');
    const std::string_view name = Trim(value.substr(0, comma));
    if (name.empty()) return std::nullopt;
    for (unsigned char c : name)
      if (c < 0x20 || c == 0x7f) return std::nullopt;
    keys.emplace_back(name);
    if (comma == std::string_view::npos) return keys;
    value.remove_prefix(comma + 1);
  }
}

std::string JoinKeys(const std::vector<std::string>& keys) {
  if (keys.empty()) return "none";
  std::string out;
  for (const std::string& k : keys) out += (out.empty() ? "" : ", ") + k;
  return out;
}

// Applies one name and value; the reason it cannot, or nothing when it did.
std::optional<std::string> Apply(PlayerOptions& o, const std::string& name, std::string_view value) {
  const std::string word = Lower(value);
  auto percent = [&](int& out) -> std::optional<std::string> {
    if (auto n = WholeNumber(value, 0, 100)) return out = *n, std::nullopt;
    return "not a whole percent from 0 to 100";
  };
  if (name == "volume.master") return percent(o.masterVolumePercent);
  if (name == "volume.engine") return percent(o.engineVolumePercent);
  if (name == "volume.effects") return percent(o.effectsVolumePercent);
  if (name == "window.fullscreen") {
    if (word == "yes" || word == "no") return o.fullscreen = word == "yes", std::nullopt;
    return "not yes or no";
  }
  if (name == "window.size") {
    const size_t x = word.find('x');
    const auto w = x == std::string::npos ? std::nullopt : WholeNumber(std::string_view(word).substr(0, x), 1, 16384);
    const auto h = x == std::string::npos ? std::nullopt : WholeNumber(std::string_view(word).substr(x + 1), 1, 16384);
    if (!w || !h) return "not WIDTHxHEIGHT in pixels";
    o.windowWidth = *w, o.windowHeight = *h;
    return std::nullopt;
  }
  if (name == "render.quality") {
    if (OneOf(kQualityWords, word)) return o.quality = word, std::nullopt;
    return "not low, medium or high";
  }
  if (name == "text.size") {
    if (OneOf(kTextSizeWords, word)) return o.textSize = word, std::nullopt;
    return "not small, normal or large";
  }
  for (const ActionInfo& a : kActions) {
    if (name == "key." + std::string(a.word)) {
      auto keys = KeyList(value);
      if (!keys) return "not key names split by commas, or none";
      o.KeysOf(a.action) = std::move(*keys);
      return std::nullopt;
    }
    if (name == "pad." + std::string(a.word)) {
      if (word == "none") return o.PadOf(a.action).clear(), std::nullopt;
      if (IsPadControl(word)) return o.PadOf(a.action) = word, std::nullopt;
      return "not a gamepad button or trigger";
    }
  }
  return "no such option";
}

}  // namespace

const std::array<ActionInfo, kPlayerActionCount>& PlayerActions() { return kActions; }

const ActionInfo& InfoOf(PlayerAction action) { return kActions[static_cast<size_t>(action)]; }

bool IsPadControl(std::string_view name) { return OneOf(kPadControls, name); }

float TextScaleOf(std::string_view textSize) {
  if (textSize == "small") return 0.85f;
  if (textSize == "large") return 1.2f;
  return 1.0f;
}

std::array<std::vector<std::string>, kPlayerActionCount> PlayerOptions::DefaultKeys() {
  std::array<std::vector<std::string>, kPlayerActionCount> keys;
  for (const ActionInfo& a : kActions) keys[static_cast<size_t>(a.action)] = *KeyList(a.defaultKeys);
  return keys;
}

std::array<std::string, kPlayerActionCount> PlayerOptions::DefaultPads() {
  std::array<std::string, kPlayerActionCount> pads;
  for (const ActionInfo& a : kActions) pads[static_cast<size_t>(a.action)] = a.defaultPad;
  return pads;
}

void PlayerOptions::BindKey(PlayerAction action, const std::string& key) {
  for (auto& list : keys) std::erase(list, key);
  KeysOf(action) = {key};
}

void PlayerOptions::BindPad(PlayerAction action, const std::string& control) {
  for (std::string& pad : pads)
    if (pad == control) pad.clear();
  PadOf(action) = control;
}

void PlayerOptions::ResetBinding(PlayerAction action) {
  const std::vector<std::string> defaults = *KeyList(InfoOf(action).defaultKeys);
  for (auto& list : keys)
    std::erase_if(list, [&](const std::string& k) { return std::find(defaults.begin(), defaults.end(), k) != defaults.end(); });
  KeysOf(action) = defaults;
  const std::string pad(InfoOf(action).defaultPad);
  if (!pad.empty())
    for (std::string& p : pads)
      if (p == pad) p.clear();
  PadOf(action) = pad;
}

ReadOptions ParseOptions(std::string_view text) {
  ReadOptions read;
  int number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    line = Trim(line);
    if (line.empty()) continue;
    const size_t equals = line.find('=');
    std::optional<std::string> why;
    if (equals == std::string_view::npos) why = "no \"=\"";
    else why = Apply(read.options, Lower(Trim(line.substr(0, equals))), Trim(line.substr(equals + 1)));
    if (why) read.ignored.push_back("line " + std::to_string(number) + " (" + std::string(line) + "): " + *why);
  }
  return read;
}

std::string SetOption(PlayerOptions& options, std::string_view name, std::string_view value) {
  return Apply(options, Lower(Trim(name)), Trim(value)).value_or("");
}

std::string OptionValue(const PlayerOptions& options, std::string_view name) {
  const std::string text = FormatOptions(options), start = "\n" + Lower(name) + " = ";
  const size_t at = text.find(start);
  if (at == std::string::npos) return {};
  const size_t from = at + start.size();
  return text.substr(from, text.find('\n', from) - from);
}

std::string FormatOptions(const PlayerOptions& o) {
  std::string out =
      "# Muatan's options, written by the game when one changes in its settings. Each line is\n"
      "# name = value; \"#\" starts a comment. A line the game cannot read is ignored (the log says\n"
      "# which) and that option takes its default.\n"
      "\n"
      "# Sound volumes, whole percent from 0 to 100.\n";
  out += "volume.master = " + std::to_string(o.masterVolumePercent) + "\n";
  out += "volume.engine = " + std::to_string(o.engineVolumePercent) + "\n";
  out += "volume.effects = " + std::to_string(o.effectsVolumePercent) + "\n";
  out += "\n# The window: full screen (yes or no) and its size in pixels when it is a window.\n";
  out += std::string("window.fullscreen = ") + (o.fullscreen ? "yes" : "no") + "\n";
  out += "window.size = " + std::to_string(o.windowWidth) + "x" + std::to_string(o.windowHeight) + "\n";
  out += "\n# The world's detail: low, medium or high. The interface's text: small, normal or large.\n";
  out += "render.quality = " + o.quality + "\n";
  out += "text.size = " + o.textSize + "\n";
  out +=
      "\n# Keys: keyboard key names split by commas (none for no key), and one gamepad button or\n"
      "# trigger (a b x y back start leftshoulder rightshoulder lefttrigger righttrigger\n"
      "# leftstick rightstick dpup dpdown dpleft dpright guide, or none). The left stick steers.\n";
  for (const ActionInfo& a : kActions) {
    out += "key." + std::string(a.word) + " = " + JoinKeys(o.KeysOf(a.action)) + "\n";
    out += "pad." + std::string(a.word) + " = " + (o.PadOf(a.action).empty() ? "none" : o.PadOf(a.action)) + "\n";
  }
  return out;
}

}  // namespace muatan

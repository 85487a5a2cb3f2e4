#include "console/console.h"

#include <charconv>
#include <cmath>
#include <iostream>
#include <sstream>

#include "base/services.h"

namespace muatan {

namespace {

// Depth first, a parent before its children, so the first match in listing order wins. The
// callable goes down as an lvalue and one instance serves the whole search.
template <class F>
SceneNode* FindInTree(SceneNode& node, F&& match) {
  if (match(node)) return &node;
  for (const auto& c : node.Children())
    if (SceneNode* found = FindInTree(*c, match)) return found;
  return nullptr;
}

}  // namespace

bool ConsoleFamilies::Add(std::string name, AddFn add) {
  // A linear scan over a vector keeps registration order, which AddAllTo replays; the order
  // matters because a later command replaces an earlier one of the same name.
  for (const auto& f : families_)
    if (f.first == name) return false;
  families_.emplace_back(std::move(name), std::move(add));
  return true;
}

void ConsoleFamilies::AddAllTo(Console& console) const {
  for (const auto& f : families_) f.second(console);
}

Console::Console(Engine& engine, std::ostream& out, const ConsoleFamilies& families) : engine_(engine), out_(out) {
  // Core commands go in before the families, so a family that reuses a core name takes that
  // command over. The maps are already built here, as members are initialised before the body
  // runs.
  AddCoreCommands(*this);
  families.AddAllTo(*this);
}

void Console::AddCommand(std::string name, std::string usage, Handler handler) {
  // Assigning through operator[] replaces an existing entry without notice: the last registration
  // of a name wins. Expectations and print topics follow the same rule.
  commands_[std::move(name)] = {std::move(usage), std::move(handler)};
}

void Console::AddExpectation(std::string name, std::string usage, Handler handler) {
  expectations_[std::move(name)] = {std::move(usage), std::move(handler)};
}

void Console::AddPrintTopic(std::string name, std::string usage, Handler handler) {
  printTopics_[std::move(name)] = {std::move(usage), std::move(handler)};
}

ConsoleResult Console::PrintTopic(const ConsoleArgs& topicAndArgs) {
  if (topicAndArgs.empty()) return ConsoleResult::Error("print what? try help");
  auto it = printTopics_.find(topicAndArgs.front());
  if (it == printTopics_.end()) return ConsoleResult::Error("nothing to print called \"" + topicAndArgs.front() + "\"");
  ConsoleArgs args(topicAndArgs.begin() + 1, topicAndArgs.end());
  return it->second.handler(*this, args);
}

std::string Console::Help() const {
  std::string help =
      "TEXT arguments with spaces are quoted: expect text /Canvas/Title \"Two words\"\n"
      "OP is one of < <= > >= != as a word of its own; without it an expectation is equality\n"
      "commands:\n";
  // The maps are ordered by name, so each section is alphabetical whatever order the entries were
  // added in.
  for (const auto& [name, e] : commands_) help += "  " + e.usage + "\n";
  for (const auto& [name, e] : printTopics_) help += "  print " + e.usage + "\n";
  help += "expect clauses (also for until):\n";
  for (const auto& [name, e] : expectations_) help += "  expect " + e.usage + "\n";
  return help;
}

ConsoleArgs Console::Split(std::string_view line) {
  ConsoleArgs words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    // Trailing blanks end the loop here; without this check they would add an empty last word.
    if (i >= line.size()) break;
    std::string word;
    // Quotes only switch this flag and are dropped, so they may open in mid-word: a"b c"d is the
    // one word ab cd, and "" is an empty word. A quote left open takes in the rest of the line.
    bool quoted = false;
    while (i < line.size() && (quoted || !std::isspace(static_cast<unsigned char>(line[i])))) {
      char c = line[i++];
      if (c == '"') quoted = !quoted;
      else if (c == '\\' && quoted && i < line.size()) word += line[i++];
      else word += c;
    }
    words.push_back(std::move(word));
  }
  return words;
}

ConsoleResult Console::Execute(std::string_view line) {
  size_t start = line.find_first_not_of(" \t\r");
  // A # starts a comment only as the first non-blank character; further along it is part of a
  // word. Counting \r as blank lets empty lines of a CRLF script pass.
  if (start == std::string_view::npos || line[start] == '#') return ConsoleResult::Ok();
  ConsoleArgs words = Split(line);
  // Split treats more characters as space than the test above, so a line holding just a form feed
  // gets this far with no words, and front() below needs one.
  if (words.empty()) return ConsoleResult::Ok();
  auto it = commands_.find(words.front());
  if (it == commands_.end()) return ConsoleResult::Error("unknown command \"" + words.front() + "\"; try help");
  ConsoleArgs args(words.begin() + 1, words.end());
  // Expect and PrintTopic catch nothing themselves, so an exception from a clause or topic run by
  // a command also ends here and is reported as an Error.
  try {
    return it->second.handler(*this, args);
  } catch (const std::exception& e) {
    return ConsoleResult::Error(e.what());
  }
}

ConsoleResult Console::Expect(const ConsoleArgs& clause) {
  if (clause.empty()) return ConsoleResult::Error("expect what? try help");
  auto it = expectations_.find(clause.front());
  if (it == expectations_.end()) return ConsoleResult::Error("unknown expectation \"" + clause.front() + "\"");
  ConsoleArgs args(clause.begin() + 1, clause.end());
  return it->second.handler(*this, args);
}

int Console::RunScript(std::istream& in, std::ostream& err, bool interactive) {
  std::string line;
  int number = 0;
  if (interactive) out_ << "> " << std::flush;
  while (std::getline(in, line)) {
    ++number;
    ConsoleResult r = Execute(line);
    if (r.kind == ConsoleResult::Kind::Quit) return 0;
    if (r.kind != ConsoleResult::Kind::Ok) {
      const char* what = r.kind == ConsoleResult::Kind::Failed ? "failed" : "error";
      err << "line " << number << ": " << what << ": " << line << "\n  " << r.message << std::endl;
      if (!interactive) return r.kind == ConsoleResult::Kind::Failed ? 1 : 2;
    }
    if (interactive) out_ << "> " << std::flush;
  }
  if (ConsoleResult end = AtEndOfScript(number); end.kind != ConsoleResult::Kind::Ok) {
    err << "line " << number << ": error: " << end.message << std::endl;
    return 2;
  }
  return 0;
}

ConsoleResult Console::AtEndOfScript(int lines) const {
  if (!recordingOpen_) return ConsoleResult::Ok();
  return ConsoleResult::Error("the recording stops after line " + std::to_string(lines) +
                              " without its end mark (recording end): it was cut off, and what it held up to "
                              "there has been played");
}

void Console::RunFrames(long long count) {
  for (long long i = 0; i < count && !engine_.QuitRequested(); ++i) {
    if (beforeFrame_) beforeFrame_();
    engine_.RunFrame();
  }
}

void Console::RunMeasuredFrame(float seconds) {
  if (engine_.QuitRequested()) return;
  if (beforeFrame_) beforeFrame_();
  if (!engine_.MainThread().WaitForPromised(Engine::kPromisedWait))
    engine_.GetLog().Warning("work promised from another thread is still not done; the frame runs without it");
  engine_.RunFrame(seconds);
}

bool Console::ParseInt(std::string_view text, long long& out) {
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The whole text must be consumed: "12x" is refused, though out already holds 12 by then.
  // Overflow is refused through ec, and from_chars takes no leading space or plus sign.
  return ec == std::errc() && p == text.data() + text.size();
}

bool Console::ParseFloat(std::string_view text, double& out) {
  // strtod needs a terminating null, which a string_view does not promise, hence the copy.
  std::string s(text);
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  // Comparing end with the end of the text refuses trailing characters, and isfinite refuses nan,
  // inf and values that overflow to infinity.
  return !s.empty() && end == s.c_str() + s.size() && std::isfinite(out);
}

bool Console::ParseIntIn(std::string_view text, long long min, long long max, long long& out) {
  // Parsed into a local so that out keeps its old value when the number is refused. Both bounds
  // are inclusive.
  long long v;
  if (!ParseInt(text, v) || v < min || v > max) return false;
  out = v;
  return true;
}

bool Console::ParseFloatIn(std::string_view text, double min, double max, double& out) {
  double v;
  if (!ParseFloat(text, v) || v < min || v > max) return false;
  out = v;
  return true;
}

bool Console::ParseBool(std::string_view text, bool& out) {
  if (text == "true") return out = true, true;
  if (text == "false") return out = false, true;
  return false;
}

SceneScript* Console::FirstScript(std::string_view className, std::string& error) {
  const ClassInfo* cls = engine_.Registry().Find(className);
  if (!cls) {
    error = "no script class \"" + std::string(className) + "\"";
    return nullptr;
  }
  auto scripts = engine_.ScriptsOf(*cls);
  if (scripts.empty()) {
    error = "no live " + std::string(className);
    return nullptr;
  }
  return scripts.front();
}

bool Console::ReadField(std::string_view classDotField, FieldView& view, std::string& error) {
  // The first dot divides class from field; any later dot stays in the field name.
  size_t dot = classDotField.find('.');
  if (dot == std::string_view::npos) {
    error = "expected CLASS.FIELD, got \"" + std::string(classDotField) + "\"";
    return false;
  }
  SceneScript* s = FirstScript(classDotField.substr(0, dot), error);
  if (!s) return false;
  std::string_view name = classDotField.substr(dot + 1);
  const FieldInfo* field = s->Class().FindField(name);
  if (!field) {
    error = s->Class().name + " has no field \"" + std::string(name) + "\"";
    return false;
  }
  view = field->get(*s);
  return true;
}

// The order of the tests decides ambiguous text. Prefixes tag: and @ come first, so tag:A:/B is
// the tag "A:/B"; the scene form comes before the plain path, so /X:/Y asks for a scene called
// "/X".
SceneNode* Console::ResolvePath(std::string_view path, std::string& error) {
  if (path.starts_with("tag:")) {
    std::string_view tag = path.substr(4);
    // Inactive nodes are skipped, so a tag lookup can miss a node that its path would find.
    // `expect active` relies on this.
    auto match = [&](SceneNode& n) { return n.ActiveInHierarchy() && n.CompareTag(tag); };
    for (const auto& scene : engine_.LoadedScenes())
      for (const auto& r : scene->Roots())
        if (SceneNode* found = FindInTree(*r, match)) return found;
    for (const auto& r : engine_.KeptScene().Roots())
      if (SceneNode* found = FindInTree(*r, match)) return found;
    error = "no active node tagged \"" + std::string(tag) + "\"";
    return nullptr;
  }
  if (path.starts_with("@")) {
    std::string_view rest = path.substr(1);
    size_t dot = rest.find('.');
    // An index is read only after a field; without a dot, the whole text, brackets included, is
    // taken as the class name.
    if (dot == std::string_view::npos) {
      SceneScript* s = FirstScript(rest, error);
      return s ? &s->Node() : nullptr;
    }
    size_t index = 0;
    std::string_view field = rest;
    if (size_t bracket = rest.find('['); bracket != std::string_view::npos) {
      long long i = 0;
      // For @Foo.items[2], rest has 12 characters and the bracket is at 9, so the digits start at
      // 10 and run for 12 - 9 - 2 = 1. Testing for the closing bracket first keeps that length
      // from going below zero when the text ends in "[". Empty brackets fail in ParseInt.
      if (rest.back() != ']' || !ParseInt(rest.substr(bracket + 1, rest.size() - bracket - 2), i) || i < 0) {
        error = "bad index in \"" + std::string(path) + "\"";
        return nullptr;
      }
      index = static_cast<size_t>(i);
      field = rest.substr(0, bracket);
    }
    FieldView view;
    if (!ReadField(field, view, error)) return nullptr;
    if (view.kind != FieldView::Kind::Nodes) {
      error = std::string(field) + " is not a reference field";
      return nullptr;
    }
    // Without [I] the index is 0, the field's first reference. An empty slot is reported just like
    // an index past the end.
    if (index >= view.nodes.size() || !view.nodes[index]) {
      error = std::string(path) + " names no node";
      return nullptr;
    }
    return view.nodes[index];
  }
  if (size_t colon = path.find(":/"); colon != std::string_view::npos) {
    std::string_view sceneName = path.substr(0, colon);
    // The slash stays with the inner path: Town:/A/B gives "Town" and "/A/B".
    std::string_view inner = path.substr(colon + 1);
    const Scene* scene = engine_.FindScene(sceneName);
    // The kept scene answers to its name only when the engine's own lookup finds no scene.
    if (!scene && SameSceneName(sceneName, engine_.KeptScene().Name())) scene = &engine_.KeptScene();
    if (!scene) {
      error = "scene \"" + std::string(sceneName) + "\" is not loaded";
      return nullptr;
    }
    if (SceneNode* n = scene->Find(inner)) return n;
    error = "no node " + std::string(inner) + " in " + scene->Name();
    return nullptr;
  }
  if (path.starts_with("/")) {
    for (const auto& scene : engine_.LoadedScenes())
      if (SceneNode* n = scene->Find(path)) return n;
    if (SceneNode* n = engine_.KeptScene().Find(path)) return n;
    error = "no node " + std::string(path);
    return nullptr;
  }
  error = "not a path: \"" + std::string(path) + "\" (use /Root/Child, Scene:/Root, tag:NAME or @CLASS[.FIELD])";
  return nullptr;
}

}  // namespace muatan

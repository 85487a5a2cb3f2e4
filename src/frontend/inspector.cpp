/*
 * Draws a debugging overlay with ImGui and lets its user change the running game. Events enter
 * through TakesEvent, which tells the caller whether to keep them from the game, and Draw rebuilds
 * the windows from the engine's current state whenever the inspector is open. Edits to properties
 * and fields become console command lines, run by the same Console as the prompt, and they leave a
 * trace in the shared history. Create must run with the GL context current, since it starts
 * ImGui's renderer there.
 */
#include "frontend/inspector.h"

#include <SDL2/SDL.h>
#include <imgui.h>
#include <imgui_stdlib.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>

#include "console/console_values.h"

namespace muatan {

namespace {

// ImGui keeps one current context per thread; each call switches to this inspector's own.
class UseContext {
 public:
  explicit UseContext(ImGuiContext* c) : previous_(ImGui::GetCurrentContext()) { ImGui::SetCurrentContext(c); }
  // Runs on early returns too, so a caller's own ImGui context is current again after each public
  // call.
  ~UseContext() { ImGui::SetCurrentContext(previous_); }
  UseContext(const UseContext&) = delete;
  UseContext& operator=(const UseContext&) = delete;

 private:
  ImGuiContext* previous_;
};

bool IsMouseEvent(Uint32 type) {
  return type == SDL_MOUSEMOTION || type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP || type == SDL_MOUSEWHEEL ||
         type == SDL_FINGERDOWN || type == SDL_FINGERUP || type == SDL_FINGERMOTION;
}

bool IsKeyboardEvent(Uint32 type) { return type == SDL_KEYDOWN || type == SDL_KEYUP || type == SDL_TEXTINPUT; }

ImVec4 LevelColour(LogLevel level) {
  switch (level) {
    case LogLevel::Warning: return {1.0f, 0.8f, 0.3f, 1};
    case LogLevel::Error: return {1.0f, 0.4f, 0.4f, 1};
    default: return {0.85f, 0.85f, 0.85f, 1};
  }
}

}  // namespace

// The console writes into out_, which is declared before it and so is constructed first. The frame
// times start as a full ring of zeros, so indexing works before the first RecordFrame.
Inspector::Inspector(Engine& engine, const ConsoleFamilies& families, SDL_Window* window)
    : engine_(engine), console_(engine, out_, families), window_(window), frameMs_(kFramesGraphed, 0.0f) {}

std::unique_ptr<Inspector> Inspector::Create(Engine& engine, const ConsoleFamilies& families, SDL_Window* window,
                                             std::string& error) {
  std::unique_ptr<Inspector> inspector(new Inspector(engine, families, window));
  inspector->context_ = ImGui::CreateContext();
  UseContext use(inspector->context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the inspector's windows start where they always start
  io.LogFilename = nullptr;
  ImGui::StyleColorsDark();
  // Without a window this backend never starts, and TakesEvent and Draw feed ImGui's input, size
  // and time by hand.
  if (window) inspector->sdlBackend_ = ImGui_ImplSDL2_InitForOpenGL(window, SDL_GL_GetCurrentContext());
  inspector->glBackend_ = ImGui_ImplOpenGL3_Init("#version 330 core");
  // Returning here destroys the half-built inspector; its destructor shuts down just the backends
  // whose flags are set.
  if (!inspector->glBackend_) {
    error = "the inspector's renderer cannot start";
    return nullptr;
  }
  return inspector;
}

Inspector::~Inspector() {
  if (!context_) return;
  {
    // The backends keep their data in the current context, so they shut down while it is current.
    // The inner block then restores the previous context before this one is destroyed.
    UseContext use(context_);
    if (glBackend_) ImGui_ImplOpenGL3_Shutdown();
    if (sdlBackend_) ImGui_ImplSDL2_Shutdown();
  }
  ImGui::DestroyContext(context_);
}

bool Inspector::TakesEvent(const SDL_Event& e) {
  // While closed, ImGui is fed nothing and the game gets the event.
  if (!open_) return false;
  UseContext use(context_);
  ImGuiIO& io = ImGui::GetIO();
  if (sdlBackend_) {
    ImGui_ImplSDL2_ProcessEvent(&e);
  } else if (e.type == SDL_MOUSEMOTION) {
    // Without the SDL backend, pointer motion and the left button are all that reaches ImGui.
    io.MousePos = ImVec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
  } else if ((e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) && e.button.button == SDL_BUTTON_LEFT) {
    io.MousePos = ImVec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
    io.MouseDown[0] = e.type == SDL_MOUSEBUTTONDOWN;
  }
  // Whether ImGui wants the pointer or the keys is known from the last drawn frame.
  if (IsMouseEvent(e.type)) return io.WantCaptureMouse;
  if (IsKeyboardEvent(e.type)) return io.WantCaptureKeyboard;
  // Other events, such as window changes, still go on to the game even though the backend has seen
  // them.
  return false;
}

void Inspector::RecordFrame(float seconds) {
  // Overwrites the oldest entry; after the step below, nextFrame_ marks the one that is now
  // oldest, which Draw uses as the graph's starting point.
  frameMs_[nextFrame_] = seconds * 1000.0f;
  nextFrame_ = (nextFrame_ + 1) % frameMs_.size();
}

void Inspector::Remember(std::string line) {
  history_.push_back(std::move(line));
  while (history_.size() > kHistoryKept) history_.pop_front();
}

void Inspector::RunCommand(const std::string& line) {
  // A blank line is dropped before it can enter the history.
  if (line.find_first_not_of(" \t") == std::string::npos) return;
  Remember("> " + line);
  // Emptying the text also discards what commands run through Set have printed; clear() resets the
  // stream's error flags, which str("") leaves alone.
  out_.str("");
  out_.clear();
  const ConsoleResult r = console_.Execute(line);
  std::istringstream printed(out_.str());
  // Printed text is split so that kHistoryKept counts lines, not commands.
  for (std::string l; std::getline(printed, l);) Remember(l);
  switch (r.kind) {
    case ConsoleResult::Kind::Ok: break;
    case ConsoleResult::Kind::Failed: Remember("failed: " + r.message); break;
    case ConsoleResult::Kind::Quit: engine_.Quit(); break;
    default: Remember("error: " + r.message); break;
  }
  scrollToEnd_ = true;
}

std::string Inspector::PathOf(const SceneNode& node) {
  std::string path = node.Path();
  if (const Scene* scene = node.GetScene()) path = scene->Name() + ":" + path;
  // The quotes go around the scene name as well, so a space in either part keeps the path one
  // word: "My Scene:/Car".
  if (path.find(' ') != std::string::npos) path = "\"" + path + "\"";
  return path;
}

// Unlike RunCommand, this records the command and an error but not the printed output, and hands
// the result back to the caller.
ConsoleResult Inspector::Set(const std::string& line) {
  Remember("> " + line);
  const ConsoleResult r = console_.Execute(line);
  if (r.kind != ConsoleResult::Kind::Ok) Remember("error: " + r.message);
  return r;
}

ConsoleResult Inspector::SetProperty(const SceneNode& node, const ComponentInfo& type, const PropertyInfo& property,
                                     const std::string& words) {
  // The words go in as typed, without added quotes, giving a line such as: set prop Main:/Lamp
  // Light.range 5
  return Set("set prop " + PathOf(node) + " " + type.name + "." + property.name + " " + words);
}

ConsoleResult Inspector::SetField(const SceneNode& node, const SceneScript& script, const FieldInfo& field,
                                  const std::string& words) {
  return Set("set field " + PathOf(node) + " " + script.Class().name + "." + field.name + " " + words);
}

bool Inspector::Editable(const FieldView& view) {
  using K = FieldView::Kind;
  // Checked before the kind, so a list is refused whatever its kind says.
  if (view.list) return false;
  switch (view.kind) {
    case K::Int:
    case K::Float:
    case K::Bool:
    case K::String:
    case K::Colour:
    case K::Vec3:
    case K::Rotation: return true;
    default: return false;
  }
}

// The box is rebuilt on each draw from the live value. While it is being typed into, editWords_
// stands in for that value, so a script changing it does not wipe out the typing. `key` tells
// apart boxes whose labels are equal.
bool Inspector::EditBox(const std::string& key, const std::string& label, const std::string& shown, std::string& typed) {
  typed = editing_ == key ? editWords_ : shown;
  ImGui::SetNextItemWidth(-150);
  const bool entered = ImGui::InputText(label.c_str(), &typed, ImGuiInputTextFlags_EnterReturnsTrue);
  if (ImGui::IsItemActive()) editing_ = key, editWords_ = typed;
  // Leaving the box without Enter drops the typed words and shows the live value again. The key
  // test matters when another box has already become active in this frame: its claim on editing_
  // must not be cleared.
  if (entered || (ImGui::IsItemDeactivated() && editing_ == key)) editing_.clear();
  return entered;
}

// Keeps a NodeRef instead of the raw pointer; DrawSelection asks it for the node each time and
// handles null.
void Inspector::Select(SceneNode* node) { selected_ = node ? node->Self() : NodeRef(); }

void Inspector::DrawTree(SceneNode& node) {
  ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
  if (node.Children().empty()) flags |= ImGuiTreeNodeFlags_Leaf;
  if (selected_.Get() == &node) flags |= ImGuiTreeNodeFlags_Selected;
  if (!node.ActiveInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.55f, 0.55f, 0.55f, 1));
  // The node's address serves as the ImGui id, so siblings with the same name open and close
  // separately.
  const bool opened = ImGui::TreeNodeEx(static_cast<void*>(&node), flags, "%s", node.Name().c_str());
  if (!node.ActiveInHierarchy()) ImGui::PopStyleColor();
  // A click on the arrow opens or closes the branch without changing the selection.
  if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) Select(&node);
  // A closed branch pushed nothing, so it must not reach TreePop. Leaves count as open and do need
  // the pop.
  if (!opened) return;
  for (const auto& child : node.Children()) DrawTree(*child);
  ImGui::TreePop();
}

void Inspector::DrawSelection() {
  SceneNode* node = selected_.Get();
  if (!node) {
    ImGui::TextDisabled("Choose a node in the tree.");
    return;
  }
  ImGui::Text("%s", PathOf(*node).c_str());
  bool active = node->ActiveSelf();
  // Acts on the node directly, not through the console, so it leaves no history line.
  if (ImGui::Checkbox("active", &active)) node->SetActive(active);
  if (!node->Tag().empty() && node->Tag() != "Untagged") ImGui::Text("tag %s", node->Tag().c_str());
  for (const auto& slot : node->Components()) {
    // A component whose key the registry does not know is skipped.
    const ComponentInfo* type = engine_.Components().FindByKey(slot.key);
    if (!type || !ImGui::CollapsingHeader(type->name.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) continue;
    // Components may have properties with the same label; the type name keeps their ImGui ids
    // apart.
    ImGui::PushID(type->name.c_str());
    for (const PropertyInfo& p : type->properties) {
      if (!p.written) continue;
      const std::string shown = ShowView(p.get(*slot.component));
      if (!p.sceneSets) {
        ImGui::Text("%s = %s", p.name.c_str(), shown.c_str());
        continue;
      }
      // A box per property: Enter sets what was typed, as the console's `set prop` would.
      std::string words;
      if (EditBox(type->name + "." + p.name, p.name, shown, words)) SetProperty(*node, *type, p, words);
    }
    ImGui::PopID();
  }
  for (const auto& s : node->Scripts()) {
    const std::string header = "<" + s->Class().name + ">";
    if (!ImGui::CollapsingHeader(header.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) continue;
    ImGui::PushID(s.get());
    for (const FieldInfo& f : s->Class().fields) {
      const FieldView view = f.get(*s);
      // Unlike properties, fields that scenes do not set can still be edited; the prefix marks
      // them.
      const std::string label = (f.sceneSets ? "" : "(state) ") + f.name;
      if (!Editable(view)) {
        ImGui::Text("%s = %s", label.c_str(), ShowView(view).c_str());
      } else if (view.kind == FieldView::Kind::Bool) {
        // The checkbox flips a copy; the field itself changes through the console command.
        bool on = view.b;
        if (ImGui::Checkbox(label.c_str(), &on)) SetField(*node, *s, f, on ? "true" : "false");
      } else {
        // As with properties: Enter sets the field, as the console's `set field` would.
        std::string words;
        if (EditBox("<" + s->Class().name + ">." + f.name, label, ShowView(view), words)) SetField(*node, *s, f, words);
      }
    }
    ImGui::PopID();
  }
}

void Inspector::DrawLog() {
  const auto& lines = engine_.GetLog().Lines();
  ImGuiListClipper clipper;
  clipper.Begin(static_cast<int>(lines.size()));
  // The clipper yields just the range of lines in view, so a long log does not cost a draw call
  // for each line.
  while (clipper.Step())
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      const LogLine& l = lines[static_cast<size_t>(i)];
      ImGui::TextColored(LevelColour(l.level), "%s %s", LevelName(l.level), l.text.c_str());
    }
  // Follows new lines only while the view is already at the bottom, so scrolling up to read is not
  // disturbed.
  if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
}

void Inspector::DrawConsole() {
  const float promptHeight = ImGui::GetFrameHeightWithSpacing();
  // The negative height leaves room below for one row, the prompt.
  ImGui::BeginChild("history", ImVec2(0, -promptHeight));
  for (const std::string& line : history_) ImGui::TextUnformatted(line.c_str());
  // The flag works once, after a command, so the user can scroll back afterwards. It has to be
  // used inside the child, whose scroll position it moves.
  if (scrollToEnd_) ImGui::SetScrollHereY(1.0f), scrollToEnd_ = false;
  ImGui::EndChild();
  ImGui::SetNextItemWidth(-1);
  if (ImGui::InputTextWithHint("##prompt", "a console command (help lists them)", &prompt_,
                               ImGuiInputTextFlags_EnterReturnsTrue)) {
    RunCommand(prompt_);
    prompt_.clear();
    // Enter takes the focus away from the box; -1 names the item just drawn, so the next command
    // can be typed at once.
    ImGui::SetKeyboardFocusHere(-1);
  }
}

// Backend frames start before ImGui::NewFrame, and Render comes before the draw data is read.
// Begin and BeginChild need their End calls even when they return false, while tree nodes, tab
// bars and tab items are closed only when they returned true.
void Inspector::Draw(int width, int height) {
  if (!open_) return;
  UseContext use(context_);
  ImGuiIO& io = ImGui::GetIO();
  ImGui_ImplOpenGL3_NewFrame();
  if (sdlBackend_) {
    ImGui_ImplSDL2_NewFrame();
  } else {
    // Off screen the caller gives the size, and each draw counts as a sixtieth of a second.
    io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    io.DeltaTime = 1.0f / 60.0f;
  }
  ImGui::NewFrame();
  const ImVec2 screen = io.DisplaySize;

  // The positions apply on a window's first use, so later moves by the user last for this
  // inspector's lifetime. At a height of 720 the upper window ends at 454.4, and the lower one
  // runs from 462.4 to 712, leaving 8 pixels free below.
  ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(screen.x * 0.36f, screen.y * 0.62f), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowBgAlpha(0.92f);
  if (ImGui::Begin("Inspector")) {
    ImGui::BeginChild("tree", ImVec2(0, ImGui::GetContentRegionAvail().y * 0.45f), true);
    for (const auto& scene : engine_.LoadedScenes()) {
      if (!ImGui::TreeNodeEx(scene.get(), ImGuiTreeNodeFlags_DefaultOpen, "%s", scene->Name().c_str())) continue;
      for (const auto& root : scene->Roots()) DrawTree(*root);
      ImGui::TreePop();
    }
    // The heading appears only when some node is kept.
    if (!engine_.KeptScene().Roots().empty() &&
        ImGui::TreeNodeEx(&engine_.KeptScene(), ImGuiTreeNodeFlags_DefaultOpen, "kept between scenes")) {
      for (const auto& root : engine_.KeptScene().Roots()) DrawTree(*root);
      ImGui::TreePop();
    }
    ImGui::EndChild();
    ImGui::BeginChild("selection");
    DrawSelection();
    ImGui::EndChild();
  }
  ImGui::End();

  ImGui::SetNextWindowPos(ImVec2(8, screen.y * 0.62f + 16), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(screen.x - 16, screen.y * 0.38f - 24), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowBgAlpha(0.92f);
  if (ImGui::Begin("Console")) {
    float worst = 0;
    for (float ms : frameMs_) worst = std::max(worst, ms);
    // The newest entry sits one before nextFrame_. Adding the size first avoids going below zero
    // in unsigned arithmetic: for 0 it gives 239.
    const float last = frameMs_[(nextFrame_ + frameMs_.size() - 1) % frameMs_.size()];
    // Rounds to tenths in whole numbers: 16.67 becomes 167, shown as 16.7.
    const std::string overlay = "frame " + std::to_string(static_cast<int>(last * 10 + 0.5f) / 10) + "." +
                                std::to_string(static_cast<int>(last * 10 + 0.5f) % 10) + " ms";
    // The scale reaches at least 34 ms, so small variations in fast frames do not fill the graph;
    // a slower frame raises it.
    ImGui::PlotLines("##frames", frameMs_.data(), static_cast<int>(frameMs_.size()), static_cast<int>(nextFrame_),
                     overlay.c_str(), 0.0f, std::max(worst, 34.0f), ImVec2(ImGui::GetContentRegionAvail().x, 48));
    if (ImGui::BeginTabBar("tabs")) {
      if (ImGui::BeginTabItem("console")) {
        DrawConsole();
        ImGui::EndTabItem();
      }
      if (ImGui::BeginTabItem("log")) {
        ImGui::BeginChild("log");
        DrawLog();
        ImGui::EndChild();
        ImGui::EndTabItem();
      }
      ImGui::EndTabBar();
    }
  }
  ImGui::End();

  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace muatan

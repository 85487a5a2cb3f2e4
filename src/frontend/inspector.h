#pragma once
// The in-game inspector and console, toggled with F1: the node tree of every loaded scene, the
// chosen node's components and scripts with their values read through the registries (component
// properties and script fields editable live, through the console's `set prop` and `set field`;
// references are shown, not edited), the log, a frame-time graph, and a prompt that runs console
// commands. Drawn with Dear ImGui over the frame; while it has the mouse
// or the keyboard, the game does not get them.

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_video.h>

#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "scene/component_registry.h"
#include "engine/engine.h"

struct ImGuiContext;

namespace muatan {

class Inspector {
 public:
  // `window`: the window whose events it reads; none off screen, where it only draws. None, with
  // `error` set, when ImGui's GL renderer cannot start.
  static std::unique_ptr<Inspector> Create(Engine& engine, const ConsoleFamilies& families, SDL_Window* window,
                                           std::string& error);
  Inspector(const Inspector&) = delete;
  Inspector& operator=(const Inspector&) = delete;
  ~Inspector();

  bool IsOpen() const { return open_; }
  void SetOpen(bool open) { open_ = open; }

  // A window event while the inspector is open. True when it takes the event (it has the mouse or
  // the keyboard), so the game must not see it.
  bool TakesEvent(const SDL_Event& e);
  // The time a frame took, for the graph.
  void RecordFrame(float seconds);
  // Draws the inspector over the bound framebuffer of `width` x `height` pixels, when open.
  void Draw(int width, int height);

  // The prompt: runs `line` as a console command; the line, what it printed and its verdict join
  // the history.
  void RunCommand(const std::string& line);
  const std::deque<std::string>& History() const { return history_; }
  // Sets a property of a node's component from the words typed into its box, as `set prop` does.
  ConsoleResult SetProperty(const SceneNode& node, const ComponentInfo& type, const PropertyInfo& property,
                            const std::string& words);
  // Sets a field of one of a node's scripts from the words typed into its box, as `set field` does.
  ConsoleResult SetField(const SceneNode& node, const SceneScript& script, const FieldInfo& field,
                         const std::string& words);
  // Whether a field's box takes typing: numbers, flags, text, colours and vectors, not references
  // or lists.
  static bool Editable(const FieldView& view);
  // The node whose components and scripts the inspector shows.
  void Select(SceneNode* node);
  SceneNode* Selected() const { return selected_.Get(); }

  // The console PATH that names this node: SCENE:/PATH (the kept nodes' scene included), quoted
  // when it has a space.
  static std::string PathOf(const SceneNode& node);

  static constexpr size_t kFramesGraphed = 240;
  static constexpr size_t kHistoryKept = 500;

 private:
  Inspector(Engine& engine, const ConsoleFamilies& families, SDL_Window* window);
  void DrawTree(SceneNode& node);
  void DrawSelection();
  void DrawLog();
  void DrawConsole();
  void Remember(std::string line);
  ConsoleResult Set(const std::string& line);
  // A box showing `shown` under `label`; true with `typed` set when Enter ends the typing.
  bool EditBox(const std::string& key, const std::string& label, const std::string& shown, std::string& typed);

  Engine& engine_;
  std::ostringstream out_;
  Console console_;
  SDL_Window* window_;
  ImGuiContext* context_ = nullptr;
  bool sdlBackend_ = false, glBackend_ = false;
  bool open_ = false;
  NodeRef selected_;
  std::vector<float> frameMs_;
  size_t nextFrame_ = 0;
  std::deque<std::string> history_;
  std::string prompt_;
  std::string editing_;      // the box being typed into ("" for none) and its words
  std::string editWords_;
  bool scrollToEnd_ = false;
};

}  // namespace muatan

#include "engine/scene_builder.h"

#include <nlohmann/json.hpp>

#include "engine/component_registry.h"
#include "engine/engine.h"

namespace muatan {

using nlohmann::json;

SceneBuilder::SceneBuilder(Engine& engine, const NodeFileData& data, int depth)
    : engine_(engine), data_(data), depth_(depth) {}

std::vector<std::unique_ptr<SceneNode>> SceneBuilder::Build() {
  std::vector<std::unique_ptr<SceneNode>> roots;
  std::vector<SceneNode*> made(data_.nodes.size(), nullptr);
  for (size_t i = 0; i < data_.nodes.size(); ++i) {
    const NodeData& nd = data_.nodes[i];
    try {
      std::unique_ptr<SceneNode> node = MakeNode(nd);
      made[i] = node.get();
      Register(*node, nd.path);
      if (nd.parent < 0) {
        roots.push_back(std::move(node));
      } else {
        SceneNode* parent = made[nd.parent];
        node->parent_ = parent;
        parent->children_.push_back(std::move(node));
      }
    } catch (const LoadError& e) {
      throw LoadError(data_.file + ": " + nd.path + ": " + e.what());
    }
  }
  // Fields are set once every node and script of the file exists, so references can point
  // anywhere in the file.
  for (auto& [script, sd] : fieldsToSet_) {
    const std::string where = data_.file + ": " + script->Node().Path() + ": " + sd->className;
    for (auto it = sd->fields.begin(); it != sd->fields.end(); ++it) {
      const FieldInfo* field = script->Class().FindField(it.key());
      if (!field) throw LoadError(where + " has no field \"" + it.key() + "\"");
      if (!field->sceneSets) throw LoadError(where + "." + it.key() + " is the script's own state, not scene data");
      try {
        field->set(*script, it.value(), *this);
      } catch (const LoadError& e) {
        throw LoadError(where + "." + it.key() + ": " + e.what());
      }
    }
  }
  for (const BindingData& b : data_.bindings) {
    try {
      BuildBinding(b);
    } catch (const LoadError& e) {
      throw LoadError(data_.file + ": binding of " + b.button + ": " + e.what());
    }
  }
  return roots;
}

std::unique_ptr<SceneNode> SceneBuilder::MakeNode(const NodeData& nd) {
  std::unique_ptr<SceneNode> node;
  if (!nd.prefab.empty()) {
    // A prefab copy: its own file builds it, in its own path space; the entry renames and places it.
    PrefabRef prefab = Prefab(nd.prefab);
    SceneBuilder inner(engine_, *prefab.data, depth_ + 1);
    auto roots = inner.Build();
    node = std::move(roots.front());
    node->name_ = nd.name;
    for (SceneScript* s : inner.Scripts()) scripts_.push_back(s);
    // Inner paths become reachable under this entry's path.
    std::vector<std::pair<SceneNode*, std::string>> stack{{node.get(), nd.path}};
    while (!stack.empty()) {
      auto [n, path] = stack.back();
      stack.pop_back();
      if (n != node.get()) Register(*n, path);
      for (auto& c : n->children_) stack.push_back({c.get(), path + "/" + c->name_});
    }
    if (nd.tag != "Untagged") node->tag_ = nd.tag;
    if (!nd.active) node->activeSelf_ = false;
    if (!(nd.position == Vec3{})) node->localPosition_ = nd.position;
    if (!(nd.euler == Vec3{})) node->localRotation_ = Quat::Euler(nd.euler);
    if (!(nd.scale == Vec3{1, 1, 1})) node->localScale_ = nd.scale;
  } else {
    node = std::make_unique<SceneNode>(engine_, nd.name);
    node->tag_ = nd.tag;
    node->activeSelf_ = nd.active;
    node->localPosition_ = nd.position;
    node->localRotation_ = Quat::Euler(nd.euler);
    node->localScale_ = nd.scale;
  }
  BuildComponents(*node, nd.components);
  BuildScripts(*node, nd);
  return node;
}

void SceneBuilder::Register(SceneNode& node, const std::string& path) { byPath_[path] = &node; }

// Components are read only through the component registry. One the node already has (a prefab
// copy's) takes the properties given over its own; the type's hook runs only for a new one.
void SceneBuilder::BuildComponents(SceneNode& node, const json& components) {
  if (!components.is_object()) throw LoadError("components must be an object");
  for (auto it = components.begin(); it != components.end(); ++it) {
    const ComponentInfo* info = engine_.Components().Find(it.key());
    if (!info) throw LoadError("unknown component \"" + it.key() + "\"");
    info->AddTo(node, engine_, it.value(), *this);
  }
}

void SceneBuilder::BuildScripts(SceneNode& node, const NodeData& nd) {
  for (const ScriptData& sd : nd.scripts) {
    const ClassInfo* cls = engine_.Registry().Find(sd.className);
    if (!cls) throw LoadError("unknown script class \"" + sd.className + "\"");
    ScriptPtr script = cls->create(engine_.scriptArena_);
    script->node_ = &node;
    script->class_ = cls;
    script->order_ = engine_.NextScriptOrder();
    scripts_.push_back(script.get());
    fieldsToSet_.push_back({script.get(), &sd});
    node.scripts_.push_back(std::move(script));
  }
}

void SceneBuilder::BuildBinding(const BindingData& b) {
  UiButton* button = NodeAt(b.button).Get<UiButton>();
  if (!button) throw LoadError("node " + b.button + " has no UiButton");
  SceneNode& target = NodeAt(b.target);
  const ClassInfo* cls = engine_.Registry().Find(b.className);
  if (!cls) throw LoadError("unknown script class \"" + b.className + "\"");
  if (!target.GetScript(*cls)) throw LoadError("node " + b.target + " has no script " + b.className);
  const MethodInfo* method = cls->FindMethod(b.method);
  if (!method) throw LoadError(b.className + " has no method \"" + b.method + "\"");
  MethodArg arg;
  switch (method->arg) {
    case ArgKind::None:
      if (!b.arg.is_null()) throw LoadError(b.method + " takes no argument");
      break;
    case ArgKind::Int:
      try {
        arg = detail::ExpectInt(b.arg);
      } catch (const LoadError& e) {
        throw LoadError(b.method + " takes an integer: " + e.what());
      }
      break;
    case ArgKind::Float:
      try {
        arg = detail::ExpectNumber(b.arg);
      } catch (const LoadError& e) {
        throw LoadError(b.method + " takes a number: " + e.what());
      }
      break;
    case ArgKind::String:
      if (!b.arg.is_string()) throw LoadError(b.method + " takes a string");
      arg = b.arg.get<std::string>();
      break;
  }
  button->bindings.push_back({target.Self(), cls, method, std::move(arg)});
}

SceneNode& SceneBuilder::NodeAt(std::string_view path) {
  auto it = byPath_.find(std::string(path));
  if (it == byPath_.end()) throw LoadError("no node at " + std::string(path) + " in this file");
  return *it->second;
}

MaterialRef SceneBuilder::Material(std::string_view name) { return engine_.GetAssets().Material(name); }

PrefabRef SceneBuilder::Prefab(std::string_view name) {
  if (depth_ > 8) throw LoadError("prefabs nest too deep at \"" + std::string(name) + "\"");
  return {std::string(name), engine_.GetAssets().Prefab(name)};
}

MeshRef SceneBuilder::MeshAsset(std::string_view name) { return engine_.GetAssets().Mesh(name); }

}  // namespace muatan

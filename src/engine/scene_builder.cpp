#include "engine/scene_builder.h"

#include "engine/engine.h"

namespace muatan {

namespace {

using nlohmann::json;

// Reads the properties of one component; an unknown property is an error.
class Props {
 public:
  Props(const std::string& component, const json& j) : component_(component), j_(j) {
    if (!j.is_object()) throw LoadError(component + " must be an object");
  }
  template <class F>
  void Read(const char* key, F&& read) {
    if (!j_.contains(key)) return;
    seen_.push_back(key);
    try {
      read(j_[key]);
    } catch (const LoadError& e) {
      throw LoadError(component_ + "." + key + ": " + e.what());
    }
  }
  void Done() const {
    for (auto it = j_.begin(); it != j_.end(); ++it) {
      bool known = false;
      for (const char* k : seen_) known = known || it.key() == k;
      if (!known) throw LoadError(component_ + " has no property \"" + it.key() + "\"");
    }
  }

 private:
  std::string component_;
  const json& j_;
  std::vector<const char*> seen_;
};

bool ExpectBool(const json& j) {
  if (!j.is_boolean()) throw LoadError("expected true or false");
  return j.get<bool>();
}

}  // namespace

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

void SceneBuilder::BuildComponents(SceneNode& node, const json& components) {
  for (auto it = components.begin(); it != components.end(); ++it) {
    const std::string& kind = it.key();
    Props p(kind, it.value());
    if (kind == "TextLabel") {
      auto& c = node.Add<TextLabel>();
      p.Read("text", [&](const json& j) { c.text = detail::ExpectString(j); });
      p.Read("colour", [&](const json& j) { c.colour = detail::ExpectColour(j); });
    } else if (kind == "FillImage") {
      auto& c = node.Add<FillImage>();
      p.Read("fill", [&](const json& j) { c.fill = detail::ExpectNumber(j); });
      p.Read("sprite", [&](const json& j) { c.sprite.name = detail::ExpectString(j); });
      p.Read("shown", [&](const json& j) { c.shown = ExpectBool(j); });
      p.Read("colour", [&](const json& j) { c.colour = detail::ExpectColour(j); });
    } else if (kind == "UiButton") {
      auto& c = node.Add<UiButton>();
      p.Read("interactable", [&](const json& j) { c.interactable = ExpectBool(j); });
    } else if (kind == "LightSource") {
      auto& c = node.Add<LightSource>();
      p.Read("enabled", [&](const json& j) { c.enabled = ExpectBool(j); });
      p.Read("colour", [&](const json& j) { c.colour = detail::ExpectColour(j); });
      p.Read("intensity", [&](const json& j) { c.intensity = detail::ExpectNumber(j); });
      p.Read("shadows", [&](const json& j) {
        const std::string& s = detail::ExpectString(j);
        if (s == "none") c.shadows = ShadowMode::None;
        else if (s == "soft") c.shadows = ShadowMode::Soft;
        else throw LoadError("expected \"none\" or \"soft\"");
      });
    } else if (kind == "MeshRenderer") {
      auto& c = node.Add<MeshRenderer>();
      p.Read("enabled", [&](const json& j) { c.enabled = ExpectBool(j); });
      p.Read("mesh", [&](const json& j) { c.mesh = MeshAsset(detail::ExpectString(j)); });
      p.Read("material", [&](const json& j) { c.materials = {Material(detail::ExpectString(j))}; });
      p.Read("materials", [&](const json& j) {
        if (!j.is_array()) throw LoadError("expected a list");
        c.materials.clear();
        for (const json& m : j) c.materials.push_back(Material(detail::ExpectString(m)));
      });
      p.Read("castShadows", [&](const json& j) { c.castShadows = ExpectBool(j); });
      p.Read("receiveShadows", [&](const json& j) { c.receiveShadows = ExpectBool(j); });
    } else if (kind == "AudioPlayer") {
      auto& c = node.Add<AudioPlayer>();
      p.Read("clip", [&](const json& j) { c.clip.name = detail::ExpectString(j); });
      p.Read("volume", [&](const json& j) { c.volume = detail::ExpectNumber(j); });
      p.Read("loop", [&](const json& j) { c.loop = ExpectBool(j); });
      p.Read("playOnCreate", [&](const json& j) { c.playOnCreate = ExpectBool(j); });
    } else if (kind == "BoxCollider") {
      auto& c = node.Add<BoxCollider>();
      p.Read("centre", [&](const json& j) { c.centre = detail::ExpectVec3(j); });
      p.Read("size", [&](const json& j) { c.size = detail::ExpectVec3(j); });
      p.Read("trigger", [&](const json& j) { c.trigger = ExpectBool(j); });
      engine_.GetPhysics().Attach(c);
    } else if (kind == "SphereCollider") {
      auto& c = node.Add<SphereCollider>();
      p.Read("centre", [&](const json& j) { c.centre = detail::ExpectVec3(j); });
      p.Read("radius", [&](const json& j) { c.radius = detail::ExpectNumber(j); });
      p.Read("trigger", [&](const json& j) { c.trigger = ExpectBool(j); });
      engine_.GetPhysics().Attach(c);
    } else if (kind == "RigidBody") {
      auto& c = node.Add<RigidBody>();
      p.Read("massKg", [&](const json& j) { c.massKg = detail::ExpectNumber(j); });
      p.Read("centreOfMassM", [&](const json& j) { c.centreOfMassM = detail::ExpectVec3(j); });
      p.Read("linearDamping", [&](const json& j) { c.linearDamping = detail::ExpectNumber(j); });
      p.Read("angularDamping", [&](const json& j) { c.angularDamping = detail::ExpectNumber(j); });
      p.Read("frictionCoefficient", [&](const json& j) { c.frictionCoefficient = detail::ExpectNumber(j); });
      p.Read("restitution", [&](const json& j) { c.restitution = detail::ExpectNumber(j); });
      p.Read("kinematic", [&](const json& j) { c.kinematic = ExpectBool(j); });
      p.Read("useGravity", [&](const json& j) { c.useGravity = ExpectBool(j); });
      if (std::string problem = c.Problem(); !problem.empty()) throw LoadError("RigidBody: " + problem);
      engine_.GetPhysics().Attach(c);
    } else if (kind == "MeshCollider") {
      auto& c = node.Add<MeshCollider>();
      p.Read("mesh", [&](const json& j) { c.mesh = MeshAsset(detail::ExpectString(j)); });
      p.Read("trigger", [&](const json& j) { c.trigger = ExpectBool(j); });
      engine_.GetPhysics().Attach(c);
    } else {
      throw LoadError("unknown component \"" + kind + "\"");
    }
    p.Done();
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
      if (!b.arg.is_number_integer()) throw LoadError(b.method + " takes an integer");
      arg = b.arg.get<int>();
      break;
    case ArgKind::Float:
      if (!b.arg.is_number()) throw LoadError(b.method + " takes a number");
      arg = b.arg.get<float>();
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

#include "engine/scene_builder.h"

#include <algorithm>

#include "scene/assets.h"
#include "scene/component_registry.h"
#include "engine/engine.h"

namespace muatan {

namespace {

// Resolves references written at an entry inside a copy: "/A/B" in the file's path space, a
// path without the leading "/" from the copy's root.
class CopyResolver : public RefResolver {
 public:
  CopyResolver(RefResolver& file, const std::string& copyRoot) : file_(file), root_(copyRoot) {}
  SceneNode& NodeAt(std::string_view path) override {
    // With copy root "/A", the path "B" becomes "/A/B", "." becomes "/A" and "/C" stays as it is.
    // Without a copy root, paths pass through unchanged.
    if (root_.empty() || path.starts_with('/')) return file_.NodeAt(path);
    if (path == ".") return file_.NodeAt(root_);
    return file_.NodeAt(root_ + "/" + std::string(path));
  }
  MaterialRef Material(std::string_view name) override { return file_.Material(name); }
  PrefabRef Prefab(std::string_view name) override { return file_.Prefab(name); }
  MeshRef MeshAsset(std::string_view name) override { return file_.MeshAsset(name); }

 private:
  RefResolver& file_;
  // Held by reference, so the string must outlive the resolver. Finish passes one stored in the
  // Load.
  const std::string& root_;
};

}  // namespace

// State shared by the outermost builder and those of its copies. The queued fields and bindings
// hold plain pointers to builders and file data, which is why the Load keeps both alive.
struct SceneBuilder::Load {
  size_t nodes = 0;
  // The builders of every copy and their prefabs, kept until the fields are set.
  std::vector<std::unique_ptr<SceneBuilder>> builders;
  std::vector<std::shared_ptr<const PrefabData>> prefabs;
  struct Fields {
    SceneScript* script;
    const ScriptData* data;
    SceneBuilder* file;    // whose path space the references are in
    std::string copyRoot;  // where relative references start; empty: none
    std::string where;     // "file: /path: Class"
  };
  std::vector<Fields> fields;  // in the order they are set: inner files first
  std::vector<std::pair<SceneBuilder*, const BindingData*>> bindings;
};

// load_ refers to what ownLoad_ holds, so the class must declare ownLoad_ first.
SceneBuilder::SceneBuilder(Engine& engine, const NodeFileData& data)
    : engine_(engine), data_(data), ownLoad_(std::make_unique<Load>()), load_(*ownLoad_) {}

// The chain starts with the prefab's own name, so a prefab that copies itself is caught at the
// first copy.
SceneBuilder::SceneBuilder(Engine& engine, const PrefabData& data)
    : engine_(engine), data_(data), ownLoad_(std::make_unique<Load>()), load_(*ownLoad_), chain_{data.name} {}

// ownLoad_ stays null here, which marks a nested builder and keeps Build from finishing the shared
// load early.
SceneBuilder::SceneBuilder(Engine& engine, const NodeFileData& data, Load& load, std::vector<std::string> chain)
    : engine_(engine), data_(data), load_(load), chain_(std::move(chain)) {}

// Defined here because destroying ownLoad_ needs the complete Load type.
SceneBuilder::~SceneBuilder() = default;

std::vector<std::unique_ptr<SceneNode>> SceneBuilder::Build() {
  // The workers read the load's prefabs and models ahead; the models its nodes name are taken in
  // before the first node is built.
  if (ownLoad_) {
    engine_.GetAssets().Prefetch(data_);
    engine_.GetAssets().TakeModelsOf(data_);
  }
  std::vector<std::unique_ptr<SceneNode>> roots = BuildNodes();
  if (ownLoad_) Finish();
  return roots;
}

std::vector<std::unique_ptr<SceneNode>> SceneBuilder::BuildNodes() {
  std::vector<std::unique_ptr<SceneNode>> roots;
  for (const NodeData& nd : data_.nodes) {
    try {
      if (nd.override) {
        auto it = byPath_.find(nd.path);
        if (it == byPath_.end())
          throw LoadError("override of a node the copy at " + CopyRootOf(nd.path) + " does not have");
        Change(*it->second, nd, CopyRootOf(nd.path));
        continue;
      }
      if (byPath_.contains(nd.path))
        throw LoadError("the copy at " + CopyRootOf(nd.path) +
                        " already has a node at this path; mark the entry \"override\": true to change it");
      std::unique_ptr<SceneNode> node;
      if (!nd.prefab.empty()) {
        node = MakeCopy(nd);
      } else {
        CountNode();
        node = std::make_unique<SceneNode>(engine_, static_cast<NodeHost&>(engine_), nd.name);
        node->tag_ = nd.tag;
        node->activeSelf_ = nd.active;
        node->localPosition_ = nd.position;
        node->localRotation_ = Quat::Euler(nd.euler);
        node->localScale_ = nd.scale;
        BuildComponents(*node, nd.components);
        BuildScripts(*node, nd, nd.insideCopy ? CopyRootOf(nd.path) : std::string());
        Register(*node, nd.path, nd.insideCopy);
      }
      if (nd.parent < 0) {
        roots.push_back(std::move(node));
      } else {
        const std::string parentPath = nd.path.substr(0, nd.path.rfind('/'));
        auto parent = byPath_.find(parentPath);
        if (parent == byPath_.end())
          throw LoadError("the copy at " + CopyRootOf(nd.path) + " has no node " + parentPath + " to add it to");
        node->parent_ = parent->second;
        parent->second->children_.push_back(std::move(node));
      }
    } catch (const LoadError& e) {
      throw LoadError(data_.file + ": " + nd.path + ": " + e.what());
    }
  }
  for (const BindingData& b : data_.bindings) load_.bindings.push_back({this, &b});
  return roots;
}

// Fields are set once every node and script of the load exists, so references can point anywhere
// in their file, including nodes outer files added to its copies.
void SceneBuilder::Finish() {
  for (const Load::Fields& f : load_.fields) {
    CopyResolver resolver(*f.file, f.copyRoot);
    for (const auto& [name, value] : f.data->fields.AsRecord()) {
      const FieldInfo* field = f.script->Class().FindField(name);
      if (!field) throw LoadError(f.where + " has no field \"" + name + "\"");
      if (!field->sceneSets) throw LoadError(f.where + "." + name + " is the script's own state, not scene data");
      try {
        field->set(*f.script, value, resolver);
      } catch (const LoadError& e) {
        throw LoadError(f.where + "." + name + ": " + e.what());
      }
    }
  }
  for (auto& [file, b] : load_.bindings) {
    try {
      file->BuildBinding(*b);
    } catch (const LoadError& e) {
      throw LoadError(file->data_.file + ": binding of " + b->button + ": " + e.what());
    }
  }
}

std::unique_ptr<SceneNode> SceneBuilder::MakeCopy(const NodeData& nd) {
  // A copy: the prefab's own builder makes it in the prefab's path space; this entry renames it
  // and changes what it writes.
  if (auto seen = std::find(chain_.begin(), chain_.end(), nd.prefab); seen != chain_.end()) {
    // With the chain A, B and a new copy of A, the message shows "A -> B -> A".
    std::string cycle;
    for (auto it = seen; it != chain_.end(); ++it) cycle += *it + " -> ";
    throw LoadError("prefabs copy each other in a cycle: " + cycle + nd.prefab);
  }
  if (chain_.size() >= static_cast<size_t>(kMaxPrefabNesting))
    throw LoadError("copies of prefabs nest deeper than " + std::to_string(kMaxPrefabNesting) + " at \"" +
                    nd.prefab + "\"");
  PrefabRef prefab = Prefab(nd.prefab);
  load_.prefabs.push_back(prefab.data);
  // Each copy extends its own copy of the chain, so the same prefab may be placed twice side by
  // side without counting as a cycle.
  std::vector<std::string> chain = chain_;
  chain.push_back(nd.prefab);
  load_.builders.push_back(std::unique_ptr<SceneBuilder>(new SceneBuilder(engine_, *prefab.data, load_, chain)));
  SceneBuilder& inner = *load_.builders.back();
  std::vector<std::unique_ptr<SceneNode>> roots = inner.BuildNodes();
  std::unique_ptr<SceneNode> node = std::move(roots.front());
  // Taken before the rename, because the inner builder's paths keep the prefab's root name. If
  // root "Door" is renamed "Gate", the inner builder still knows it as "/Door".
  const std::string innerRoot = "/" + node->name_;
  node->name_ = nd.name;
  // Scripts are passed up one level at a time, so the outermost builder ends up with those of
  // every copy.
  for (SceneScript* s : inner.Scripts()) scripts_.push_back(s);
  // The copy's nodes become reachable under this entry's path (and, for a copy placed inside
  // another copy, in that copy's path space too).
  std::vector<std::pair<SceneNode*, std::string>> stack{{node.get(), nd.path}};
  while (!stack.empty()) {
    auto [n, path] = stack.back();
    stack.pop_back();
    Register(*n, path, nd.insideCopy);
    for (auto& c : n->children_) stack.push_back({c.get(), path + "/" + c->name_});
  }
  // Added only after the walk above; otherwise Register would send the nodes back to the inner
  // builder that made them.
  copies_.push_back({nd.path, &inner, innerRoot});
  Change(*node, nd, nd.path);
  return node;
}

// Applies an entry to a node that a copy already made. Only values the entry wrote are changed, so
// the rest keep what the prefab gave them. Components and scripts are merged or added, and field
// values are queued for Finish.
void SceneBuilder::Change(SceneNode& node, const NodeData& nd, const std::string& copyRoot) {
  if (nd.written.tag) node.tag_ = nd.tag;
  if (nd.written.active) node.activeSelf_ = nd.active;
  if (nd.written.position) node.localPosition_ = nd.position;
  if (nd.written.euler) node.localRotation_ = Quat::Euler(nd.euler);
  if (nd.written.scale) node.localScale_ = nd.scale;
  BuildComponents(node, nd.components);
  BuildScripts(node, nd, copyRoot);
  for (const ScriptData& fs : nd.fieldSets) {
    const ClassInfo* cls = engine_.Registry().Find(fs.className);
    if (!cls) throw LoadError("unknown script class \"" + fs.className + "\"");
    std::vector<SceneScript*> matching;
    for (const ScriptPtr& s : node.scripts_)
      if (&s->Class() == cls) matching.push_back(s.get());
    if (matching.empty()) throw LoadError("\"fields\" of " + fs.className + ": the node has no such script");
    if (matching.size() > 1)
      throw LoadError("\"fields\" of " + fs.className + ": the node has " + std::to_string(matching.size()) +
                      " such scripts; which one to set is unclear");
    load_.fields.push_back({matching.front(), &fs, this, copyRoot, data_.file + ": " + nd.path + ": " + fs.className});
  }
}

// Records a node under its path here and, if it was added inside a copy, in that copy's builder
// too. With a copy at "/Gate" whose inner root is "/Door", "/Gate/Lamp" is also registered there
// as "/Door/Lamp", and so on into deeper copies. The test for "/" keeps "/Gate2" from counting as
// part of "/Gate".
void SceneBuilder::Register(SceneNode& node, const std::string& path, bool added) {
  byPath_[path] = &node;
  if (!added) return;
  for (const Copy& c : copies_)
    if (path.size() > c.path.size() && path.starts_with(c.path) && path[c.path.size()] == '/')
      c.builder->Register(node, c.innerRoot + path.substr(c.path.size()), true);
}

// Picks the innermost copy by the longest matching path: with copies at "/A" and "/A/B", "/A/B/C"
// gives "/A/B". The result is empty when the path lies in no copy.
std::string SceneBuilder::CopyRootOf(const std::string& path) const {
  const Copy* best = nullptr;
  for (const Copy& c : copies_)
    if ((path == c.path || (path.starts_with(c.path) && path[c.path.size()] == '/')) &&
        (!best || c.path.size() > best->path.size()))
      best = &c;
  return best ? best->path : std::string();
}

void SceneBuilder::CountNode() {
  // The total covers the whole load, copies included, and a load of exactly kMaxNodesPerLoad nodes
  // still passes.
  if (++load_.nodes <= kMaxNodesPerLoad) return;
  std::string chain;
  for (const std::string& name : chain_) chain += (chain.empty() ? "" : " -> ") + name;
  throw LoadError("more than " + std::to_string(kMaxNodesPerLoad) + " nodes in one load" +
                  (chain.empty() ? "" : " (reached in copies of " + chain + ")"));
}

// Components are read only through the component registry. One the node already has (a prefab
// copy's) takes the properties given over its own; the type's hook runs only for a new one.
void SceneBuilder::BuildComponents(SceneNode& node, const Value& components) {
  if (!components.IsRecord()) throw LoadError("components must be an object");
  for (const auto& [name, properties] : components.AsRecord()) {
    const ComponentInfo* info = engine_.Components().Find(name);
    if (!info) throw LoadError("unknown component \"" + name + "\"");
    info->AddTo(node, engine_.ComponentSystems(), properties, *this);
  }
}

void SceneBuilder::BuildScripts(SceneNode& node, const NodeData& nd, const std::string& copyRoot) {
  for (const ScriptData& sd : nd.scripts) {
    const ClassInfo* cls = engine_.Registry().Find(sd.className);
    if (!cls) throw LoadError("unknown script class \"" + sd.className + "\"");
    ScriptPtr script = cls->create(engine_.scriptArena_);
    // create only constructs the object. Its class must be set before Finish, which looks up the
    // fields through it.
    script->node_ = &node;
    script->class_ = cls;
    script->order_ = engine_.NextScriptOrder();
    // The plain pointers are taken before the move below empties script; they stay valid because
    // only ownership moves.
    scripts_.push_back(script.get());
    load_.fields.push_back({script.get(), &sd, this, copyRoot, data_.file + ": " + nd.path + ": " + sd.className});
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
      if (!b.arg.IsNone()) throw LoadError(b.method + " takes no argument");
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
      if (!b.arg.IsText()) throw LoadError(b.method + " takes a string");
      arg = b.arg.AsText();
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

PrefabRef SceneBuilder::Prefab(std::string_view name) { return {std::string(name), engine_.GetAssets().Prefab(name)}; }

MeshRef SceneBuilder::MeshAsset(std::string_view name) { return engine_.GetAssets().Mesh(name); }

}  // namespace muatan

// Commands on any registered component property and any script field, through the registries:
// `set prop`, `set field`, `expect prop`, `expect field` and `print node`.

#include "console/console.h"
#include "console/console_values.h"

namespace muatan {

namespace {

using R = ConsoleResult;

// What the console's values name: nodes by console PATH, assets by name.
class ConsoleRefs : public RefResolver {
 public:
  explicit ConsoleRefs(Console& c) : c_(c) {}
  // A reference cannot say that nothing was found, so a path that does not resolve leaves by
  // LoadError. SetFromWords catches it and turns it into the command's Error.
  SceneNode& NodeAt(std::string_view path) override {
    std::string error;
    SceneNode* n = c_.ResolvePath(path, error);
    if (!n) throw LoadError(error);
    return *n;
  }
  MaterialRef Material(std::string_view name) override { return c_.GetEngine().GetAssets().Material(name); }
  PrefabRef Prefab(std::string_view name) override { return {std::string(name), c_.GetEngine().GetAssets().Prefab(name)}; }
  MeshRef MeshAsset(std::string_view name) override { return c_.GetEngine().GetAssets().Mesh(name); }

 private:
  Console& c_;
};

// Filled step by step by FindProperty and complete only when that returns Ok; after an Error or
// Fail the later pointers may still be null. It owns nothing. An index of -1 means the name
// carried no [I].
struct PropertyAt {
  SceneNode* node = nullptr;
  const ComponentInfo* type = nullptr;
  Component* component = nullptr;
  const PropertyInfo* property = nullptr;
  long long index = -1;
};

// PATH COMPONENT.PROPERTY[I]; Error when the words name nothing, Fail when the node is absent.
R FindProperty(Console& c, const std::string& path, const std::string& name, PropertyAt& at) {
  // The first dot parts the type from the rest: Door.parts[2] gives type Door, property parts and
  // index 2.
  size_t dot = name.find('.');
  if (dot == std::string::npos) return R::Error("expected COMPONENT.PROPERTY, got \"" + name + "\"");
  const std::string typeName = name.substr(0, dot);
  at.type = c.GetEngine().Components().Find(typeName);
  if (!at.type) return R::Error("no component type \"" + typeName + "\"");
  std::string_view property;
  std::string error;
  if (!SplitIndex(std::string_view(name).substr(dot + 1), property, at.index, error)) return R::Error(error);
  at.property = at.type->FindProperty(property);
  if (!at.property) return R::Error(typeName + " has no property \"" + std::string(property) + "\"");
  // The node is looked up after the type and property, so a misspelt name is an Error even when
  // the node is absent too.
  at.node = c.ResolvePath(path, error);
  if (!at.node) return R::Fail(error);
  at.component = at.type->find(*at.node);
  if (!at.component) return R::Fail(at.node->Path() + " has no " + typeName);
  return R::Ok();
}

// Sets what `at` names from the words of `set`, read after the value it holds now.
template <class Target, class Info>
R SetFromWords(Console& c, const std::string& what, Target& target, const Info& info, const FieldView& view,
               const ConsoleArgs& words) {
  const Value value = WordsToValue(info.toValue(target), view, words);
  ConsoleRefs refs(c);
  try {
    info.set(target, value, refs);
  } catch (const LoadError& e) {
    return R::Error(what + ": " + e.what());
  }
  return R::Ok();
}

// set field PATH CLASS.FIELD VALUE...: the field of that node's script of CLASS.
R SetField(Console& c, const ConsoleArgs& a) {
  // The caller has checked for at least four words, so a[1] to a[3] exist: the path, the name and
  // the first value word.
  const std::string& name = a[2];
  const size_t dot = name.find('.');
  if (dot == std::string::npos) return R::Error("expected CLASS.FIELD, got \"" + name + "\"");
  if (name.find('[') != std::string::npos) return R::Error("set field sets a whole field; give every entry of the list");
  std::string error;
  SceneNode* node = c.ResolvePath(a[1], error);
  if (!node) return R::Error(error);
  const std::string_view className = std::string_view(name).substr(0, dot);
  for (const auto& script : node->Scripts()) {
    // The first script of that class decides: a second one of the same class on the node is not
    // reached, and a missing field ends the search at once.
    if (script->Class().name != className) continue;
    const FieldInfo* field = script->Class().FindField(std::string_view(name).substr(dot + 1));
    if (!field) return R::Error(script->Class().name + " has no field \"" + name.substr(dot + 1) + "\"");
    return SetFromWords(c, name, *script, *field, field->get(*script), ConsoleArgs(a.begin() + 3, a.end()));
  }
  return R::Error(node->Path() + " has no script " + std::string(className));
}

void PrintNode(Console& c, const SceneNode& n) {
  std::ostream& out = c.Out();
  out << n.Path() << (n.GetScene() ? " in " + n.GetScene()->Name() : "") << (n.ActiveSelf() ? "" : " (inactive)")
      << "\n";
  for (const auto& slot : n.Components()) {
    // A slot whose key has no registered type is left out, as there is neither a name nor a
    // property list to print for it.
    const ComponentInfo* type = c.GetEngine().Components().FindByKey(slot.key);
    if (!type) continue;
    out << "  " << type->name << "\n";
    for (const auto& p : type->properties)
      out << "    " << p.name << " = " << ShowView(p.get(*slot.component)) << "\n";
  }
  for (const auto& s : n.Scripts()) {
    out << "  <" << s->Class().name << ">\n";
    for (const auto& f : s->Class().fields) out << "    " << f.name << " = " << ShowView(f.get(*s)) << "\n";
  }
  out << std::flush;
}

}  // namespace

void AddPropCommands(Console& console) {
  console.AddCommand("set", "set prop PATH COMPONENT.PROPERTY VALUE... | set field PATH CLASS.FIELD VALUE...",
                     [](Console& c, const ConsoleArgs& a) {
    // Four words are the least that make sense, and they ensure at least one value word for
    // WordsToJson, which reads the first without checking.
    if (a.size() >= 4 && a[0] == "field") return SetField(c, a);
    if (a.size() < 4 || a[0] != "prop")
      return R::Error("usage: set prop PATH COMPONENT.PROPERTY VALUE... | set field PATH CLASS.FIELD VALUE...");
    PropertyAt at;
    // FindProperty is shared with expect prop, where an absent node is a failed expectation. Here
    // nothing is being expected, so Failed becomes Error with the same message.
    if (R r = FindProperty(c, a[1], a[2], at); r.kind != R::Kind::Ok) return r.kind == R::Kind::Failed ? R::Error(r.message) : r;
    // Both refusals come before SetFromWords, so a rejected command leaves the property as it was.
    if (at.index >= 0) return R::Error("set prop sets a whole property; give every entry of the list");
    if (!at.property->sceneSets) return R::Error(a[2] + " is kept by the engine; it cannot be set");
    return SetFromWords(c, a[2], *at.component, *at.property, at.property->get(*at.component),
                        ConsoleArgs(a.begin() + 3, a.end()));
  });
  console.AddExpectation("prop", "prop PATH COMPONENT.PROPERTY[I] [OP] VALUE...", [](Console& c, const ConsoleArgs& a) {
    if (a.size() < 3) return R::Error("usage: expect prop PATH COMPONENT.PROPERTY[I] [OP] VALUE...");
    PropertyAt at;
    if (R r = FindProperty(c, a[0], a[1], at); r.kind != R::Kind::Ok) return r;
    FieldView view = at.property->get(*at.component);
    std::string error;
    // An index replaces the list in view by its entry. This must come before ExpectView, which
    // refuses a whole list.
    if (!PickEntry(a[1], view, at.index, error)) return R::Fail(error);
    return ExpectView(c, a[1], view, ConsoleArgs(a.begin() + 2, a.end()));
  });
  console.AddExpectation("field", "field CLASS.FIELD[I] [OP] VALUE...", [](Console& c, const ConsoleArgs& a) {
    if (a.size() < 2) return R::Error("usage: expect field CLASS.FIELD[I] [OP] VALUE...");
    std::string_view field;
    // Left unset here because SplitIndex writes -1 before it can return.
    long long index;
    std::string error;
    if (!SplitIndex(a[0], field, index, error)) return R::Error(error);
    FieldView view;
    if (!c.ReadField(field, view, error)) return R::Fail(error);
    if (!PickEntry(a[0], view, index, error)) return R::Fail(error);
    return ExpectView(c, a[0], view, ConsoleArgs(a.begin() + 1, a.end()));
  });
  console.AddPrintTopic("node", "node PATH", [](Console& c, const ConsoleArgs& a) {
    if (a.size() != 1) return R::Error("usage: print node PATH");
    std::string error;
    SceneNode* n = c.ResolvePath(a[0], error);
    if (!n) return R::Error(error);
    PrintNode(c, *n);
    return R::Ok();
  });
}

}  // namespace muatan

#pragma once
// The class registry: every script class registers, in one static function next to the class,
// its name, the fields a scene file may set, its own state fields (read by the console and tests,
// not set by scenes) and the methods that buttons, delayed steps and the console call by name.
//
//   struct LoadingManager : SceneScript {
//     static constexpr std::string_view kClassName = "LoadingManager";
//     static void Register(ClassBuilder<LoadingManager>& c) {
//       c.Field("fillloading", &LoadingManager::fillloading).State("time", &LoadingManager::time);
//     }
//   };
//   registry.Add<LoadingManager>();

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "scene/asset_refs.h"
#include "scene/method_arg.h"
#include "scene/node.h"
#include "scene/script.h"
#include "scene/script_arena.h"
#include "scene/value.h"

namespace muatan {

struct LightSource;

// A malformed scene or prefab; the message names what is wrong.
class LoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PrefabData;
// A node tree from assets/prefabs/ that scripts instantiate.
struct PrefabRef {
  std::string name;
  std::shared_ptr<const PrefabData> data;
  explicit operator bool() const { return data != nullptr; }
};

// What a scene file's references resolve against while it is being built.
class RefResolver {
 public:
  virtual ~RefResolver() = default;
  // A node of the file being built, by its path there; throws LoadError when absent.
  virtual SceneNode& NodeAt(std::string_view path) = 0;
  virtual MaterialRef Material(std::string_view name) = 0;
  virtual PrefabRef Prefab(std::string_view name) = 0;
  virtual MeshRef MeshAsset(std::string_view name) = 0;
};

// A field's value as the console and tests read it.
struct FieldView {
  enum class Kind { Int, Float, Bool, String, Colour, Vec3, Rotation, Nodes, Materials, Assets, Other };
  Kind kind = Kind::Other;
  int64_t i = 0;
  double f = 0;
  bool b = false;
  std::string s;
  Colour colour;
  Vec3 v;
  Quat q;
  // Reference fields: the node each entry names (nullptr where it names none). For component and
  // script references, the node that carries them; `lights` and `materials` hold the targets.
  std::vector<SceneNode*> nodes;
  std::vector<LightSource*> lights;
  std::vector<RenderMaterial*> materials;
  std::vector<std::string> assetNames;
  // Lists: every entry as a value of its own (the console reads FIELD[I]).
  bool list = false;
  std::vector<FieldView> entries;
};

struct FieldInfo {
  std::string name;
  bool sceneSets = true;  // false: a state field of the script's own
  std::function<void(SceneScript&, const Value&, RefResolver&)> set;
  std::function<FieldView(const SceneScript&)> get;
  // The value a scene file would be read into (the shape the console's words are read after).
  std::function<Value(const SceneScript&)> toValue;
};

enum class ArgKind { None, Int, Float, String };

struct MethodInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(SceneScript&, const MethodArg&)> call;
};

struct ClassInfo {
  std::string name;
  std::function<ScriptPtr(ScriptArena&)> create;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;
  bool hasFrame = true;
  bool hasLateFrame = true;

  const FieldInfo* FindField(std::string_view field) const;
  const MethodInfo* FindMethod(std::string_view method) const;
};

// How each field type reads from a scene file and shows itself to the console.
template <class M>
struct FieldTraits;

namespace detail {
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
// Each names what it expected, and quotes the value where that helps.
const std::string& ExpectString(const Value& v);
// Numbers are refused, not wrapped or made infinite, when the type cannot hold them.
int ExpectInt(const Value& v);
float ExpectNumber(const Value& v);
bool ExpectBool(const Value& v);
Vec2 ExpectVec2(const Value& v);
Vec3 ExpectVec3(const Value& v);
Colour ExpectColour(const Value& v);
// A vector as Euler degrees, or a rotation.
Quat ExpectRotation(const Value& v);
// A node's path; "" for none.
std::string ExpectNodePath(const Value& v);
// A list's entries; a failing entry's message names its index.
const Value::Entries& ExpectList(const Value& v);
[[noreturn]] void ThrowInEntry(size_t index, const LoadError& e);
}  // namespace detail

template <>
struct FieldTraits<int> {
  static void Set(int& m, const Value& v, RefResolver&) { m = detail::ExpectInt(v); }
  static FieldView Get(const int& m) { FieldView v;
    v.kind = FieldView::Kind::Int;
    v.i = m;
    return v; }
  static Value ToValue(const int& m) { return m; }
};
template <>
struct FieldTraits<float> {
  static void Set(float& m, const Value& v, RefResolver&) { m = detail::ExpectNumber(v); }
  static FieldView Get(const float& m) { FieldView v;
    v.kind = FieldView::Kind::Float;
    v.f = m;
    return v; }
  static Value ToValue(const float& m) { return m; }
};
template <>
struct FieldTraits<bool> {
  static void Set(bool& m, const Value& v, RefResolver&) { m = detail::ExpectBool(v); }
  static FieldView Get(const bool& m) { FieldView v;
    v.kind = FieldView::Kind::Bool;
    v.b = m;
    return v; }
  static Value ToValue(const bool& m) { return m; }
};
template <>
struct FieldTraits<std::string> {
  static void Set(std::string& m, const Value& v, RefResolver&) { m = detail::ExpectString(v); }
  static FieldView Get(const std::string& m) { FieldView v;
    v.kind = FieldView::Kind::String;
    v.s = m;
    return v; }
  static Value ToValue(const std::string& m) { return m; }
};
template <>
struct FieldTraits<Colour> {
  static void Set(Colour& m, const Value& v, RefResolver&) { m = detail::ExpectColour(v); }
  static FieldView Get(const Colour& m) { FieldView v;
    v.kind = FieldView::Kind::Colour;
    v.colour = m;
    return v; }
  static Value ToValue(const Colour& m) { return m; }
};
template <>
struct FieldTraits<Vec3> {
  static void Set(Vec3& m, const Value& v, RefResolver&) { m = detail::ExpectVec3(v); }
  static FieldView Get(const Vec3& m) { FieldView v;
    v.kind = FieldView::Kind::Vec3;
    v.v = m;
    return v; }
  static Value ToValue(const Vec3& m) { return m; }
};
// A pair of numbers [x, y]; the console reads it as a 3-vector with z = 0.
template <>
struct FieldTraits<Vec2> {
  static void Set(Vec2& m, const Value& v, RefResolver&) { m = detail::ExpectVec2(v); }
  static FieldView Get(const Vec2& m) { FieldView v;
    v.kind = FieldView::Kind::Vec3;
    v.v = {m.x, m.y, 0};
    return v; }
  static Value ToValue(const Vec2& m) { return m; }
};
template <>
struct FieldTraits<Quat> {
  static void Set(Quat& m, const Value& v, RefResolver&) { m = detail::ExpectRotation(v); }
  static FieldView Get(const Quat& m) { FieldView v;
    v.kind = FieldView::Kind::Rotation;
    v.q = m;
    return v; }
  static Value ToValue(const Quat& m) { return m; }
};
// Asset references: a name, or none (as written for an empty one).
template <>
struct FieldTraits<MaterialRef> {
  static void Set(MaterialRef& m, const Value& v, RefResolver& r) {
    m = v.IsNone() ? nullptr : r.Material(detail::ExpectString(v));
  }
  static FieldView Get(const MaterialRef& m) {
    FieldView v;
    v.kind = FieldView::Kind::Materials;
    v.materials.push_back(m.get());
    return v;
  }
  static Value ToValue(const MaterialRef& m);
};
template <>
struct FieldTraits<MeshRef> {
  static void Set(MeshRef& m, const Value& v, RefResolver& r) {
    m = v.IsNone() ? nullptr : r.MeshAsset(detail::ExpectString(v));
  }
  static FieldView Get(const MeshRef& m);
  static Value ToValue(const MeshRef& m);
};
template <>
struct FieldTraits<PrefabRef> {
  static void Set(PrefabRef& m, const Value& v, RefResolver& r) {
    m = v.IsNone() ? PrefabRef{} : r.Prefab(detail::ExpectString(v));
  }
  static FieldView Get(const PrefabRef& m) {
    FieldView v;
    v.kind = FieldView::Kind::Assets;
    v.assetNames.push_back(m.name);
    return v;
  }
  static Value ToValue(const PrefabRef& m) { return m ? Value(m.name) : Value(); }
};
template <>
struct FieldTraits<SpriteRef> {
  static void Set(SpriteRef& m, const Value& v, RefResolver&) {
    m.name = v.IsNone() ? std::string() : detail::ExpectString(v);
  }
  static FieldView Get(const SpriteRef& m) {
    FieldView v;
    v.kind = FieldView::Kind::Assets;
    v.assetNames.push_back(m.name);
    return v;
  }
  static Value ToValue(const SpriteRef& m) { return m.name; }
};
template <>
struct FieldTraits<ClipRef> {
  static void Set(ClipRef& m, const Value& v, RefResolver&) {
    m.name = v.IsNone() ? std::string() : detail::ExpectString(v);
  }
  static FieldView Get(const ClipRef& m) {
    FieldView v;
    v.kind = FieldView::Kind::Assets;
    v.assetNames.push_back(m.name);
    return v;
  }
  static Value ToValue(const ClipRef& m) { return m.name; }
};

// A reference to a node, to one of its components or to one of its scripts, by node path; none
// is a reference to none.
template <class T>
struct FieldTraits<Ref<T>> {
  static void Set(Ref<T>& m, const Value& v, RefResolver& r) {
    if (v.IsNone()) {
      m.Reset();
      return;
    }
    SceneNode& node = r.NodeAt(detail::ExpectNodePath(v));
    if constexpr (std::is_same_v<T, SceneNode>) {
      m = node.Self();
    } else if constexpr (std::is_base_of_v<SceneScript, T>) {
      T* script = node.GetScript<T>();
      if (!script) throw LoadError("node " + node.Path() + " has no script " + std::string(T::kClassName));
      m = script->template SelfRef<T>();
    } else {
      if (!node.Get<T>()) throw LoadError("node " + node.Path() + " lacks the component this field needs");
      m = node.GetRef<T>();
    }
  }
  static SceneNode* NodeOf(const Ref<T>& m) {
    T* t = m.Get();
    if (!t) return nullptr;
    if constexpr (std::is_same_v<T, SceneNode>) return t;
    else if constexpr (std::is_base_of_v<SceneScript, T>) return &t->Node();
    else return t->node;
  }
  static void Append(FieldView& v, const Ref<T>& m) {
    v.nodes.push_back(NodeOf(m));
    if constexpr (std::is_same_v<T, LightSource>) v.lights.push_back(m.Get());
  }
  static FieldView Get(const Ref<T>& m) {
    FieldView v;
    v.kind = FieldView::Kind::Nodes;
    Append(v, m);
    return v;
  }
  // The node's path in its scene, which is its path in the file it came from.
  static Value ToValue(const Ref<T>& m) {
    SceneNode* n = NodeOf(m);
    return n ? Value::Node(n->Path()) : Value();
  }
};

template <class E>
struct FieldTraits<std::vector<E>> {
  static void Set(std::vector<E>& m, const Value& v, RefResolver& r) {
    const Value::Entries& entries = detail::ExpectList(v);
    m.clear();
    m.resize(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      try {
        FieldTraits<E>::Set(m[i], entries[i], r);
      } catch (const LoadError& e) {
        detail::ThrowInEntry(i, e);
      }
    }
  }
  // Lists of references gather their targets; lists of plain values read as Other, which no
  // expectation compares as a single value. Every list keeps its entries one by one.
  static FieldView Get(const std::vector<E>& m) {
    FieldView v;
    const FieldView::Kind kind = FieldTraits<E>::Get(E{}).kind;
    const bool gathers = kind == FieldView::Kind::Nodes || kind == FieldView::Kind::Materials ||
                         kind == FieldView::Kind::Assets;
    v.kind = gathers ? kind : FieldView::Kind::Other;
    v.list = true;
    for (const E& e : m) {
      FieldView one = FieldTraits<E>::Get(e);
      v.entries.push_back(one);
      if (!gathers) continue;
      v.nodes.insert(v.nodes.end(), one.nodes.begin(), one.nodes.end());
      v.lights.insert(v.lights.end(), one.lights.begin(), one.lights.end());
      v.materials.insert(v.materials.end(), one.materials.begin(), one.materials.end());
      v.assetNames.insert(v.assetNames.end(), one.assetNames.begin(), one.assetNames.end());
    }
    return v;
  }
  static Value ToValue(const std::vector<E>& m) {
    Value::Entries out;
    out.reserve(m.size());
    for (const E& e : m) out.push_back(FieldTraits<E>::ToValue(e));
    return Value::List(std::move(out));
  }
};

template <class T>
class ClassBuilder {
 public:
  explicit ClassBuilder(ClassInfo& info) : info_(info) {}

  // A field that scene files may set.
  template <class M>
  ClassBuilder& Field(std::string name, M T::*member) {
    return Add(std::move(name), member, true);
  }
  // A field the script keeps for itself; the console and tests read it.
  template <class M>
  ClassBuilder& State(std::string name, M T::*member) {
    return Add(std::move(name), member, false);
  }
  ClassBuilder& Method(std::string name, void (T::*method)()) {
    info_.methods.push_back({std::move(name), ArgKind::None,
                             [method](SceneScript& s, const MethodArg&) { (static_cast<T&>(s).*method)(); }});
    return *this;
  }
  ClassBuilder& Method(std::string name, void (T::*method)(int)) {
    info_.methods.push_back({std::move(name), ArgKind::Int, [method](SceneScript& s, const MethodArg& a) {
                               (static_cast<T&>(s).*method)(std::get<int>(a));
                             }});
    return *this;
  }
  ClassBuilder& Method(std::string name, void (T::*method)(float)) {
    info_.methods.push_back({std::move(name), ArgKind::Float, [method](SceneScript& s, const MethodArg& a) {
                               (static_cast<T&>(s).*method)(std::get<float>(a));
                             }});
    return *this;
  }
  ClassBuilder& Method(std::string name, void (T::*method)(std::string)) {
    info_.methods.push_back({std::move(name), ArgKind::String, [method](SceneScript& s, const MethodArg& a) {
                               (static_cast<T&>(s).*method)(std::get<std::string>(a));
                             }});
    return *this;
  }
  ClassBuilder& Method(std::string name, void (T::*method)(const std::string&)) {
    info_.methods.push_back({std::move(name), ArgKind::String, [method](SceneScript& s, const MethodArg& a) {
                               (static_cast<T&>(s).*method)(std::get<std::string>(a));
                             }});
    return *this;
  }

 private:
  template <class M>
  ClassBuilder& Add(std::string name, M T::*member, bool sceneSets) {
    info_.fields.push_back(
        {std::move(name), sceneSets,
         [member](SceneScript& s, const Value& v, RefResolver& r) {
           FieldTraits<M>::Set(static_cast<T&>(s).*member, v, r);
         },
         [member](const SceneScript& s) { return FieldTraits<M>::Get(static_cast<const T&>(s).*member); },
         [member](const SceneScript& s) {
           // A field of the script's own kind, which no file writes, has no such shape.
           if constexpr (requires(const M& m) { FieldTraits<M>::ToValue(m); })
             return Value(FieldTraits<M>::ToValue(static_cast<const T&>(s).*member));
           else
             return Value();
         }});
    return *this;
  }
  ClassInfo& info_;
};

class ClassRegistry {
 public:
  template <class T>
  void Add() {
    ClassInfo& info = Insert<T>(std::string(T::kClassName), [](void* memory) { return new (memory) T(); });
    ClassBuilder<T> builder(info);
    T::Register(builder);
  }
  // One C++ class under several names, each with its own construction data: the scripts of
  // `name` are built as T(data), and T::Register(builder, data) names the fields and methods that
  // name has. The names share T's class-wide instance and FindScript<T>; a scene tells them apart.
  template <class T, class D>
  void Add(std::string name, const D& data) {
    ClassInfo& info = Insert<T>(std::move(name), [data](void* memory) { return new (memory) T(data); });
    ClassBuilder<T> builder(info);
    T::Register(builder, data);
  }
  const ClassInfo* Find(std::string_view name) const;
  std::vector<std::string> Names() const;

 private:
  // Constructs T in memory the arena gives it.
  template <class T, class Construct>
  ClassInfo& Insert(std::string name, Construct construct) {
    ClassInfo& info = Insert(std::move(name));
    info.create = [construct](ScriptArena& arena) {
      void* memory = arena.Allocate(sizeof(T), alignof(T));
      try {
        return ScriptPtr(construct(memory), ScriptDeleter{&arena, sizeof(T), alignof(T)});
      } catch (...) {
        arena.Free(memory, sizeof(T), alignof(T));
        throw;
      }
    };
    info.hasFrame = !std::is_same_v<decltype(&T::OnFrame), void (SceneScript::*)()>;
    info.hasLateFrame = !std::is_same_v<decltype(&T::OnLateFrame), void (SceneScript::*)()>;
    return info;
  }
  ClassInfo& Insert(std::string name);
  std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>> classes_;
};

}  // namespace muatan

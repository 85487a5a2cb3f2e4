#pragma once
// What most scripts ask of their engine, without the engine's header: the class-wide instance of
// a script class (`TimeManager.instance`, ...), the platform services, the log and the other
// scripts running. The engine keeps them (engine.h says how); this header only names them.
//
//   SetInstance(*this);                              // in OnCreate
//   Ref<TimeManager> t = Instance<TimeManager>(GetEngine());
//   AdService* ads = Service<AdService>(GetEngine());
//   LogOf(GetEngine()).Warning("...");
//   if (Kendaraan* truck = FindScript<Kendaraan>(GetEngine())) ...

#include <memory>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "scene/script.h"

namespace muatan {

class ClassRegistry;
class Engine;
class Log;
struct ClassInfo;

namespace detail {
Ref<SceneScript> InstanceSlot(const Engine& engine, std::type_index type);
void SetInstanceSlot(Engine& engine, std::type_index type, Ref<SceneScript> script);
void* ServiceSlot(const Engine& engine, std::type_index type);
void ProvideSlot(Engine& engine, std::type_index type, std::shared_ptr<void> service);
// The first live script (not ended, its node not being removed) that `is` accepts, in script order.
SceneScript* FirstScript(const Engine& engine, bool (*is)(const SceneScript&));
}  // namespace detail

// The live instance of class T in `engine`, or none.
template <class T>
Ref<T> Instance(const Engine& engine) {
  Ref<SceneScript> slot = detail::InstanceSlot(engine, typeid(T));
  if (!slot) return {};
  return Ref<T>(static_cast<T*>(slot.RawUnchecked()), slot.Token());
}

// Makes `script` the instance of its class in its engine.
template <class T>
void SetInstance(T& script) {
  detail::SetInstanceSlot(script.GetEngine(), typeid(T), script.template SelfRef<SceneScript>());
}

// The service of type S provided to `engine`, or nullptr.
template <class S>
S* Service(const Engine& engine) {
  return static_cast<S*>(detail::ServiceSlot(engine, typeid(S)));
}

// Provides `service` as the one service of type S (replacing any before it).
template <class S>
void Provide(Engine& engine, std::shared_ptr<S> service) {
  detail::ProvideSlot(engine, typeid(S), std::move(service));
}

Log& LogOf(Engine& engine);

// The first live script of type T (or derived from it), in script order; nullptr when none.
template <class T>
T* FindScript(const Engine& engine) {
  SceneScript* s = detail::FirstScript(engine, [](const SceneScript& c) { return dynamic_cast<const T*>(&c) != nullptr; });
  return s ? dynamic_cast<T*>(s) : nullptr;
}

// Live scripts of a class, in script order; those on nodes being removed are not counted.
std::vector<SceneScript*> ScriptsOf(const Engine& engine, const ClassInfo& cls);
// Every script the engine holds, in script order, those ending in this frame included.
const std::vector<SceneScript*>& AllScripts(const Engine& engine);
// The script classes the engine builds scripts from.
const ClassRegistry& ClassesOf(const Engine& engine);

}  // namespace muatan

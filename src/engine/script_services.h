#pragma once
// What most scripts ask of their engine, without the engine's header: the class-wide instance of
// a script class (`TimeManager.instance`, ...), the platform services and the log. The engine
// keeps them (engine.h says how); this header only names them.
//
//   SetInstance(*this);                              // in OnCreate
//   Ref<TimeManager> t = Instance<TimeManager>(GetEngine());
//   AdService* ads = Service<AdService>(GetEngine());
//   LogOf(GetEngine()).Warning("...");

#include <typeindex>
#include <typeinfo>

#include "scene/script.h"

namespace muatan {

class Engine;
class Log;

namespace detail {
Ref<SceneScript> InstanceSlot(const Engine& engine, std::type_index type);
void SetInstanceSlot(Engine& engine, std::type_index type, Ref<SceneScript> script);
void* ServiceSlot(const Engine& engine, std::type_index type);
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

Log& LogOf(Engine& engine);

}  // namespace muatan

/*
 * Hands the wheel scripts' classes to the registry, with one Add for each.
 */
#include "wheels/register.h"

#include "wheels/wheel_loader.h"
#include "wheels/wheel_shop.h"

namespace muatan {

void RegisterWheelsScripts(ClassRegistry& registry) {
  registry.Add<Wheel_Manager>();
  registry.Add<Shop_Wheel_Manager>();
  registry.Add<LoaderWheel>();
}

}  // namespace muatan

/*
 * Adds the twelve bodykit script classes to the registry it is given.
 */
#include "bodykit/register.h"

#include "bodykit/bodykit_loader.h"
#include "bodykit/bodykit_shop.h"
#include "bodykit/strobe.h"

namespace muatan {

void RegisterBodykitScripts(ClassRegistry& registry) {
  registry.Add<BodykitManager>();
  registry.Add<APF_BodykitManager>();
  registry.Add<Graga_BodykitManager>();
  registry.Add<NewMax_BodykitManager>();
  registry.Add<T300_BodykitManager>();
  registry.Add<Y120_BodykitManager>();
  // A model's loader reads the keys its shop writes, through the same model word, so a new model
  // needs both classes added.
  registry.Add<LoaderBodykit_APF>();
  registry.Add<LoaderBodykit_Graga>();
  registry.Add<LoaderBodykit_NewMax>();
  registry.Add<LoaderBodykit_T300>();
  registry.Add<LoaderBodykit_Y120>();
  registry.Add<TypeStroboManager>();
}

}  // namespace muatan

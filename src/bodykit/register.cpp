#include "bodykit/register.h"

#include <string>

#include "bodykit/bodykit_loader.h"
#include "bodykit/bodykit_shop.h"
#include "bodykit/strobe.h"

namespace muatan {

void RegisterBodykitScripts(ClassRegistry& registry) {
  registry.Add<BodykitManager>();
  for (const BodykitModel& model : kBodykitModels) {
    registry.Add<BodykitShop>(std::string(model.word) + "_BodykitManager", model);
    registry.Add<BodykitLoader>("LoaderBodykit_" + std::string(model.word), model);
  }
  registry.Add<TypeStroboManager>();
}

}  // namespace muatan

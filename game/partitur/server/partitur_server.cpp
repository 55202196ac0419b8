// The component server of the game object.
#include "zw/component_server.h"
#include "zw/partitur/partitur.h"

namespace {

const zw::ClassEntry kClasses[] = {
    {{zw::CLSID_Partitur6,
      "Partitur6 Class",
      zw::kPartiturProgId,
      zw::kPartiturVersionIndependentProgId,
      "Free",
      {}},
     &zw::classFactoryOf<zw::CPartitur>},
};

}  // namespace

ZW_COMPONENT_SERVER(kClasses)

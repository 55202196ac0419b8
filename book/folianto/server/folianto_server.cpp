// The component server of the book manager.
#include "zw/component_server.h"
#include "zw/folianto/folianto.h"

namespace {

const zw::ClassEntry kClasses[] = {
    {{zw::folianto::CLSID_ZWFolianto6, "ZWFolianto6", zw::folianto::kProgId,
      zw::folianto::kVersionIndependentProgId, "Apartment", {}},
     &zw::classFactoryOf<zw::folianto::CZWFolianto>},
};

}  // namespace

ZW_COMPONENT_SERVER(kClasses)

// A component server with one class in the engine category: what a native
// engine library registers. It never plays; only its registration is looked at.
#include "zw/component_server.h"

namespace {

// As the program knows them: the engine category and the helper it leaves out.
constexpr zw::Guid kEngineCategory = zw::makeGuid("{60109660-DECB-11D1-B628-0040332B8225}");
constexpr zw::Guid kHelper = zw::makeGuid("{176C31C5-FCA6-11D1-B689-0040332B8225}");

struct IProbe : zw::IUnknown {
    static constexpr zw::Iid IID = zw::makeGuid("{5E1F0C57-2B7D-4C0B-9E55-0B1B6C7A3D11}");

  protected:
    ~IProbe() = default;
};

class CProbe : public zw::ComObject<IProbe> {};

const zw::ClassEntry kClasses[] = {
    {{zw::makeGuid("{0D5E3C8A-7F41-4B8E-A1C2-6B9F4E2D7A10}"),
      "Test Native Engine",
      "Zugwerk.TestNativeEngine.1",
      "Zugwerk.TestNativeEngine",
      "Apartment",
      {kEngineCategory}},
     &zw::classFactoryOf<CProbe>},
    // In the category, but never offered.
    {{kHelper, "Engine Helper", "", "", "Apartment", {kEngineCategory}},
     &zw::classFactoryOf<CProbe>},
};

}  // namespace

ZW_COMPONENT_SERVER(kClasses)

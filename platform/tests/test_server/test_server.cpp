// A component server for the component tests: two classes, one in a category.
#include "test_interfaces.h"
#include "zw/component_server.h"

namespace {

using namespace zw::testing;

// One object answers both the counter interfaces and INamed, so queries can move between them.
class CCounter : public zw::ComObject<ICounter2, INamed> {
  public:
    // The running total is returned after the addition: add(2) followed by add(3) returns 5.
    int add(int n) override { return total_ += n; }
    int total() override { return total_; }
    const char* name() override { return "counter"; }

  private:
    int total_ = 0;
};

class CNamed : public zw::ComObject<INamed> {
  public:
    const char* name() override { return "named"; }
};

// The counter class lists kCounterCategory, and the named class lists no category and leaves its
// fourth string empty.
const zw::ClassEntry kClasses[] = {
    {{kCounterClsid,
      "Zugwerk Test Counter",
      "Zugwerk.TestCounter.1",
      "Zugwerk.TestCounter",
      "Both",
      {kCounterCategory}},
     &zw::classFactoryOf<CCounter>},
    {{kNamedClsid, "Zugwerk Test Named", "Zugwerk.TestNamed.1", "", "Apartment", {}},
     &zw::classFactoryOf<CNamed>},
};

}  // namespace

ZW_COMPONENT_SERVER(kClasses)

#pragma once
// The controller's automation member table, served as IDispatch for macros and
// the server session. Member ids are the positions of the automation interface.
#include "zw/automation/controller_automation.h"
#include "zw/com_object.h"
#include "zw/dispatch.h"

namespace zw {

class ControllerDispatch : public ComObject<DispatchImpl<ControllerDispatch, IDispatch>> {
  public:
    explicit ControllerDispatch(ControllerAutomation& automation) : a_(automation) {}
    static const DispatchTable<ControllerDispatch>& dispatchTable();
    ControllerAutomation& automation() const { return a_; }

  private:
    ControllerAutomation& a_;
};

}  // namespace zw

// The component server of the engine adapter.
#include "zw/component_server.h"
#include "zw/registry.h"
#include "zw/registry_tree.h"
#include "zw/relayon/chess_engine.h"

namespace {

// One class entry serves both getting the class object and registration: the adapter's class id,
// its prog ids and "Apartment" threading, tied to the factory that creates CChessEngine objects.
const zw::ClassEntry kClasses[] = {
    {{zw::CLSID_CChessRelayon6,
      "Winboard adapter",
      zw::PROGID_RELAYON,
      zw::PROGID_RELAYON_INDEPENDENT,
      "Apartment",
      {}},
     &zw::classFactoryOf<zw::relayon::CChessEngine>},
};

// Hosts of older versions create the adapter as "Relayon.ChessIf".
constexpr const char* kOldProgId = "Relayon.ChessIf";

}  // namespace

ZW_SERVER_EXPORT zw::Status DllGetClassObject(const zw::Guid& clsid, const zw::Guid& iid,
                                              void** out) {
    return zw::serverGetClassObject(kClasses, clsid, iid, out);
}

ZW_SERVER_EXPORT zw::Status DllCanUnloadNow() {
    return zw::serverCanUnloadNow();
}

ZW_SERVER_EXPORT zw::Status DllRegisterServer() {
    const zw::Status s = zw::serverRegister(kClasses);
    if (zw::failed(s)) return s;
    // The older prog id is added only after the table registers; it points at the same class id,
    // with CurVer naming the current prog id.
    return zw::classesRoot().edit([](zw::RegNode& root) {
        zw::RegNode& prog = root.ensure(kOldProgId);
        prog.setValue("", "Winboard adapter");
        prog.ensure("CLSID").setValue("", zw::CLSID_CChessRelayon6.toString());
        prog.ensure("CurVer").setValue("", zw::PROGID_RELAYON);
        return zw::S_OK;
    });
}

ZW_SERVER_EXPORT zw::Status DllUnregisterServer() {
    // The older prog id is removed first and that result is ignored; the returned status is that
    // of unregistering the table.
    zw::classesRoot().edit([](zw::RegNode& root) {
        root.remove(kOldProgId);
        return zw::S_OK;
    });
    return zw::serverUnregister(kClasses);
}

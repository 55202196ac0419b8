#pragma once
// Company and application names: they place the registry files and the data
// folders. A branding file may replace them at start-up.
#include <string>

namespace zw {

struct AppIdentity {
    std::string company = "Velmora";
    std::string application = "Zugwerk 6.0";
};

// The process's identity. It is kept in the environment (ZW_COMPANY,
// ZW_APPLICATION) so that component servers, which carry their own copy of this
// library, and programs started from here agree with the host.
AppIdentity appIdentity();
void setAppIdentity(const AppIdentity& identity);

}  // namespace zw

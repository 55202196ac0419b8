/*
 * Keeps the company and application names in ZW_COMPANY and ZW_APPLICATION; an unset or empty
 * variable leaves the default.
 */
#include "zw/app_identity.h"

#include <cstdlib>

namespace zw {

AppIdentity appIdentity() {
    AppIdentity id;
    if (const char* c = std::getenv("ZW_COMPANY"); c && *c) id.company = c;
    if (const char* a = std::getenv("ZW_APPLICATION"); a && *a) id.application = a;
    return id;
}

void setAppIdentity(const AppIdentity& identity) {
    ::setenv("ZW_COMPANY", identity.company.c_str(), 1);
    ::setenv("ZW_APPLICATION", identity.application.c_str(), 1);
}

}  // namespace zw

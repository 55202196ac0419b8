#pragma once
// The FTP password, kept out of the match file: in the desktop's Secret
// Service, else in a file only the user can read; the caller shows the
// warning this returns.
#include <string>

namespace zw::tnx {

// Empty warning when stored without concern; "" password removes the entry.
bool storeFtpPassword(const std::string& host, const std::string& user, const std::string& password,
                      std::string& warning);
std::string loadFtpPassword(const std::string& host, const std::string& user);

}  // namespace zw::tnx

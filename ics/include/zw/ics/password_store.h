#pragma once
// Chess server passwords, kept by the suite's password store under the
// console's own Secret Service schema.
#include "zw/password_store.h"

namespace zw::ics {

class PasswordStore : public zw::PasswordStore {
  public:
    explicit PasswordStore(std::filesystem::path fallbackFile, bool useKeyring = true)
        : zw::PasswordStore({"org.velmora.Zugwerk6.ChessServer", "Chess server"},
                            std::move(fallbackFile), useKeyring) {}
};

}  // namespace zw::ics

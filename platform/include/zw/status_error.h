#pragma once
// The exception that carries a status inside a component; the interface boundary
// catches it and returns its status.
#include <stdexcept>
#include <string>

#include "zw/status.h"

namespace zw {

class StatusError : public std::runtime_error {
  public:
    explicit StatusError(Status s) : std::runtime_error(statusText(s)), status_(s) {}
    StatusError(Status s, const std::string& context)
        : std::runtime_error(context + ": " + statusText(s)), status_(s) {}
    Status status() const noexcept { return status_; }

  private:
    Status status_;
};

}  // namespace zw

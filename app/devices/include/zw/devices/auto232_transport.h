#pragma once
// The byte streams an Auto232 link runs over. Each returns a descriptor, or
// -1 with `error` saying why.
#include <chrono>
#include <string>
#include <string_view>

namespace zw::auto232 {

inline constexpr std::string_view kLoopback = "127.0.0.1";

// A serial device (or one end of a pseudo-terminal) set to 1200 baud, 8 data
// bits, no parity, one stop bit, raw, no flow control, DTR and RTS raised.
// A line without modem controls (a pseudo-terminal) is not an error.
int openSerial(const std::string& path, std::string& error);

// The master's side of the network link: connects to `host` (":" port
// optional; "." means this computer), trying until `wait` has passed.
int connectTcp(const std::string& host, int port, std::chrono::milliseconds wait,
               std::string& error);
// The other side: a listening socket on `address` (empty: 127.0.0.1; "0.0.0.0"
// or "::" for every address).
int listenTcp(const std::string& address, int port, std::string& error);

}  // namespace zw::auto232

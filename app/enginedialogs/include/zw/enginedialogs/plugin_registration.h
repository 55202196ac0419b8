#pragma once
// Registering a native engine library. Loading a library runs its code, so the
// program never does it in its own process: a child (the program itself with
// --register-server) loads it, and a crash or hang there costs only the child.
#include <chrono>
#include <filesystem>
#include <string>

#include "zw/status.h"

namespace zw::enginedialogs {

inline constexpr const char* kRegisterServerSwitch = "--register-server";

// In the child: when the arguments are "--register-server LIBRARY", registers
// it and answers the exit status (0 registered, 1 failed, 2 usage); -1 when
// the arguments ask for something else.
int registerServerMain(int argc, char** argv);

// In the program: runs `program --register-server library` and waits at most
// `timeout`. `output` gets what the child wrote.
Status registerInChild(const std::filesystem::path& program, const std::filesystem::path& library,
                       std::chrono::milliseconds timeout, std::string* output = nullptr);

}  // namespace zw::enginedialogs

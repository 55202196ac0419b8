#pragma once
// The start-up sequence of tavlux96 and the services it owns for its lifetime.
#include <QApplication>

#include "main_frame.h"

namespace zw::frame {

// The controller's factory replaces the placeholder session here once it exists.
void setSessionFactory(SessionFactory factory);

// Runs the program: start-up, the event loop, orderly exit. Returns the exit code.
int runShell(QApplication& app);

}  // namespace zw::frame

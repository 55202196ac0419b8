#pragma once
// "tnx --screenshot=DIR": the window and its dialogs with a sample match, as
// PNG files, for the project's screenshot script.
#include <QString>

namespace zw::tnx {
int writeScreenshots(const QString& dir);
}

// tavlux96: the main program. Everything it does is assembled in app/frame.
#include <QApplication>
#include <clocale>

#include "shell_app.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Qt adopts the user's locale; protocol and file code needs "." decimals.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("tavlux96"));
    return zw::frame::runShell(app);
}

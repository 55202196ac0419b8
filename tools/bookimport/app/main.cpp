// transfol: builds opening books from game collections, as a dialog or, given
// options, from the command line.
#include <QApplication>
#include <QMessageBox>

#include "command_line.h"
#include "transfol_dialog.h"
#include "zw/tavxbase/tavxbase.h"
#include "zw/transfol/components.h"
#include "zw/transfol/messages.h"

// Returns before any QApplication exists for a help or version answer or for the command-line
// mode. Otherwise it creates the game object and book manager, initialises the database library,
// registers its converters and runs the dialog with every argument as a source.
int main(int argc, char** argv) {
    using namespace zw::transfol;
    if (const int rc = answerHelpOrVersion(argc, argv); rc >= 0) return rc;
    if (wantsCommandLine(argc, argv)) return runCommandLine(argc, argv);

    QApplication app(argc, argv);
    Components c;
    if (const auto msg = createComponents(c); !msg.empty()) {
        QMessageBox::critical(nullptr, text::kTitle, QString::fromStdString(msg));
        return 1;
    }
    if (InitDataBase(0, 0) != TAVX_OK) {
        QMessageBox::critical(nullptr, text::kTitle, text::kDatabaseInitFailed);
        return 1;
    }
    registerConverters();
    int rc = 0;
    {
        CTransfolDlg dlg(c.books.get(), c.game.get());
        QStringList files;
        for (int i = 1; i < argc; ++i) files << QString::fromLocal8Bit(argv[i]);
        dlg.addSources(files);
        dlg.show();
        rc = app.exec();
    }
    // This runs after the dialog's block has closed, so the dialog and its importer are destroyed
    // before the database library shuts down.
    ExitDataBase();
    return rc;
}

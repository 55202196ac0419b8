// folprune: the book optimiser. Without arguments it shows its dialog; with
// --analyse or --optimize it does the same work on the command line.
#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "folprune_dlg.h"
#include "zw/optimizer/book_optimizer.h"
#include "zw/program_help.h"

namespace {

// Name, usage lines and help text used by the shared help, version and usage-error handling.
constexpr zw::program::Text kProgram{
    "folprune",
    "usage: folprune [BOOK]\n"
    "       folprune --analyse BOOK\n"
    "       folprune --optimize BOOK [--index N] [--record R]\n",
    "The book optimiser. With no option it opens its window (on BOOK when given).\n"
    "\n"
    "  --analyse BOOK   walk every position of the book and report its faults, the\n"
    "                   longest and shortest chains and the index size it wants\n"
    "  --optimize BOOK  rewrite the book with N index entries (1024..32768) and\n"
    "                   records of R bytes (1024..16384), both powers of two; by\n"
    "                   default the present sizes. The old file stays beside it, its\n"
    "                   name ending in .old.bk.\n"
    "\n"
    "Exit status: 0 done, 1 the book could not be read or rewritten, 2 usage error,\n"
    "3 the analysis found faults.\n"};

int usage(std::string_view why = {}) {
    return zw::program::usageError(kProgram, why);
}

// argv[1] is the mode; the rest are --index N, --record R and one book path in any order, and
// anything else is a usage error.
int commandLine(int argc, char** argv) {
    std::string mode = argv[1], book;
    int index = 0, record = 0;
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--index") && i + 1 < argc)
            index = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--record") && i + 1 < argc)
            record = std::atoi(argv[++i]);
        else if (book.empty() && argv[i][0] != '-')
            book = argv[i];
        else
            return usage(std::string("unexpected argument ") + argv[i]);
    }
    if (book.empty()) return usage("no book given");
    // Only a text sink is passed; carriage returns are stripped and output is flushed after each
    // message so it appears while the work runs.
    zw::optimizer::CBookOptimizer opt([](const std::string& text) {
        std::string t = text;
        for (std::size_t p; (p = t.find('\r')) != std::string::npos;) t.erase(p, 1);
        std::fputs(t.c_str(), stdout);
        std::fflush(stdout);
    });
    if (!opt.openBook(book)) return 1;
    if (mode == "--analyse") {
        const auto r = opt.analyse();
        // Exit 1 when the walk stopped early, 3 when it finished but found faults, 0 otherwise.
        return !r.completed ? 1 : (r.errors > 0 ? 3 : 0);
    }
    const auto& h = opt.header();
    index = index ? index : zw::optimizer::presetIndexSize(h.indexEntries);
    record = record ? record : zw::optimizer::presetRecordSize(h.recordSize);
    const auto& sizes = zw::optimizer::kIndexSizes;
    const auto& records = zw::optimizer::kRecordSizes;
    // Explicit sizes must be among the offered ones; the preset fallbacks always are.
    if (std::find(sizes.begin(), sizes.end(), index) == sizes.end() ||
        std::find(records.begin(), records.end(), record) == records.end()) {
        std::fprintf(stderr,
                     "folprune: index size must be 1024..32768 and record size "
                     "1024..16384, powers of two\n");
        return 2;
    }
    if (const auto refusal = opt.refusal(index, record)) {
        std::printf("%s\n", refusal->c_str());
        return 1;
    }
    // Only a completed replacement of the book counts as success.
    return opt.optimize(index, record).replaced ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // A non-negative result means help or version was answered and the program ends with that
    // code.
    if (const int rc = zw::program::answerHelpOrVersion(kProgram, argc, argv); rc >= 0) return rc;
    if (argc > 1 && (!std::strcmp(argv[1], "--analyse") || !std::strcmp(argv[1], "--optimize")))
        return commandLine(argc, argv);
    // The window takes at most one book path, and an option it does not know is rejected before Qt
    // starts.
    if (argc > 2 || (argc == 2 && argv[1][0] == '-'))
        return usage(std::string(argc == 2 ? "unknown option " : "unexpected argument ") +
                     argv[argc - 1]);
    QApplication app(argc, argv);
    CfolpruneDlg dlg;
    if (argc == 2) dlg.openBook(QString::fromLocal8Bit(argv[1]));
    dlg.show();
    return app.exec();
}

// The folprune program: its dialog (offscreen) and its command line.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>
#include <cstdio>

#include "folprune_dlg.h"
#include "optimizer_test_util.h"

namespace {

// Creates the single QApplication the dialog tests need, on the offscreen platform so no display
// is required. The variable must be set before construction, and argc and argv are static because
// QApplication keeps referring to them for its lifetime. Later calls return the same object.
QApplication& app() {
    static int argc = 1;
    static char name[] = "folprune_tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication a(argc, argv);
    return a;
}

// Runs folprune with arguments; returns the exit code and stdout.
int folprune(const std::string& args, std::string* out) {
    // The folprune binary is taken from the directory named by ZW_STAGE_DIR, and the arguments are
    // appended as given.
    const std::string cmd = std::string(ZW_STAGE_DIR) + "/folprune " + args;
    FILE* p = ::popen(cmd.c_str(), "r");
    char buf[4096];
    out->clear();
    // Reads the program's stdout until EOF; stderr is not captured.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out->append(buf, n);
    // pclose yields a wait status; -1 stands for a run that did not exit normally, for instance
    // one ended by a signal.
    const int status = ::pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Folprune, DialogOpensABookAndAnalyses) {
    app();
    zw::optimizer::test::TempDir dir;
    const std::string path = dir.file("dlg.bk");
    zw::optimizer::test::buildBook(path, "ZWSTD2", 500);
    CfolpruneDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Zugwerk Openingbook Optimizer");
    // Analyse stays disabled until a book is open.
    EXPECT_FALSE(dlg.analyseButton()->isEnabled());
    ASSERT_TRUE(dlg.openBook(QString::fromStdString(path)));
    ASSERT_EQ(dlg.information()->topLevelItemCount(), 11);
    EXPECT_EQ(dlg.information()->topLevelItem(1)->text(0), "Type");
    // This book reports type "With statistics", where the optimizer test's book reports
    // "Standard".
    EXPECT_EQ(dlg.information()->topLevelItem(1)->text(1), "With statistics");
    ASSERT_TRUE(dlg.analyseButton()->isEnabled());
    EXPECT_TRUE(dlg.optimizeButton()->isEnabled());
    dlg.analyseButton()->click();
    // The click runs analysis before returning, and its messages collect in the dialog.
    EXPECT_TRUE(dlg.messages().endsWith("Analisys completed\n")) << dlg.messages().toStdString();
    EXPECT_FALSE(dlg.messages().contains("rror"));

    // The settings dialog preselects a 512-byte book's record size as 1024.
    COptimizeDlg settings(1024, 512);
    // COptimizeDlg takes the index size, then the record size; a 4096 record size is kept, while
    // 512 becomes 1024.
    EXPECT_EQ(settings.windowTitle(), "Optimize settings");
    EXPECT_EQ(settings.recordSize(), 1024);
    EXPECT_EQ(settings.indexSize(), 1024);
    // Six index choices and five record choices.
    EXPECT_EQ(settings.indexCombo()->count(), 6);
    EXPECT_EQ(settings.recordCombo()->count(), 5);
    COptimizeDlg large(8192, 4096);
    EXPECT_EQ(large.indexSize(), 8192);
    EXPECT_EQ(large.recordSize(), 4096);
}

TEST(Folprune, CommandLineAnalysesAndOptimizes) {
    zw::optimizer::test::TempDir dir;
    const std::string path = dir.file("cli.bk");
    zw::optimizer::test::buildBook(path, "ZWSTD,SMALL", 2000);
    std::string out;
    // Both commands exit with 0; the command-line success text ends "here:\n", without the CR the
    // optimizer log uses.
    EXPECT_EQ(folprune("--analyse " + path, &out), 0);
    EXPECT_TRUE(out.ends_with("Analisys completed\n")) << out;
    EXPECT_EQ(folprune("--optimize " + path + " --index 2048 --record 1024", &out), 0) << out;
    EXPECT_NE(out.find("Conversion completed\nA backup copy of the original file can be found "
                       "here:\n" +
                       path + ".old.bk\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(folprune("--analyse " + path, &out), 0);
    EXPECT_EQ(out.find("rror"), std::string::npos) << out;
    const auto bytes = zw::optimizer::test::readFile(path);
    zw::book::BOOKHEADER h;
    std::memcpy(&h, bytes.data(), sizeof h);
    // The new header carries the requested index and record sizes and still holds all 2000
    // positions.
    EXPECT_EQ(+h.indexEntries, 2048);
    EXPECT_EQ(+h.recordSize, 1024);
    EXPECT_EQ(+h.positionCount, 2000u);
    // A record size of 1000 makes folprune exit with code 2.
    EXPECT_EQ(folprune("--optimize " + path + " --record 1000", &out), 2);
}

}  // namespace

// The analysis windows hand back what was chosen, and the position dialog refuses
// a choice that leaves no move.
#include "zw/analysisui/analysis_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>

#include "zw/engine/level_ms.h"

namespace zw::analysisui {
namespace {

void ensureApp() {
    static int argc = 1;
    static char name[] = "analysis_ui_tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QApplication::instance()) new QApplication(argc, argv);
}

TEST(AnalysisDialogs, GameOptionsComeBackAsChosen) {
    ensureApp();
    analysis::GameAnalysisOptions start;
    start.firstMove = 3;
    start.lastMove = 500;  // clipped to the game
    start.deltaCentipawns = 50;
    GameAnalysisDialog d(start, 30);
    auto spins = d.findChildren<QSpinBox*>();
    ASSERT_EQ(spins.size(), 2);
    EXPECT_EQ(spins[1]->value(), 30);
    d.findChild<QComboBox*>()->setCurrentIndex(2);
    auto doubles = d.findChildren<QDoubleSpinBox*>();
    ASSERT_EQ(doubles.size(), 2);
    doubles[0]->setValue(2.5);
    const auto o = d.options();
    EXPECT_EQ(o.firstMove, 3);
    EXPECT_EQ(o.lastMove, 30);
    EXPECT_EQ(o.sides, analysis::GameAnalysisOptions::BlackOnly);
    EXPECT_EQ(o.deltaCentipawns, 50);
    EXPECT_EQ(o.level.mode, LEVEL_TIME_PER_MOVE);
    EXPECT_EQ(levelTime1Ms(o.level), 2500);
}

TEST(AnalysisDialogs, PositionChoiceWithoutMovesIsRefused) {
    ensureApp();
    PositionAnalysisDialog d(analysis::legalMoves("7k/8/8/8/8/8/8/K7 w - - 0 1"), "p.log");
    QString refused;
    d.refuse = [&](const QString& t) { refused = t; };
    auto radios = d.findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), 3);
    radios[1]->setChecked(true);  // only the checked moves, none checked
    d.accept();
    EXPECT_EQ(refused.toStdString(), analysis::kNoMovesText);
    EXPECT_NE(d.result(), QDialog::Accepted);
    auto* list = d.findChild<QListWidget*>();
    list->item(0)->setCheckState(Qt::Checked);
    refused.clear();
    d.accept();
    EXPECT_TRUE(refused.isEmpty());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.skip().size(), 2u);
}

TEST(AnalysisDialogs, EpdWizardLevels) {
    ensureApp();
    EpdWizard w;
    EXPECT_EQ(w.level().mode, LEVEL_TIME_PER_MOVE);
    EXPECT_EQ(levelTime1Ms(w.level()), 5000);
    for (auto* r : w.findChildren<QRadioButton*>())
        if (r->text().contains("depth")) r->setChecked(true);
    EXPECT_EQ(w.level().mode, LEVEL_DEPTH);
    EXPECT_EQ(w.level().depth1, 12);
}

}  // namespace
}  // namespace zw::analysisui

/*
 * Builds a three-engine sample match inside a non-interactive MatchWindow, saves it and reopens it
 * through the window, then grabs the window on three of its tabs and each dialog as "tnx-NAME.png"
 * files in `dir`. Returns 0 when every picture was saved and 1 otherwise, including when saving or
 * reopening the match fails.
 */
#include "screenshots.h"

#include <QDir>
#include <QTabWidget>

#include "match_dialogs.h"
#include "match_window.h"

namespace zw::tnx {

int writeScreenshots(const QString& dir) {
    QDir().mkpath(dir);
    MatchWindow w;
    w.setInteractive(false);
    MatchDocument& d = w.document();
    d.params.event = "Sample match";
    const char* names[] = {"Stockfish 15.1", "Fairy-Max 5.0b", "Phalanx XXV"};
    for (const char* n : names) {
        EngineEntry e;
        e.name = n;
        e.profileKey = n;
        d.engines.push_back(e);
    }
    // The standings are sized to the three engines before any result is recorded against indices 0
    // to 2.
    d.standings.reset(3);
    const std::pair<int, int> games[] = {{0, 1}, {1, 0}, {0, 2}, {2, 0}, {1, 2}};
    const GameResult results[] = {GameResult::WhiteWins, GameResult::BlackWins, GameResult::Draw,
                                  GameResult::BlackWins, GameResult::WhiteWins};
    // Each engine pair and the result at the same index form one of the five sample games.
    for (int i = 0; i < 5; ++i) d.standings.record(games[i].first, games[i].second, results[i]);
    // Reopened through the window's own path so that the views fill.
    const QString file = dir + "/sample.tnx";
    // On failure nothing is grabbed; on success the temporary match file is deleted at once, since
    // the window already holds its contents.
    if (!w.saveMatch(file) || !w.openMatch(file)) return 1;
    QFile::remove(file);
    w.resize(1100, 750);
    w.show();
    auto shoot = [&](QWidget* widget, const char* name) {
        return widget->grab().save(dir + "/tnx-" + name + ".png");
    };
    bool ok = shoot(&w, "match-window");
    // Tabs 1 and 2 are grabbed as the crosstable and results; without a tab widget these two shots
    // are skipped and do not count as failures.
    if (auto* tabs = w.findChild<QTabWidget*>()) {
        tabs->setCurrentIndex(1);
        // The grab is placed before `&& ok` so that every picture is still attempted after an
        // earlier one fails.
        ok = shoot(&w, "crosstable") && ok;
        tabs->setCurrentIndex(2);
        ok = shoot(&w, "results") && ok;
    }
    MatchParametersDialog params(d.params, &w);
    ok = shoot(&params, "match-parameters") && ok;
    EngineDialog engine(d.engines[0], &w);
    ok = shoot(&engine, "engine") && ok;
    // A copy of the first engine with a GUI book, so the dialog's tab 1 has content while the
    // document stays unchanged.
    EngineEntry booked = d.engines[0];
    booked.useGuiBooks = true;
    booked.books = {"/usr/share/games/gnuchess/book.bin"};
    EngineDialog books(booked, &w);
    if (auto* tabs = books.findChild<QTabWidget*>()) tabs->setCurrentIndex(1);
    ok = shoot(&books, "engine-books") && ok;
    AppearanceDialog appearance(w.appearance(), &w);
    ok = shoot(&appearance, "appearance") && ok;
    LevelDialog level(d.level, &w);
    ok = shoot(&level, "level") && ok;
    AdjudicateDialog adjudicate(GameResult::Draw, &w);
    ok = shoot(&adjudicate, "adjudicate") && ok;
    return ok ? 0 : 1;
}

}  // namespace zw::tnx

/*
 * Analyses every game of the source databases in turn and adds each to the output database. start
 * checks the engine, the paths and the log, opens every source and the output, keeps the window's
 * game as record text and queues the first game. A game travels as record text: loadNext reads it
 * from the current source, loadAndAnalyse puts it into the controller, and nextGame runs a
 * GameAnalysis on it. gameDone, reached through the job's finished signal or directly for a
 * skipped game, writes the window's game to the output and queues the next one. finish ends every
 * path once and puts the kept game back.
 */
#include "zw/analysis/database_analysis.h"

#include <cstdio>
#include <system_error>

#include "zw/controller/game_record_io.h"
#include "zw/databases/database_doc.h"
#include "zw/enginehost/engine_text.h"
#include "zw/partitur/partitur.h"

namespace zw::analysis {
namespace fs = std::filesystem;

namespace {

// When both paths exist, equivalent compares the files themselves, so another spelling of the same
// file still matches. Otherwise the weakly canonical forms are compared, so an output not yet
// created is still caught by its path text.
bool samePath(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

std::string players(IPartitur4* game) {
    std::string white, black;
    game->get_White(&white);
    game->get_Black(&black);
    return white + " - " + black;
}

}  // namespace

DatabaseAnalysis::DatabaseAnalysis(GameController& controller, EngineHost& host,
                                   DatabaseAnalysisOptions options, QObject* parent)
    : QObject(parent), ctl_(controller), host_(host), options_(std::move(options)) {
    alive_ = &controller;
}

DatabaseAnalysis::~DatabaseAnalysis() {
    cancel();
}

bool DatabaseAnalysis::start() {
    error_.clear();
    if (running_ || ctl_.hasState(STATE_COMPUTING | STATE_ANALYZING | STATE_POSITION_ANALYSIS)) {
        error_ = "The engine is busy; stop it first.";
        return false;
    }
    if (!host_.hasEngine()) {
        error_ = kNoEngineText;
        return false;
    }
    if (options_.databases.empty()) {
        error_ = "No database to analyse.";
        return false;
    }
    if (options_.output.empty()) {
        error_ = "No output database given.";
        return false;
    }
    for (const auto& p : options_.databases)
        if (samePath(p, options_.output)) {
            // Games written while it is read would be read again.
            error_ = "The output database cannot be one of the databases analysed: " + p.string();
            return false;
        }
    // The log is opened for appending only as a test and closed at once, so a bad log path fails
    // the run before any database is opened.
    if (!options_.game.logFile.empty()) {
        std::FILE* f = std::fopen(options_.game.logFile.c_str(), "a");
        if (!f) {
            error_ = "Cannot open the log file " + options_.game.logFile.string();
            return false;
        }
        std::fclose(f);
    }
    db::initLibrary();
    sources_.clear();
    for (const auto& p : options_.databases) {
        db::OpenResult r = db::openDatabase(p);
        if (!r.doc) {
            error_ = r.error.message();
            // Any failure drops the sources already opened, so a failed start holds no database.
            sources_.clear();
            return false;
        }
        sources_.push_back(std::move(r.doc));
    }
    std::error_code ec;
    // An absent output is created; an existing one is opened and the games are added to it.
    if (!fs::exists(options_.output, ec)) {
        if (const db::DbError e = db::createDatabase(options_.output, "Analysed games");
            e.failed()) {
            error_ = e.message();
            sources_.clear();
            return false;
        }
    }
    db::OpenResult out = db::openDatabase(options_.output);
    // A read-only open is reported as the output being held by another program; with no document
    // at all, the open's own error is given.
    if (!out.doc || out.doc->readOnly()) {
        error_ = out.doc
                     ? "The output database is held by another program: " + options_.output.string()
                     : out.error.message();
        sources_.clear();
        return false;
    }
    output_ = std::move(out.doc);
    source_ = 0;
    first_ = true;
    analysed_ = skipped_ = annotated_ = moves_ = number_ = 0;
    std::string record;
    // The first game is read before the window is touched, so empty databases or a read error fail
    // start with the window unchanged; an error set by loadNext is kept.
    if (!loadNext(record)) {
        if (error_.empty()) error_ = "The databases hold no game.";
        sources_.clear();
        output_.reset();
        return false;
    }
    savedGame_.clear();
    // The window's game is kept only after every check has passed; finish loads it back.
    saveGameRecord(ctl_.game(), &savedGame_);
    running_ = true;
    // Queued, so loading and every signal happen after start has returned; the record is captured
    // by value because the local ends here.
    QMetaObject::invokeMethod(
        this, [this, record] { loadAndAnalyse(record); }, Qt::QueuedConnection);
    return true;
}

// Steps the sources in order; false at the end of the last one or on an error.
bool DatabaseAnalysis::loadNext(std::string& record) {
    // first_ chooses findFirst for a fresh source and findNext after it. A negative code is an
    // error; any other code but TAVX_OK moves on to the next source. Example: source A holds one
    // game and B none. The first call returns A's game; the next one moves past A and then past B,
    // and returns false with error_ empty.
    while (source_ < sources_.size()) {
        db::DatabaseDoc& doc = *sources_[source_];
        const int rc = first_ ? doc.findFirst(false) : doc.findNext(false);
        first_ = false;
        if (rc < 0) {
            error_ = doc.lastError().message();
            return false;
        }
        if (rc != TAVX_OK) {
            ++source_;
            first_ = true;
            continue;
        }
        CPartitur game;
        if (!doc.loadGame(0, game)) {
            error_ = doc.lastError().message();
            return false;
        }
        record.clear();
        if (saveGameRecord(&game, &record) != S_OK) {
            error_ = "A game of " + doc.path().string() + " could not be copied.";
            return false;
        }
        return true;
    }
    return false;
}

void DatabaseAnalysis::loadAndAnalyse(const std::string& record) {
    if (!running_) return;
    ComPtr<IPartitur4> game = createGame();
    if (!game || loadGameRecord(game.get(), record) != S_OK || ctl_.replaceGame(game) != S_OK) {
        error_ = "A game could not be loaded into the window.";
        finish(true);
        return;
    }
    nextGame();
}

// The game is in the window: analyse it, or copy it unchanged when none of its
// moves is in the range.
void DatabaseAnalysis::nextGame() {
    // number_ counts skipped games too; sources_[source_] is still the source the game came from.
    ++number_;
    emit gameStarted(number_, QString::fromStdString(sources_[source_]->path().filename().string()),
                     QString::fromStdString(players(ctl_.game())));
    job_ = new GameAnalysis(ctl_, host_, options_.game, this);
    connect(job_, &GameAnalysis::progress, this, &DatabaseAnalysis::progress);
    connect(job_, &GameAnalysis::finished, this, &DatabaseAnalysis::gameDone);
    // If start fails, the game is copied unchanged and counted as skipped; the job never ran, so
    // it is deleted at once.
    if (job_->start()) return;
    delete job_;
    job_ = nullptr;
    ++skipped_;
    if (!saveCurrentGame()) {
        finish(true);
        return;
    }
    gameDone(false);
}

// This runs inside the job's finished signal, so the job is only deleteLater'd, and its error and
// counts are read before the event loop removes it.
void DatabaseAnalysis::gameDone(bool cancelled) {
    if (!running_) return;
    if (job_) {
        GameAnalysis* job = job_;
        job_ = nullptr;
        job->deleteLater();
        if (cancelled) {
            error_ = job->error();
            finish(true);
            return;
        }
        ++analysed_;
        annotated_ += job->annotated();
        moves_ += job->stats(true).moves + job->stats(false).moves;
        if (!saveCurrentGame()) {
            finish(true);
            return;
        }
    }
    std::string record;
    if (!loadNext(record)) {
        // Running out of games with no error is a normal end; a read error ends the run as
        // cancelled.
        finish(!error_.empty());
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, record] { loadAndAnalyse(record); }, Qt::QueuedConnection);
}

bool DatabaseAnalysis::saveCurrentGame() {
    std::string record;
    CPartitur copy;
    // The game is copied through its record text into a separate CPartitur, and that copy is what
    // the output stores.
    if (saveGameRecord(ctl_.game(), &record) != S_OK || loadGameRecord(&copy, record) != S_OK) {
        error_ = "The analysed game could not be copied.";
        return false;
    }
    if (!output_->saveGame(0, copy)) {
        error_ = output_->lastError().message();
        return false;
    }
    return true;
}

void DatabaseAnalysis::cancel() {
    finish(true);
}

void DatabaseAnalysis::finish(bool cancelled) {
    // The running_ guard makes finish act once, whether reached from cancel, the destructor or an
    // error.
    if (!running_) return;
    running_ = false;
    if (job_) {
        GameAnalysis* job = job_;
        job_ = nullptr;
        // Disconnected before cancel, so the job's finished signal cannot reach gameDone while the
        // run is ending.
        disconnect(job, nullptr, this, nullptr);
        job->cancel();  // its game is not written: only finished games are
        job->deleteLater();
    }
    if (output_ && output_->modified() && !output_->save([](int) { return true; }))
        if (error_.empty()) error_ = output_->lastError().message();
    output_.reset();
    sources_.clear();
    // The kept game is reloaded only while the controller still exists.
    if (alive_ && !savedGame_.empty()) {
        ComPtr<IPartitur4> game = createGame();
        if (game && loadGameRecord(game.get(), savedGame_) == S_OK) ctl_.replaceGame(game);
    }
    emit finished(cancelled);
}

}  // namespace zw::analysis

// The automation members that reach beyond the controller: a game analysis of
// the window's game, the game's details, and the databases.
#include <unistd.h>

#include <QTemporaryDir>
#include <fstream>
#include <sstream>
#include <system_error>

#include "zw/analysis/game_analysis.h"
#include "zw/atomic_file.h"
#include "zw/automation/controller_automation.h"

namespace zw {

namespace {

constexpr std::int32_t kUseCurrentLevel = 0x0001;
constexpr std::int32_t kAsAnnotations = 0x0008;
constexpr std::int32_t kOverwrite = 0x0010;
constexpr std::int32_t kWhiteOnly = 0x0080;
constexpr std::int32_t kBlackOnly = 0x0100;
constexpr std::int32_t kEpd = 0x0200;
constexpr std::int32_t kAsVariations = 0x0400;

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A log a client names: absolute, in an existing folder we may write, and not
// something other than a file.
bool checkLogPath(const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    if (!file.is_absolute() || !file.has_filename()) {
        error = "The log file must be an absolute file name.";
        return false;
    }
    const auto folder = file.parent_path();
    if (!std::filesystem::is_directory(folder, ec) || ::access(folder.c_str(), W_OK) != 0) {
        error = "The log file's folder does not exist or cannot be written: " + folder.string();
        return false;
    }
    const auto st = std::filesystem::status(file, ec);
    if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) {
        error = "The log file is not a regular file: " + file.string();
        return false;
    }
    return true;
}

}  // namespace

// The running job of this window and where its log goes. The job writes into a
// private folder; the client's file gets its old text and the new log in one
// replacement when the job ends, so it is never seen half written.
struct ControllerAutomation::Analysis {
    QPointer<analysis::GameAnalysis> job;
    std::filesystem::path target;
    std::unique_ptr<QTemporaryDir> folder;
    std::filesystem::path partial;
};

analysis::GameAnalysis* ControllerAutomation::analysisJob() const {
    return analysis_ ? analysis_->job.data() : nullptr;
}

Status ControllerAutomation::analyseGame(std::int32_t from, std::int32_t to, std::int32_t /*who*/,
                                         std::int32_t extra, std::int32_t flags,
                                         std::int32_t seconds, const std::string& logFile) {
    lastError_.clear();
    auto refuse = [this](Status s, std::string text) {
        lastError_ = std::move(text);
        return s;
    };
    if (analysisJob()) return refuse(E_FAIL, "A game analysis is already running.");
    if (flags & kEpd) return refuse(E_INVALIDARG, "Test positions are not a game.");
    if ((flags & kWhiteOnly) && (flags & kBlackOnly))
        return refuse(E_INVALIDARG, "White only and Black only leave no move.");
    analysis::GameAnalysisOptions o;
    o.useCurrentLevel = (flags & kUseCurrentLevel) != 0;
    if (!o.useCurrentLevel) {
        // The level record holds seconds in 16 bits.
        if (seconds < 1 || seconds > 0xFFFF)
            return refuse(E_INVALIDARG, "The time per move must be 1 to 65535 seconds.");
        o.level.mode = LEVEL_TIME_PER_MOVE;
        o.level.time1 = static_cast<std::uint16_t>(seconds);
    }
    std::int32_t count = 0, lastPly = 0;
    ctl_.game()->Count(&count);
    if (count > 0) ctl_.game()->PlyNumber(count - 1, &lastPly);
    const int lastMove = (lastPly + 1) / 2;
    o.firstMove = std::max<std::int32_t>(1, from);
    o.lastMove = to > 1 && to < lastMove ? to : std::max(lastMove, 1);
    o.sides = flags & kWhiteOnly   ? analysis::GameAnalysisOptions::WhiteOnly
              : flags & kBlackOnly ? analysis::GameAnalysisOptions::BlackOnly
                                   : analysis::GameAnalysisOptions::Both;
    o.deltaCentipawns = extra < 0 ? -extra : extra;
    o.asAnnotations = (flags & kAsAnnotations) != 0;
    o.overwrite = (flags & kOverwrite) != 0;
    o.asVariations = (flags & kAsVariations) != 0;

    auto run = std::make_shared<Analysis>();
    if (!logFile.empty()) {
        run->target = logFile;
        std::string error;
        if (!checkLogPath(run->target, error)) return refuse(E_INVALIDARG, error);
        run->folder = std::make_unique<QTemporaryDir>();
        if (!run->folder->isValid()) return refuse(E_FAIL, "No temporary folder for the log.");
        run->partial = std::filesystem::path(run->folder->path().toStdString()) / "analysis.log";
        o.logFile = run->partial;
    }
    // A child of the controller, as the menu's jobs: it goes with the window.
    auto* job = new analysis::GameAnalysis(ctl_, host_, o, &ctl_);
    if (!job->start()) {
        const std::string why = job->error();
        delete job;
        return refuse(E_FAIL, why.empty() ? "The analysis did not start." : why);
    }
    run->job = job;
    analysis_ = run;
    connect(job, &analysis::GameAnalysis::finished, this, [this, run](bool cancelled) {
        if (!run->partial.empty()) {
            const std::string text = readAll(run->target) + readAll(run->partial);
            if (failed(writeFileAtomically(run->target, text)))
                qWarning("automation: the analysis log %s could not be written",
                         run->target.c_str());
        }
        if (run->job) run->job->deleteLater();
        if (analysis_ == run) analysis_.reset();
        emit analysisEnded(cancelled);
        events_.fire(EVENT_END_ANALYZE_GAME, {Variant(cancelled)});
    });
    return S_OK;
}

void ControllerAutomation::updateGameDetails() {
    ctl_.notifyViews(VIEW_DETAILS);
    ctl_.devices().header();
}

DatabaseAutomation* ControllerAutomation::openDatabase(const std::string& path, Status& status) {
    lastError_.clear();
    if (!databases_) {
        status = E_NOTIMPL;
        lastError_ = "Databases cannot be opened here.";
        return nullptr;
    }
    return databases_->open(path, status, lastError_);
}

}  // namespace zw

/*
 * Renders the match as HTML pages from two templates, keeps them on disk and can mirror each
 * written page to an FTP server. prepare must succeed first: it checks the output directory, loads
 * the index and game templates and sets active_. Until then the gameStarted, gameChanged,
 * gameFinished and matchEnded hooks do nothing. Each hook updates running_, which holds the games
 * in progress by number, and re-renders the affected game page and usually the index through
 * expand. expand fills each template placeholder from the match document, standings and runner,
 * and writePage stores the text and throttles uploads.
 */
#include "zw/tnx/reports.h"

#include <chrono>
#include <cstdio>

#include "zw/apartment.h"
#include "zw/atomic_file.h"
#include "zw/tnx/match_runner.h"
#include "zw/tnx/secret_store.h"
#include "zw/tnx/time_control.h"

namespace zw::tnx {

namespace {

constexpr const char* kVersion = "6.0.0.0";

std::string format(const char* fmt, auto... args) {
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Game numbers are zero-based, but file names are one-based and padded to three digits: game 0
// becomes game001.htm and game 1233 becomes game1234.htm.
std::string gameFile(std::int64_t number, const char* ext) {
    return format("game%03lld.%s", static_cast<long long>(number + 1), ext);
}

}  // namespace

ReportWriter::ReportWriter(const MatchDocument& doc, const MatchRunner& runner, MatchLog& log)
    : doc_(doc), runner_(runner), log_(log) {}

ReportWriter::~ReportWriter() = default;

std::string ReportWriter::prepare(bool* existingIndex) {
    // Cleared first, so any failing check below leaves the hooks inactive.
    active_ = false;
    const std::filesystem::path dir = doc_.params.htmlDir;
    std::error_code ec;
    if (dir.empty() || !std::filesystem::is_directory(dir, ec))
        return "Not a valid html output directory specified !";
    // Reports whether an index page already exists before anything is written over it; an error
    // during the check counts as absent.
    if (existingIndex) *existingIndex = std::filesystem::exists(dir / "index.htm", ec);
    if (!index_.load(findTemplate("index.thtm"))) return "Invalid index template file !";
    if (!game_.load(findTemplate("games.thtm"))) return "Invalid game template file !";
    active_ = true;
    connect();
    return {};
}

void ReportWriter::connect() {
    const auto& p = doc_.params;
    FtpTarget t;
    // Keeps an existing uploader and does nothing when no FTP host parses. Calling it again from
    // gameStarted therefore creates an uploader only when none exists, as after matchEnded has
    // reset it.
    if (ftp_ || !parseFtpHost(p.ftpHost, t)) return;
    t.user = p.ftpUser;
    // A password given in the parameters wins; an empty one falls back to the password stored for
    // this host and user.
    t.password = p.ftpPassword.empty() ? loadFtpPassword(p.ftpHost, p.ftpUser) : p.ftpPassword;
    t.remoteDir = p.ftpRemoteDir;
    t.passive = p.ftpPassive;
    auto apartment = currentApartment();
    MatchLog* log = &log_;
    // Upload messages reach the log only through the captured apartment; without one they are
    // dropped.
    ftp_ = std::make_unique<FtpUploader>(t, [apartment, log](const std::string& msg) {
        // The log belongs to the user-interface thread.
        if (apartment) apartment->post([log, msg] { log->add(msg); });
    });
}

// Appends the text for one template placeholder to out and returns false only for names it does
// not know. g is null on the index page, so PGN, PGNFILE and PGNFILENAME add nothing there.
bool ReportWriter::expand(std::string_view name, std::string& out, const GameRecord* g) const {
    const auto& p = doc_.params;
    const auto& st = doc_.standings;
    const int n = static_cast<int>(doc_.engines.size());
    auto nameOf = [&](int i) { return htmlEscape(doc_.engines[static_cast<std::size_t>(i)].name); };
    if (name == "POWEREDBY") {
        out += std::string(
                   "<p><font size=2>Powered by <a href=\"https://velmora.invalid/\">Velmora's</a> "
                   "TNX ") +
               kVersion + "</font></p>\n";
    } else if (name == "TITLE") {
        out += htmlEscape(p.event.empty() ? "TNX match" : p.event);
    } else if (name == "EVENT") {
        out += htmlEscape(p.event);
    } else if (name == "SITE") {
        out += htmlEscape(p.site);
    } else if (name == "INDEX") {
        const std::int64_t total = runner_.schedule().totalGames();
        // The in-progress text appears only once a game has started (lastStarted_ not negative);
        // otherwise the count of finished games is reported.
        if (runner_.running() && lastStarted_ >= 0) {
            out += format("Match in progress, playing game %lld of %lld.<BR>\n",
                          static_cast<long long>(lastStarted_ + 1), static_cast<long long>(total));
            if (auto it = running_.find(lastStarted_); it != running_.end())
                out += "<a href=" + gameFile(lastStarted_, "htm") + ">" +
                       htmlEscape(it->second.white) + " - " + htmlEscape(it->second.black) +
                       "</a><BR>\n";
        } else {
            out += format("Match completed. Played %lld games.<BR>\n",
                          static_cast<long long>(doc_.finished.size()));
        }
        if (!p.startPositionsFile.empty())
            out += "Start positions: " + htmlEscape(p.startPositionsFile) + "<BR>\n";
        out += htmlEscape(timeControlText(doc_.level)) + "<BR>\n";
    } else if (name == "SCORETABLE") {
        out +=
            "<TABLE CLASS=ScoreTbl BORDER=1><TR><TH CLASS=ScoreTbl>Engines</TH><TH "
            "CLASS=ScoreTbl>%win</TH><TH CLASS=ScoreTbl>Score</TH><TH CLASS=ScoreTbl>Wht "
            "wins</TH><TH CLASS=ScoreTblHdr>Blk wins</TH><TH CLASS=ScoreTbl>Draws</TH><TH "
            "CLASS=ScoreTbl>Aborts</TH><TH CLASS=ScoreTbl>Played</TH></TR>";
        // Both bounds guard against standings sized for fewer engines than the document lists.
        for (int i = 0; i < n && i < st.engines(); ++i) {
            const auto& t = st.tally(i);
            out += "<TR><TD CLASS=ScoreTbl>" + nameOf(i) + "</TD>";
            out += format(
                "<TD>%.1f</TD><TD>%.1f</TD><TD>%d</TD><TD>%d</TD><TD>%d</TD><TD>%d</TD><TD>%d</"
                "TD></TR>",
                t.winPercent(), t.score(), t.whiteWins, t.blackWins, t.draws, t.aborts, t.played);
        }
        out += "</TABLE>";
    } else if (name == "CROSSTABLE") {
        out += "<TABLE CLASS=CrossTbl BORDER=1><TR><TH CLASS=CrossTbl>Engine</TH>";
        for (int i = 0; i < n; ++i) out += format("<TH CLASS=CrossTbl>%02d</TH>", i + 1);
        out += "<TH CLASS=CrossTbl>Total</TH></TR>";
        for (int i = 0; i < n && i < st.engines(); ++i) {
            out += format("<TR><TD CLASS=CrossTbl>%02d. ", i + 1) + nameOf(i) + "</TD>";
            for (int j = 0; j < n; ++j)
                out += i == j ? std::string("<TD CLASS=CrossTbl>&nbsp;</TD>")
                              : format("<TD CLASS=CrossTbl>%.1f</TD>", st.halfPoints(i, j) / 2.0);
            out += format("<TH CLASS=CrossTbl>%.1f</TH></TR>", st.total(i));
        }
        out += "</TABLE>";
    } else if (name == "GAMESINDEX") {
        const std::int64_t total = runner_.schedule().totalGames();
        out += "<TABLE CLASS=GameIdx BORDER=1><TR><TH COLSPAN=20>Games</TH></TR>\n";
        // Twenty games per row: 45 games give rows 1-20, 21-40 and 41-45.
        for (std::int64_t g0 = 0; g0 < total; g0 += 20) {
            out += "<TR>";
            for (std::int64_t k = g0; k < g0 + 20 && k < total; ++k) {
                // Only games that are finished or in progress have a page to link to.
                const bool linked = doc_.finished.count(k) || running_.count(k);
                out += linked
                           ? format("<TD CLASS=GameIdx><a href=game%03lld.htm>%03lld</a></TD>",
                                    static_cast<long long>(k + 1), static_cast<long long>(k + 1))
                           : format("<TD CLASS=GameIdx>%03lld</TD>", static_cast<long long>(k + 1));
            }
            out += "</TR>\n";
        }
        out += "</TABLE>\n";
    } else if (name == "PGN") {
        if (!g) return true;
        const std::string pgn = gamePgn(*g);
        // Tags and movetext are split at the first blank line. Each tag becomes its own HTML line,
        // and trailing newlines of the movetext are dropped so the closing break is not doubled.
        const auto split = pgn.find("\n\n");
        std::string tags = pgn.substr(0, split),
                    moves = split == std::string::npos ? "" : pgn.substr(split + 2);
        std::size_t at = 0;
        while (at < tags.size()) {
            auto nl = tags.find('\n', at);
            if (nl == std::string::npos) nl = tags.size();
            out += htmlEscape(tags.substr(at, nl - at)) + "<BR>\n";
            at = nl + 1;
        }
        out += "<BR>\n";
        while (!moves.empty() && moves.back() == '\n') moves.pop_back();
        out += htmlEscape(moves) + "<BR>";
    } else if (name == "PGNFILE") {
        // Writing the .pgn file is a side effect of expanding this name; it adds no text to the
        // page.
        if (g && !doc_.params.htmlDir.empty())
            writeFileAtomically(
                std::filesystem::path(doc_.params.htmlDir) / gameFile(g->number, "pgn"),
                gamePgn(*g));
    } else if (name == "PGNFILENAME") {
        if (g) out += gameFile(g->number, "pgn");
    } else if (name == "BOARD" || name == "FEN") {
    } else {
        // Any other name is unknown; BOARD and FEN above are accepted but expand to nothing.
        return false;
    }
    return true;
}

std::string ReportWriter::indexPage(int refresh) const {
    return index_.render(
        [this](std::string_view n, std::string& o) { return expand(n, o, nullptr); }, refresh);
}

std::string ReportWriter::gamePage(const GameRecord& g, int refresh) const {
    return game_.render([this, &g](std::string_view n, std::string& o) { return expand(n, o, &g); },
                        refresh);
}

void ReportWriter::writePage(const std::string& fileName, const std::string& text, bool force) {
    const auto path = std::filesystem::path(doc_.params.htmlDir) / fileName;
    // The local file is always written first. A failed write is logged and the upload is skipped.
    if (failed(writeFileAtomically(path, text))) {
        log_.add("Error writing " + path.string());
        return;
    }
    if (!ftp_) return;
    const std::int64_t now = nowMs();
    // Non-forced uploads are skipped while less than ftpMinDelayMs has passed since the last one;
    // a negative lastUploadMs_ means nothing has been uploaded yet. A skipped page is current only
    // on disk until a later write of the same file uploads it.
    if (!force && lastUploadMs_ >= 0 && now - lastUploadMs_ < doc_.params.ftpMinDelayMs) return;
    lastUploadMs_ = now;
    ftp_->put(fileName, text);
}

void ReportWriter::gameStarted(const GameRecord& g) {
    if (!active_) return;
    connect();
    running_[g.number] = g;
    lastStarted_ = g.number;
    // A running game page refreshes every 10 seconds and the index every 60. The index is forced
    // so the new game shows remotely at once.
    writePage(gameFile(g.number, "htm"), gamePage(g, 10), false);
    writePage("index.htm", indexPage(60), true);
}

void ReportWriter::gameChanged(int slot) {
    if (!active_) return;
    // The live record for the slot replaces the stored copy before its page is rendered. This
    // write is not forced, so frequent changes are throttled.
    const auto live = runner_.live(slot);
    running_[live.record.number] = live.record;
    writePage(gameFile(live.record.number, "htm"), gamePage(live.record, 10), false);
}

void ReportWriter::gameFinished(const GameRecord& g) {
    if (!active_) return;
    running_.erase(g.number);
    // The final game page is forced past the upload throttle, so the finished state is sent
    // whenever an uploader exists.
    writePage(gameFile(g.number, "htm"), gamePage(g, 0), true);
    writePage("index.htm", indexPage(60), true);
}

void ReportWriter::matchEnded() {
    if (!active_) return;
    running_.clear();
    writePage("index.htm", indexPage(0), true);
    // Pending uploads are flushed before the uploader is dropped; a later gameStarted reconnects.
    if (ftp_) ftp_->flush();
    ftp_.reset();
}

}  // namespace zw::tnx

/*
 * Drives one console connection, either to a chess server or to another copy of the program over
 * the direct protocol. receive splits incoming bytes into lines, and handleLine detects prompts,
 * completes the login, reads move lists and classifies each line by pattern. It then routes the
 * line to board, announcement, challenge or chat handling before showing it on a display channel.
 * state_ orders the phases login, password, prompt, logon script, idle and move-list reading, and
 * tick pushes stalled phases on after a timeout. Game events go to link_, display and sounds go to
 * host_, and user actions arrive through the command methods.
 */
#include "zw/ics/session.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "zw/ics/commands.h"
#include "zw/ics/server_move.h"
#include "zw/ics/text_codec.h"

namespace zw::ics {
namespace {

// Idle time after which a server client sends a blank line to keep the connection active.
constexpr std::int64_t kKeepAliveMs = 300000;
// How long a move-list phase may wait for its closing prompt before tick ends it.
constexpr std::int64_t kMoveListBoundMs = 15000;
// Upper limit on boards held back while a move list is being read; any further boards are dropped.
constexpr std::size_t kMaxQueuedBoards = 256;
// Longest logon-script line that is sent; longer lines are cut to this length.
constexpr std::size_t kMaxScriptLine = 1023;

std::int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Parses a leading decimal integer. Returns fallback when no digits are read or the value lies
// outside plus or minus one billion, so the result always fits an int.
int toInt(std::string_view s, int fallback) {
    std::string t(s);
    char* end = nullptr;
    const long v = std::strtol(t.c_str(), &end, 10);
    if (end == t.c_str() || v < -1000000000L || v > 1000000000L) return fallback;
    return static_cast<int>(v);
}

bool startsWith(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}

// A prompt at the start of a line: a short word and "% ".
std::size_t promptLength(std::string_view line) {
    // Accepts a handle of at most 20 characters before the first '%', followed by a blank. Returns
    // the prompt's length including that blank, for example 6 for "fics% ".
    const auto pct = line.find('%');
    if (pct == std::string_view::npos || pct == 0 || pct > 20) return 0;
    if (!isHandle(line.substr(0, pct))) return 0;
    if (pct + 1 >= line.size() || line[pct + 1] != ' ') return 0;
    return pct + 2;
}

// One entry of the line classifier: the id handed back to handleLine and the wildcard pattern that
// produces it.
struct PatternDef {
    int id;
    const char* text;
    bool handleFirst;  // the first capture must be a user handle
};

// Registration order decides between patterns that match the same line.
const PatternDef kPatterns[] = {
    {23, "Creating: * (*) [*] * (*)", false},
    {23, "Creating: * (*)* * (*)", false},
    {7, "{Game * (*(*) vs. *(*)) *}*", false},
    {7, "{Game * (* vs. *) *}*", false},
    {8, "* offers you a draw.", true},
    {6, "Challenge:*", false},
    {16, "* s-shouts: *", true},
    {16, "* c-shouts: *", true},
    {16, "* t-shouts: *", true},
    {17, "* shouts: *", true},
    {17, "--> *", false},
    {18, "* (your partner) tells you: *", true},
    {18, "* tells you: *", true},
    {18, "* says: *", true},
    {19, "* whispers: *", true},
    {20, "* kibitzes: *", true},
    {5, "<12> *", false},
    {21, "<10>", false},
    {21, "#@#", false},
    {21, "<<< style 10 board >>>", false},
    {22, "\\   *", false},
    {24, "Movelist for game *:", false},
    {25, "* (*) vs. * (*) --- *", false},
};

// "Name(50): text", "Name(*)(SR)(T50): text": a channel message.
bool isChannelLine(std::string_view line, std::string& name) {
    // Finds the last '(' before the first "): " within 80 characters, which must enclose one to
    // three digits, optionally after a T. The text before the first '(' is reported as the sender.
    // Example: "Name(*)(SR)(T50): hi" reads 50, gives the name "Name", and requires "Name(*)(SR)"
    // to be a handle.
    const auto colon = line.find("): ");
    if (colon == std::string_view::npos || colon > 80) return false;
    const auto open = line.rfind('(', colon);
    if (open == std::string_view::npos || open == 0) return false;
    std::string_view num = line.substr(open + 1, colon - open - 1);
    if (!num.empty() && num[0] == 'T') num.remove_prefix(1);
    if (num.empty() || num.size() > 3) return false;
    for (const char c : num)
        if (c < '0' || c > '9') return false;
    const auto first = line.find('(');
    name = std::string(line.substr(0, first));
    return isHandle(line.substr(0, open));
}

}  // namespace

// Tries the patterns in table order and returns the first hit with its captures. When no pattern
// matches, a line shaped like a channel message gets id 26 with the sender as its only capture;
// any other line keeps LineMatch's default id and no captures.
LineMatch classifyLine(std::string_view line) {
    LineMatch out;
    for (const PatternDef& p : kPatterns) {
        if (!p.handleFirst) {
            if (matchPattern(p.text, line, true, out.caps) < 0) continue;
            out.id = p.id;
            return out;
        }
        // "* tells you: *": the handle ends where the fixed text begins, so a
        // rating with blanks ("Name( 902)[7]") still reads as one handle.
        const std::string_view pat(p.text);
        // For handle-first patterns, fixed is the literal text between the leading '*' and the
        // next '*', for example " tells you: " in "* tells you: *". Its first occurrence in the
        // line splits the handle from the message.
        const std::size_t next = pat.find('*', 1);
        const std::string_view fixed =
            pat.substr(1, next == std::string_view::npos ? next : next - 1);
        const std::size_t at = line.find(fixed);
        if (at == std::string_view::npos || at == 0 || !isHandle(line.substr(0, at))) continue;
        if (matchPattern(pat.substr(1), line.substr(at), true, out.caps) < 0) continue;
        // The handle is put back in front, so caps[0] is the handle just as it would be after a
        // plain '*' match.
        out.caps.insert(out.caps.begin(), std::string(line.substr(0, at)));
        out.id = p.id;
        return out;
    }
    // Clears captures left behind by a partial match of the last pattern tried.
    out.caps.clear();
    std::string name;
    if (isChannelLine(line, name)) {
        out.id = 26;
        out.caps.push_back(name);
    }
    return out;
}

// By default the time source is steadyMs, so every time the session stores is milliseconds on a
// monotonic clock.
Session::Session(ConsoleHost& host, const ConsoleProfile& profile)
    : host_(host), profile_(profile), now_(steadyMs) {}

// Records the send time for the keep-alive check in tick before passing the text on to the host.
void Session::send(const std::string& text) {
    lastSend_ = now_();
    host_.trace("Send", text);
    host_.send(text);
}

void Session::show(int channel, const std::string& text) {
    host_.trace("InsertInDisplay", text);
    host_.show(channel, text);
}

// ---- connection events --------------------------------------------------------------

void Session::connected(const std::string& peerAddress) {
    // Resets per-connection state, so a new connection starts on the standard channel with no game
    // running.
    lines_.clear();
    peerAddress_ = peerAddress;
    relation_ = NONE;
    directGame_ = false;
    channel_ = CH_STANDARD;
    stateSince_ = now_();
    lastSend_ = stateSince_;
    remoteName_.clear();
    switch (profile_.type) {
        case DIRECT_SERVER:
            remoteName_ = "remote";
            state_ = DIRECT_WAIT_HELLO;
            // On the accepting side of the direct protocol, the peer is prompted at once, and the
            // session waits for its <100> hello.
            send("\n????% ");
            break;
        case DIRECT_CLIENT:
            remoteName_ = "remote";
            // The calling side waits for the other copy's prompt and sends its own <100> hello
            // from onPrompt.
            state_ = WAIT_PROMPT;
            break;
        default:
            state_ = WAIT_LOGIN;
            break;
    }
}

// A second close does nothing. Otherwise it shows any text that never got a newline, closes the
// logon script and ends a running game with result 0 and the close reason.
void Session::closed(const std::string& reason) {
    if (state_ == DISCONNECTED) return;
    state_ = DISCONNECTED;
    if (!lines_.pending().empty()) show(channel_, lines_.pending() + "\n");
    lines_.clear();
    script_.close();
    if (relation_ != NONE) gameEnd(0, reason);
    directGame_ = false;
}

// Complete lines are decoded and handled one at a time, and incomplete chunks reported by the line
// buffer are shown raw. The unterminated remainder then goes to handlePartial, because prompts and
// login questions end without a newline. It is dropped from the buffer only when it was
// recognised.
void Session::receive(std::string_view bytes) {
    host_.trace("OnTelnetDataReceived", std::string(bytes));
    const std::size_t before = lines_.overflows();
    lines_.feed(bytes, [this](std::string_view line, bool complete) {
        if (!complete) {
            host_.trace("Buffer overflow", {});
            show(channel_, toDisplayText(line) + "\n");
            return;
        }
        handleLine(toDisplayText(line));
    });
    (void)before;
    if (!lines_.pending().empty() && handlePartial(toDisplayText(lines_.pending())))
        lines_.clearPending();
}

// Called periodically. A login phase that gets no input for loginTimeoutMs_ acts as if its
// question or prompt had arrived, and a move-list phase ends after kMoveListBoundMs even without a
// prompt.
void Session::tick() {
    const std::int64_t now = now_();
    const bool late = now - stateSince_ >= loginTimeoutMs_;
    switch (state_) {
        case WAIT_LOGIN:
            if (late) handleLogin("login: ", false);
            break;
        case WAIT_PASSWORD:
            if (late) handleLogin("password: ", false);
            break;
        case WAIT_PROMPT:
            if (late) onPrompt();
            break;
        case LOGON_SCRIPT:
            if (late) advanceLogon();
            break;
        case MOVELIST_REQUESTED:
        case MOVELIST_HEADER:
        case MOVELIST_MOVES:
        case MOVELIST_READING:
            if (now - stateSince_ >= kMoveListBoundMs) {
                // A request whose header never arrived is moved to MOVELIST_HEADER, so onPrompt
                // finishes it instead of treating it as still waiting.
                if (state_ == MOVELIST_REQUESTED) state_ = MOVELIST_HEADER;
                onPrompt();
            }
            break;
        default:
            break;
    }
    // Example: after 300 s with nothing sent, a blank line goes out. send resets lastSend_, so the
    // next one follows no sooner than 300 s later.
    if (state_ != DISCONNECTED && profile_.type == SERVER_CLIENT && now - lastSend_ >= kKeepAliveMs)
        send("\n");
    flushPendingMove();
    // An auto seek scheduled by advanceLogon or gameEnd fires on the first tick at or after its
    // time; a value of -1 means none is scheduled.
    if (seekAt_ >= 0 && now >= seekAt_) {
        seekAt_ = -1;
        sendAutoSeek();
    }
}

// Builds the seek command from the profile. Control characters are dropped, backslash-n and
// backslash-r become real line breaks, and a final newline is added, so a setting holding two
// commands separated by backslash-n sends both.
bool Session::sendAutoSeek() {
    if (state_ == DISCONNECTED || profile_.autoSeek.empty()) return false;
    // "\n" and "\r" written as escapes in the setting; other backslashes dropped.
    std::string cmd;
    const std::string& s = profile_.autoSeek;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            if (static_cast<unsigned char>(s[i]) >= 32) cmd.push_back(s[i]);
            continue;
        }
        if (i + 1 < s.size() && s[i + 1] == 'n')
            cmd.push_back('\n'), ++i;
        else if (i + 1 < s.size() && s[i + 1] == 'r')
            cmd.push_back('\r'), ++i;
    }
    send(cmd + "\n");
    return true;
}

// ---- received lines ------------------------------------------------------------------

bool Session::handlePartial(std::string_view partial) {
    // Login questions are checked first, because they arrive without a newline.
    if (state_ == WAIT_LOGIN || state_ == WAIT_PASSWORD || state_ == WAIT_PROMPT) {
        if (handleLogin(partial, false)) return true;
    }
    std::vector<std::string> caps;
    // Only "% " with its blank: a prompt cut before the blank would read
    // differently depending on where a read ends.
    if (matchPattern("*% \t", partial, false, caps) > 0) {
        // The text before "% " must be at most 20 characters with no blanks or parentheses.
        // prompt_ remembers the prompt so handleLine can strip it from the start of later lines.
        if (caps[0].size() <= 20 && caps[0].find_first_of(" ()") == std::string::npos) {
            prompt_ = std::string(partial);
            show(CH_STANDARD, std::string(partial));
            onPrompt();
            return true;
        }
    }
    return false;
}

// Answers the server's login dialog by looking at how the text ends. "login: " sends the login
// name (or guest), "password: " sends the password through sendSecret, and a "Press return" line
// sends a blank line. Each answer moves to the next wait state and restarts its timeout. Returns
// false when the text is none of these or the profile is not a server client.
bool Session::handleLogin(std::string_view text, bool complete) {
    std::vector<std::string> caps;
    if (profile_.type == SERVER_CLIENT && text.size() >= 7 &&
        text.substr(text.size() - 7) == "login: ") {
        show(CH_STANDARD, std::string(text));
        const std::string name = stripControls(profile_.login.empty() ? "guest" : profile_.login);
        send(name + "\n");
        state_ = WAIT_PASSWORD;
        stateSince_ = now_();
        return true;
    }
    if (profile_.type == SERVER_CLIENT && text.size() >= 10 &&
        text.substr(text.size() - 10) == "password: ") {
        show(CH_STANDARD, std::string(text));
        // sendSecret does not go through send, so the keep-alive time is updated here.
        lastSend_ = now_();
        // Never in a trace: the trace shows a mask instead.
        host_.trace("Send", "********\n");
        host_.sendSecret(stripControls(profile_.password) + "\n");
        state_ = WAIT_PROMPT;
        stateSince_ = now_();
        return true;
    }
    if (profile_.type == SERVER_CLIENT &&
        matchPattern("Press return *:", text, complete, caps) > 0) {
        show(CH_STANDARD, std::string(text));
        send("\n");
        state_ = WAIT_PROMPT;
        stateSince_ = now_();
        return true;
    }
    return false;
}

void Session::handleLine(std::string_view line) {
    // A prompt that starts a line ("fics% " followed by the next message).
    if (state_ != DISCONNECTED && state_ != WAIT_LOGIN && state_ != WAIT_PASSWORD &&
        state_ != DIRECT_WAIT_HELLO) {
        // A line that is nothing but a prompt ends the current phase through onPrompt.
        if (const std::size_t n = promptLength(line); n > 0 && n == line.size()) {
            show(CH_STANDARD, std::string(line) + "\n");
            onPrompt();
            return;
        }
        // A prompt glued to the start of a message is shown and acted on, and the rest of the line
        // is then handled as usual.
        if (!prompt_.empty() && startsWith(line, prompt_)) {
            show(CH_STANDARD, prompt_);
            onPrompt();
            line.remove_prefix(prompt_.size());
        }
    }
    // During login, lines are only shown; a "Press return" notice is answered while the session
    // waits for the prompt.
    if (state_ == WAIT_LOGIN || state_ == WAIT_PASSWORD || state_ == WAIT_PROMPT) {
        std::vector<std::string> caps;
        if (state_ == WAIT_PROMPT && matchPattern("Press return *:", line, true, caps) > 0) {
            handleLogin(line, true);
            return;
        }
        show(CH_STANDARD, std::string(line) + "\n");
        return;
    }
    if (profile_.type != SERVER_CLIENT) {
        handleDirect(line);
        return;
    }
    // While a move list is expected, every line except a style-12 board goes to the move-list
    // reader and the display. Boards still go through classification, so onBoard can queue them.
    if (state_ >= MOVELIST_REQUESTED && state_ <= MOVELIST_READING && !startsWith(line, "<12> ")) {
        onMoveListLine(line);
        show(channel_, std::string(line) + "\n");
        return;
    }
    const LineMatch m = classifyLine(line);
    const std::vector<std::string>& caps = m.caps;
    {
        switch (m.id) {
            // Remembers the players and ratings of the game being created; onBoard copies them
            // into GameStart when the board's names match.
            case 23:
                if (caps.size() == 5) {
                    createdWhite_ = caps[0], createdWhiteRating_ = caps[1];
                    createdBlack_ = caps[3], createdBlackRating_ = caps[4];
                }
                break;
            case 7:
                channel_ = CH_STANDARD;
                onAnnouncement(caps, line);
                break;
            case 8:
                channel_ = CH_STANDARD;
                drawPending_ = true;
                link_->drawOffered();
                break;
            case 6:
                channel_ = CH_CHALLENGE;
                // The challenge line is shown here and the method returns early, skipping the
                // display at the end.
                show(channel_, std::string(line) + "\n");
                // Each bit of field20 enables one sound: 0x40 challenge, 0x08 s-shout, 0x04 shout,
                // 0x10 tell and 0x20 kibitz, while 0x01 and 0x02 control game start and stop in
                // onAnnouncement.
                if (profile_.field20 & 0x40) host_.sound(SND_CHALLENGE);
                onChallenge(caps[0]);
                return;
            case 16:
                channel_ = CH_SSHOUT;
                if (profile_.field20 & 0x08) host_.sound(SND_SSHOUT);
                break;
            case 17:
                channel_ = CH_SHOUT;
                if (profile_.field20 & 0x04) host_.sound(SND_SHOUT);
                break;
            case 18:
                channel_ = CH_TELL;
                if (profile_.field20 & 0x10) host_.sound(SND_TELL);
                break;
            case 19:
                channel_ = CH_KIBITZ;
                break;
            case 20:
                channel_ = CH_KIBITZ;
                if (profile_.field20 & 0x20) host_.sound(SND_KIBITZ);
                break;
            case 5:
                channel_ = CH_STANDARD;
                onBoard(caps[0]);
                return;  // boards are for the board, not the console
            // Board markers of other styles trigger one request for style 12 and a fresh board.
            // onBoard clears styleAsked_ after a good board, so the request can be repeated later.
            case 21:
                if (!styleAsked_) {
                    styleAsked_ = true;
                    send("set style 12\n");
                    send("refresh\n");
                }
                break;
            case 26:
                channel_ = CH_TELL;
                break;
            default:
                break;
        }
    }
    // Chat and unclassified lines go to the channel chosen above. channel_ persists between lines,
    // so continuation lines stay on the channel of the last message.
    show(channel_, std::string(line) + "\n");
}

void Session::onPrompt() {
    channel_ = CH_STANDARD;
    switch (state_) {
        case WAIT_LOGIN:
        case WAIT_PASSWORD:
        case WAIT_PROMPT:
            // The direct client's first prompt completes its connect: the session becomes idle and
            // introduces itself with a <100> hello.
            if (profile_.type == DIRECT_CLIENT) {
                state_ = IDLE;
                send("<100>" + stripControls(profile_.login.empty() ? "zugwerk" : profile_.login) +
                     "\n");
                return;
            }
            {
                // A server client announces its interface and engine, then opens the logon script
                // if one is set. advanceLogon sends one script line for each later prompt.
                const std::string engine = stripControls(link_->engineName());
                send("set interface " + stripControls(programName_) +
                     (engine.empty() ? std::string(" (No engine)") : " + Engine: " + engine) +
                     "\n");
            }
            if (!profile_.logonScript.empty()) script_.open(profile_.logonScript);
            state_ = LOGON_SCRIPT;
            stateSince_ = now_();
            return;
        case LOGON_SCRIPT:
            advanceLogon();
            return;
        case MOVELIST_REQUESTED:
            // The prompt of the command before "moves": the list is still to come.
            return;
        case MOVELIST_HEADER:
        case MOVELIST_MOVES:
        case MOVELIST_READING: {
            const bool began = state_ == MOVELIST_READING;
            state_ = IDLE;
            // Only a list that actually started reading gets endMoveList, which receives the last
            // board's position.
            if (began) link_->endMoveList(lastFen_);
            // Boards that came while the list was read, in order.
            auto boards = std::move(queuedBoards_);
            queuedBoards_.clear();
            for (const auto& b : boards) onBoard(b);
            return;
        }
        default:
            return;
    }
}

// Sends the next script line, cut to kMaxScriptLine, on each prompt or timeout. Once the script is
// used up or absent, it sets style 12, goes idle and schedules an immediate auto seek if the
// computer plays.
void Session::advanceLogon() {
    stateSince_ = now_();
    if (script_.is_open()) {
        std::string line;
        if (std::getline(script_, line)) {
            if (line.size() > kMaxScriptLine) line.resize(kMaxScriptLine);
            send(stripControls(line) + "\n");
            return;
        }
        script_.close();
    }
    send("set style 12\n");
    state_ = IDLE;
    if (profile_.computerPlays && !profile_.autoSeek.empty()) seekAt_ = now_();
}

void Session::onBoard(std::string_view text) {
    // During move-list reading, boards are held back for onPrompt to replay, up to
    // kMaxQueuedBoards of them.
    if (state_ >= MOVELIST_REQUESTED && state_ <= MOVELIST_READING) {
        if (queuedBoards_.size() < kMaxQueuedBoards) queuedBoards_.emplace_back(text);
        return;
    }
    const auto parsed = parseStyle12(text);
    if (!parsed) {
        host_.trace("Style 12 line ignored", std::string(text));
        return;
    }
    const Style12& b = *parsed;
    styleAsked_ = false;
    lastBoard_ = now_();
    Relation rel = NONE;
    // Maps the board's relation field: 0 and -2 mean observing and 2 means examining. With 1 the
    // side to move is ours and with -1 it is the opponent's, so the side to move decides our
    // colour; any other value ends handling.
    switch (b.relation) {
        case 0:
        case -2:
            rel = OBSERVING;
            break;
        case 1:
            rel = b.side == 'W' ? PLAYING_WHITE : PLAYING_BLACK;
            break;
        case -1:
            rel = b.side == 'W' ? PLAYING_BLACK : PLAYING_WHITE;
            break;
        case 2:
            rel = EXAMINING;
            break;
        default:
            rel = NONE;
            break;
    }
    if (rel == NONE) return;
    const std::string fen = b.fen();
    // A new relation or game number starts a new game at the link; otherwise the board is a move
    // or clock update within the current game.
    if (rel != relation_ || b.game != gameNo_) {
        relation_ = rel;
        gameNo_ = b.game;
        drawPending_ = false;
        flagSent_ = false;
        GameStart g;
        g.game = b.game;
        g.white = b.white;
        g.black = b.black;
        g.site = profile_.host;
        if (b.white == createdWhite_) g.whiteRating = createdWhiteRating_;
        if (b.black == createdBlack_) g.blackRating = createdBlackRating_;
        g.fen = fen;
        g.ply = b.ply();
        g.minutes = b.initialMinutes;
        g.increment = b.increment;
        g.observing = rel == OBSERVING;
        const Side mine = profile_.computerPlays ? Side::Engine : Side::User;
        if (rel == EXAMINING) {
            g.whiteSide = g.blackSide = Side::User;
        } else if (rel == PLAYING_BLACK) {
            g.whiteSide = Side::Remote, g.blackSide = mine, g.flipped = true;
            opponent_ = b.white;
        } else if (rel == PLAYING_WHITE) {
            g.whiteSide = mine, g.blackSide = Side::Remote;
            opponent_ = b.black;
        }
        current_ = g;
        link_->message("Time control = " + std::to_string(b.initialMinutes) + " " +
                       std::to_string(b.increment));
        lastFen_ = fen;
        link_->startGame(g);
        link_->setClocks(std::int64_t{b.whiteSeconds} * 1000, std::int64_t{b.blackSeconds} * 1000);
        if (playing() && profile_.computerPlays) {
            const std::string engine = stripControls(link_->engineName());
            send("kibitz " + engine + " welcomes you! Interface: " + stripControls(programName_) +
                 "\n");
        }
        // Observed games, and played games joined after move 0, need their earlier moves, so the
        // move list is requested and the session waits for it.
        if (rel == OBSERVING || (playing() && b.ply() > 0)) {
            send("moves " + std::to_string(b.game) + "\n");
            state_ = MOVELIST_REQUESTED;
            stateSince_ = now_();
        }
        return;
    }
    link_->setClocks(std::int64_t{b.whiteSeconds} * 1000, std::int64_t{b.blackSeconds} * 1000);
    // After our own move (relation -1) the board only updates clocks and the stored position. A
    // changed position on any other board reports the server's move along with the positions
    // before and after.
    if (b.relation != -1 && fen != lastFen_) {
        const std::string move = b.previousMove();
        link_->serverMove(move, lastFen_, fen);
    }
    lastFen_ = fen;
    if (playing() && autoFlag_ && !flagSent_) {
        // The opponent's clock: a flag against our own side would lose nothing but
        // would never win a game either.
        const int theirs = relation_ == PLAYING_WHITE ? b.blackSeconds : b.whiteSeconds;
        if (theirs < 1) {
            flagSent_ = true;
            send("flag\n");
        }
    }
}

// The 7-capture form carries ratings in parentheses and the 5-capture form does not. In both,
// caps[0] is the game number and the last two captures are the text and the result tail.
void Session::onAnnouncement(const std::vector<std::string>& caps, std::string_view line) {
    std::string number, text, tail;
    if (caps.size() == 7) {
        number = caps[0], text = caps[5], tail = caps[6];
    } else if (caps.size() == 5) {
        number = caps[0], text = caps[3], tail = caps[4];
    } else {
        return;
    }
    const int game = toInt(number, -1);
    // A creation or continuation notice only takes over the game number when we are not playing,
    // and may play a sound.
    if (startsWith(text, "Creating ") || startsWith(text, "Continuing ")) {
        if (!playing()) gameNo_ = game;
        if (profile_.field20 & 0x01) host_.sound(SND_GAME_START);
        return;
    }
    // Endings of other games, or endings with no game running, are ignored.
    if (game != gameNo_ || relation_ == NONE) return;
    std::size_t i = 0;
    while (i < tail.size() && tail[i] == ' ') ++i;
    // Result codes are 1 for a tail starting "1-0", 2 for "0", 3 for "1/", and 0 for anything else
    // such as "*".
    int result = 0;
    if (i < tail.size() && tail[i] == '0')
        result = 2;
    else if (i + 1 < tail.size() && tail[i] == '1' && tail[i + 1] == '/')
        result = 3;
    else if (i < tail.size() && tail[i] == '1')
        result = 1;
    if (profile_.field20 & 0x02) host_.sound(SND_GAME_STOP);
    (void)line;
    gameEnd(result, text);
}

// Clears the game state before notifying anyone. It then shows the result line, informs the link,
// unobserves, saves if configured and schedules an auto seek 500 ms later. Results outside 0 to 3
// are shown as "*".
void Session::gameEnd(int result, const std::string& reason) {
    const bool wasObserving = relation_ == OBSERVING;
    const bool wasPlaying = playing();
    const bool wasDirect = directGame_;
    relation_ = NONE;
    directGame_ = false;
    drawPending_ = false;
    // Counts consecutive decided games against the same opponent, for the maxRematch check in
    // onChallenge; a result of 0 does not count.
    if (result > 0 && wasPlaying) {
        gamesVsOpponent_ = opponent_ == lastOpponent_ ? gamesVsOpponent_ + 1 : 1;
        lastOpponent_ = opponent_;
    }
    static const char* kResult[] = {"*", "1-0", "0-1", "1/2"};
    show(CH_GAME_END, "\n<< " + std::string(kResult[result >= 0 && result <= 3 ? result : 0]) +
                          "  " + reason + " >>\n");
    link_->endGame(result, reason);
    if (wasObserving && state_ != DISCONNECTED) send("unobserve " + std::to_string(gameNo_) + "\n");
    if (profile_.autoSave && (wasPlaying || wasObserving || wasDirect)) link_->saveGame();
    if (profile_.computerPlays && !profile_.autoSeek.empty() && state_ != DISCONNECTED &&
        profile_.type == SERVER_CLIENT)
        seekAt_ = now_() + 500;
}

// Takes the challenger's name as the text before the first " (" and ignores the challenge if that
// is not a handle. With auto accept on, a challenger who already has maxRematch games in a row is
// declined and anyone else is accepted; otherwise the host is asked with the cut text.
void Session::onChallenge(std::string_view text) {
    // "Challenge: Name (1708) Other (----) unrated blitz 5 0." cut after the second ")".
    std::string t(text);
    std::size_t cut = t.find(')');
    if (cut != std::string::npos) cut = t.find(')', cut + 1);
    if (cut != std::string::npos) t.resize(cut + 1);
    std::size_t s = 0;
    while (s < t.size() && t[s] == ' ') ++s;
    const std::size_t paren = t.find(" (", s);
    const std::string name =
        stripControls(t.substr(s, paren == std::string::npos ? std::string::npos : paren - s));
    if (!isHandle(name)) return;
    if (profile_.autoChallengeAccept) {
        if (profile_.maxRematch > 0 && gamesVsOpponent_ >= profile_.maxRematch &&
            name == lastOpponent_)
            send("decline " + name + "\n");
        else
            send("accept " + name + "\n");
        return;
    }
    host_.challenge(name, t);
}

// Steps through the move-list phases: the "Movelist for game" line, then the players line, then
// the first line longer than 20 characters, which starts reading. After that, each line's moves
// are fed to the link, and a rejected move is traced.
void Session::onMoveListLine(std::string_view line) {
    std::vector<std::string> caps;
    if (matchPattern("Movelist for game *:", line, true, caps) > 0) {
        moveListGame_ = toInt(caps[0], 0);
        state_ = MOVELIST_HEADER;
        stateSince_ = now_();
        return;
    }
    if (state_ == MOVELIST_HEADER && matchPattern("* (*) vs. * (*) --- *", line, true, caps) > 0) {
        moveListHeader_ = current_;
        moveListHeader_.white = caps[0];
        moveListHeader_.whiteRating = caps[1];
        moveListHeader_.black = caps[2];
        moveListHeader_.blackRating = caps[3];
        state_ = MOVELIST_MOVES;
        return;
    }
    if (state_ == MOVELIST_MOVES && line.size() > 20) {
        // The game starts from the list: the board's position is restored at its end.
        moveListHeader_.fen.clear();
        moveListHeader_.ply = 0;
        link_->beginMoveList(moveListHeader_);
        state_ = MOVELIST_READING;
        return;
    }
    if (state_ == MOVELIST_READING) {
        for (const auto& m : moveListLineMoves(line))
            if (!link_->moveListMove(m)) host_.trace("pGame->InsertMove ERROR", m);
    }
}

// ---- direct protocol between two copies ---------------------------------------------

void Session::handleDirect(std::string_view line) {
    // Handles the direct protocol, whose messages are tagged lines: <100> hello with the player
    // name, <101> challenge, <102> acceptance, <99> move with clock, <104> draw offer and <105>
    // game end. Any other line is shown as chat.
    std::vector<std::string> caps;
    if (matchPattern("<100>*", line, true, caps) > 0) {
        remoteName_ = stripControls(caps[0]);
        if (remoteName_.size() > 32) remoteName_.resize(32);
        const std::string me = stripControls(profile_.login.empty() ? "zugwerk" : profile_.login);
        // The accepting side answers a hello with its own hello, a greeting and a new prompt; the
        // calling side only reports the connection.
        if (state_ == DIRECT_WAIT_HELLO) {
            state_ = IDLE;
            send("<100>" + me + "\n");
            send(me + " welcomes you\n");
            show(CH_SYSTEM, "Incoming connection from: " + peerAddress_ + "\nRemote player name: " +
                                remoteName_ + "\n*** ready for action ***\n");
            send("\n--->% ");
        } else {
            show(CH_SYSTEM, "Connected to: " + peerAddress_ + "\nRemote player name: " +
                                remoteName_ + "\n*** ready for action ***\n");
        }
        return;
    }
    // Until the peer has said hello, every other line is refused and the prompt is repeated.
    if (state_ == DIRECT_WAIT_HELLO) {
        send("Login first\n");
        send("\n????% ");
        return;
    }
    if (matchPattern("<101>*", line, true, caps) > 0) {
        // "<101> Name (++++) [white] Other (++++) 5 10 5 10"
        show(CH_CHALLENGE, "Challenge:" + caps[0] + "\n");
        if (profile_.field20 & 0x40) host_.sound(SND_CHALLENGE);
        std::vector<std::string> words;
        std::size_t i = 0;
        const std::string& t = caps[0];
        // Splits the text into at most 16 words. "[white]" or "[black]" gives the challenger's
        // colour, and the first two numeric words give the minutes and increment, which default to
        // 5 and 10. Example: "Name (++++) [white] Other (++++) 5 10 5 10" gives White, 5 and 10.
        while (i < t.size() && words.size() < 16) {
            while (i < t.size() && t[i] == ' ') ++i;
            const std::size_t s = i;
            while (i < t.size() && t[i] != ' ') ++i;
            if (i > s) words.push_back(t.substr(s, i - s));
        }
        char colour = 0;
        for (const auto& w : words) {
            if (w == "[white]") colour = 'w';
            if (w == "[black]") colour = 'b';
        }
        std::vector<int> nums;
        for (const auto& w : words)
            if (!w.empty() && (std::isdigit(static_cast<unsigned char>(w[0])) != 0))
                nums.push_back(toInt(w, 0));
        pendingChallengeColour_ = colour;
        pendingMinutes_ = nums.size() > 0 ? nums[0] : 5;
        pendingIncrement_ = nums.size() > 1 ? nums[1] : 10;
        hasPendingChallenge_ = true;
        if (profile_.autoChallengeAccept)
            accept();
        else
            host_.challenge(remoteName_, t);
        return;
    }
    if (matchPattern("<102>*", line, true, caps) > 0) {
        // "<102> w 5 10 5 10": we challenged; "w" means we play White.
        std::string_view r = caps[0];
        while (!r.empty() && r[0] == ' ') r.remove_prefix(1);
        const char c = r.empty() ? 'w' : r[0];
        int nums[2] = {5, 10};
        int n = 0;
        // Parsing starts after the colour letter. Up to two numbers replace the defaults 5 and 10,
        // and a number that does not parse keeps its default.
        std::size_t i = 1;
        while (i < r.size() && n < 2) {
            while (i < r.size() && r[i] == ' ') ++i;
            const std::size_t s = i;
            while (i < r.size() && r[i] != ' ') ++i;
            if (i > s) {
                nums[n] = toInt(r.substr(s, i - s), nums[n]);
                ++n;
            }
        }
        startDirectGame(c == 'w' ? 'w' : 'b', nums[0], nums[1]);
        return;
    }
    if (matchPattern("<99>*", line, true, caps) > 0) {
        // Moves are taken only during a direct game. The optional number after the move is the
        // sender's remaining seconds, and moves longer than 10 characters are dropped.
        if (!directGame_) return;
        std::string_view r = caps[0];
        while (!r.empty() && r[0] == ' ') r.remove_prefix(1);
        const auto sp = r.find(' ');
        const std::string move = stripControls(r.substr(0, sp));
        if (move.empty() || move.size() > 10) return;
        link_->serverMove(move, {}, {});
        if (sp != std::string_view::npos) {
            const int secs = toInt(r.substr(sp + 1), -1);
            if (secs >= 0) theirClockMs_ = std::int64_t{secs} * 1000;
        }
        return;
    }
    if (matchPattern("<104>*", line, true, caps) > 0) {
        drawPending_ = true;
        link_->drawOffered();
        show(CH_STANDARD, remoteName_ + " offers you a draw.\n");
        return;
    }
    if (matchPattern("<105>*", line, true, caps) > 0) {
        std::string_view r = caps[0];
        while (!r.empty() && r[0] == ' ') r.remove_prefix(1);
        const auto sp = r.find(' ');
        const int result = toInt(r.substr(0, sp), 0);
        const std::string reason =
            sp == std::string_view::npos ? std::string() : stripControls(r.substr(sp + 1));
        // Result codes outside 0 to 3 become 0, and the message is ignored when no direct game is
        // running.
        if (directGame_) gameEnd(result >= 0 && result <= 3 ? result : 0, reason);
        return;
    }
    show(CH_STANDARD, std::string(line) + "\n");
}

// Clamps the time control, so minutes outside 1 to 600 become 5 and increments outside 0 to 600
// become 10. It starts game 1 with both clocks at the full time and assigns our side to the engine
// or the user as the profile says.
void Session::startDirectGame(char myColour, int minutes, int increment) {
    if (minutes <= 0 || minutes > 600) minutes = 5;
    if (increment < 0 || increment > 600) increment = 10;
    myColour_ = myColour;
    directGame_ = true;
    gameNo_ = 1;
    drawPending_ = false;
    GameStart g;
    g.game = 1;
    const std::string me = profile_.login.empty() ? "zugwerk" : profile_.login;
    g.white = myColour == 'w' ? me : remoteName_;
    g.black = myColour == 'w' ? remoteName_ : me;
    g.site = peerAddress_;
    g.minutes = minutes;
    g.increment = increment;
    const Side mine = profile_.computerPlays ? Side::Engine : Side::User;
    g.whiteSide = myColour == 'w' ? mine : Side::Remote;
    g.blackSide = myColour == 'w' ? Side::Remote : mine;
    g.flipped = myColour == 'b';
    relation_ = myColour == 'w' ? PLAYING_WHITE : PLAYING_BLACK;
    opponent_ = remoteName_;
    myClockMs_ = theirClockMs_ = std::int64_t{minutes} * 60000;
    current_ = g;
    link_->startGame(g);
    if (profile_.computerPlays)
        send(stripControls(link_->engineName()) +
             " welcomes you! Interface: " + stripControls(programName_) + "\n");
}

// Tells the peer the result first, then ends the game locally with the same code.
void Session::sendDirectEnd(int result, const std::string& reason) {
    send("<105> " + std::to_string(result) + " " + reason + "\n");
    gameEnd(result, reason);
}

// ---- commands ------------------------------------------------------------------------

void Session::sendCommand(const std::string& text) {
    // Echoes the command on the send channel before sending it; nothing happens once disconnected.
    const std::string line = stripControls(text);
    if (state_ == DISCONNECTED) return;
    show(CH_SEND, line + "\n");
    send(line + "\n");
}

void Session::sendRaw(const std::string& typed) {
    if (state_ == DISCONNECTED) return;
    // The line from rawCommand carries its own line ending and is sent unchanged; a bare newline
    // is not sent.
    const std::string line = rawCommand(profile_.host, profile_.type, typed);
    if (line == "\n") return;
    show(CH_SEND, line);
    send(line);
}

// Only a player or an examiner can move. Direct games send "<99> move seconds" at once. A server
// move sent within minMoveDelay of the last board is held, and tick sends it through
// flushPendingMove. Example: with minMoveDelay 800 and a board 300 ms ago, the move is held for
// 500 ms; a wait over 1000 ms sends the move at once.
bool Session::doMove(const std::string& move, const std::string& fenBefore) {
    if (!playing() && relation_ != EXAMINING) return false;
    const std::string m = toServerMove(stripControls(move), fenBefore);
    if (m.empty()) return false;
    if (directGame_) {
        send("<99> " + m + " " + std::to_string(myClockMs_ / 1000) + "\n");
        return true;
    }
    const std::int64_t wait = profile_.minMoveDelay - (now_() - lastBoard_);
    if (wait > 0 && wait <= 1000) {
        pendingMove_ = m;
        pendingMoveAt_ = now_() + wait;
        return true;
    }
    send(m + "\r\n");
    return true;
}

void Session::flushPendingMove() {
    // Sends a held move once its time has come; tick calls this every time it runs.
    if (pendingMove_.empty() || now_() < pendingMoveAt_) return;
    send(pendingMove_ + "\r\n");
    pendingMove_.clear();
}

// In a direct game, offering a draw while the peer's offer is pending ends the game drawn;
// otherwise it sends a <104> offer.
void Session::offerDraw() {
    if (directGame_) {
        if (drawPending_)
            sendDirectEnd(3, "Draw by mutual agreement");
        else
            send("<104>\n");
        return;
    }
    send("draw\n");
}

void Session::acceptDraw() {
    if (directGame_) {
        if (drawPending_) sendDirectEnd(3, "Draw by mutual agreement");
        return;
    }
    send("draw\n");
}

// Direct games send nothing here; the peer's offer is only forgotten.
void Session::declineDraw() {
    drawPending_ = false;
    if (!directGame_) send("decline\n");
}

// Resigning as White scores code 2 (0-1), and resigning as Black scores code 1 (1-0).
void Session::resign() {
    if (directGame_) {
        if (myColour_ == 'w')
            sendDirectEnd(2, "White resigns");
        else
            sendDirectEnd(1, "Black resigns");
        return;
    }
    send("resign\n");
}

void Session::abortGame() {
    if (directGame_)
        sendDirectEnd(0, "Game aborted");
    else
        send("abort\n");
}

void Session::adjourn() {
    if (directGame_)
        sendDirectEnd(0, "Game adjourned");
    else
        send("adjourn\n");
}

void Session::flag() {
    if (!directGame_) send("flag\n");
}

void Session::observe(const std::string& who) {
    const std::string w = stripControls(who);
    if (!w.empty()) send("observe " + w + "\n");
}

void Session::unobserve() {
    send("unobserve\n");
}

// For a direct challenge, it replies with <102>, carrying the time control twice, then starts the
// game. Without a pending challenge it does nothing.
void Session::accept(const std::string& name) {
    if (profile_.type != SERVER_CLIENT) {
        if (!hasPendingChallenge_) return;
        hasPendingChallenge_ = false;
        // We send the challenger's colour and take the other one.
        const char theirs = pendingChallengeColour_ ? pendingChallengeColour_ : 'w';
        send("<102> " + std::string(1, theirs) + " " + std::to_string(pendingMinutes_) + " " +
             std::to_string(pendingIncrement_) + " " + std::to_string(pendingMinutes_) + " " +
             std::to_string(pendingIncrement_) + "\n");
        startDirectGame(theirs == 'w' ? 'b' : 'w', pendingMinutes_, pendingIncrement_);
        return;
    }
    const std::string n = stripControls(name);
    send(n.empty() ? std::string("accept\n") : "accept " + n + "\n");
}

void Session::decline(const std::string& name) {
    if (profile_.type != SERVER_CLIENT) {
        hasPendingChallenge_ = false;
        return;
    }
    const std::string n = stripControls(name);
    send(n.empty() ? std::string("decline\n") : "decline " + n + "\n");
}

// Sends a <101> challenge naming both players with "(++++)" ratings, an optional colour tag and
// the time control twice. Nothing is sent for server profiles or when disconnected.
void Session::challengeDirect(char colour, int minutes, int increment) {
    if (profile_.type == SERVER_CLIENT || state_ == DISCONNECTED) return;
    const std::string me = stripControls(profile_.login.empty() ? "zugwerk" : profile_.login);
    std::string text = "<101> " + me + " (++++) ";
    if (colour == 'w') text += "[white] ";
    if (colour == 'b') text += "[black] ";
    text += remoteName_ + " (++++) " + std::to_string(minutes) + " " + std::to_string(increment) +
            " " + std::to_string(minutes) + " " + std::to_string(increment) + "\n";
    send(text);
}

void Session::endDirectGame(int result, const std::string& reason) {
    if (directGame_) sendDirectEnd(result, stripControls(reason));
}

// Posts engine analysis while playing or observing when analysisOutput is 1 (kibitz), 2 (whisper)
// or 3 (tell to analysisTarget). Non-final lines need at least analysisDepth and analysisInterval
// since the last post, and final lines go out only with includeFinal. Example: score 35 at depth
// 12 prints "+0.35/12 " before the line.
bool Session::analysisLine(int scoreCp, int depth, bool book, bool final, const std::string& pv) {
    const int choice = profile_.analysisOutput;
    if (choice < 1 || choice > 3 || state_ == DISCONNECTED) return false;
    if (!playing() && relation_ != OBSERVING) return false;
    const std::int64_t now = now_();
    if (final) {
        if (!profile_.includeFinal) return false;
    } else if (depth < profile_.analysisDepth ||
               (lastAnalysis_ >= 0 && now - lastAnalysis_ < profile_.analysisInterval)) {
        return false;
    }
    lastAnalysis_ = now;
    char score[32];
    std::snprintf(score, sizeof score, "%+.2f/%d ", scoreCp / 100.0, depth);
    std::string text = score;
    if (book) text += "book ";
    text += stripControls(pv);
    if (choice == 1)
        send("kibitz " + text + "\n");
    else if (choice == 2)
        send("whisper " + text + "\n");
    else
        send("tell " +
             stripControls(profile_.analysisTarget.empty() ? "254" : profile_.analysisTarget) +
             " " + text + "\n");
    return true;
}

// Direct sessions send nothing here.
void Session::quit() {
    if (profile_.type == SERVER_CLIENT) send("quit\n");
}

// Returns the word around pos, bounded by blanks, control characters and the punctuation in
// kStops, reaching at most 64 characters to each side. It is empty when pos is outside the line or
// on a stop character. Example: in "tell Bob(C) hi", pos 6 gives "Bob".
std::string wordAt(std::string_view line, std::size_t pos) {
    static constexpr std::string_view kStops = "~`^.#()$:;\"%!*=+{}[]|\\',<>?/&";
    auto stop = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 32 || kStops.find(c) != std::string_view::npos;
    };
    if (pos >= line.size() || stop(line[pos])) return {};
    std::size_t s = pos, e = pos;
    while (s > 0 && pos - s < 64 && !stop(line[s - 1])) --s;
    while (e < line.size() && e - pos < 64 && !stop(line[e])) ++e;
    return std::string(line.substr(s, e - s));
}

}  // namespace zw::ics

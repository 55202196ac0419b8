/*
 * Runs one engine process and carries the text both ways. start launches the program and opens the
 * append-only log. startReader starts a thread that polls the output, splits it into lines, logs
 * each one and hands it to onLine. write sends the host's text in pieces from pipeWrites, spaced
 * by the line gap, and logs each line once. close sets stopping_ first, so lines read after that
 * go only to the log and onEnd is skipped. It then ends the process and the reader and closes the
 * log; lock_ keeps log lines from both directions from mixing.
 */
#include "engine_channel.h"

#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace zw::relayon {

using namespace std::chrono_literals;

// Milliseconds are tv_usec / 1000, truncated, so 42 999 µs prints as ".042".
std::string trafficTimeStamp() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    tm local{};
    localtime_r(&tv.tv_sec, &local);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(tv.tv_usec / 1000));
    return buf;
}

// The pieces are views into text, so text must outlive the vector. Example: "uci\nisready\n" gives
// "uci\n" and "isready\n"; a 5000-character line plus its newline gives 4075 and then 926 bytes.
std::vector<std::string_view> pipeWrites(std::string_view text) {
    std::vector<std::string_view> writes;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        const std::size_t line = nl == std::string_view::npos ? text.size() : nl + 1;
        const std::size_t n = std::min(line, kMaxPipeWrite);
        writes.push_back(text.substr(0, n));
        text.remove_prefix(n);
    }
    return writes;
}

// A zero wait gives a process that is still running no time before it is killed.
EngineChannel::~EngineChannel() {
    close(0ms);
}

Status EngineChannel::start(const Options& options) {
    ProcessOptions po;
    po.workingDirectory = options.workingDirectory;
    const Status s = process_.start(options.program, options.arguments, po);
    // On failure the channel keeps no options, and no log is opened.
    if (failed(s)) return s;
    console_ = options.console;
    lineGap_ = options.lineGap;
    if (!options.logfile.empty()) {
        // Append mode keeps earlier sessions, and binary mode writes the "\r\n" endings unchanged.
        log_ = std::fopen(options.logfile.c_str(), "ab");
        if (!log_)
            std::fprintf(stderr, "relayon: cannot open the engine log %s\n",
                         options.logfile.c_str());
    }
    return S_OK;
}

void EngineChannel::startReader(std::function<void(std::string)> onLine,
                                std::function<void()> onEnd) {
    onLine_ = std::move(onLine);
    onEnd_ = std::move(onEnd);
    // The thread uses this, so close (also called by the destructor) must join it before the
    // channel goes away.
    reader_ = std::thread([this] { readerLoop(); });
}

// Callers hold lock_. The console gets the line without an ending, and the log gets CRLF only for
// a complete line.
void EngineChannel::logLine(std::string_view prefix, std::string_view text, bool newline) {
    if (!log_ && !console_) return;
    std::string line = trafficTimeStamp();
    line += prefix;
    line += text;
    if (console_) console_(line);
    if (log_) {
        if (newline) line += "\r\n";
        std::fwrite(line.data(), 1, line.size(), log_);
        std::fflush(log_);
    }
}

Status EngineChannel::write(std::string_view text) {
    std::lock_guard lock(lock_);
    // Stored as a raw count in an atomic, so lastWriteStart can read it without lock_.
    lastWrite_ = std::chrono::steady_clock::now().time_since_epoch().count();
    const char* const textEnd = text.data() + text.size();
    const char* lineStart = text.data();  // the log shows a line once, however many pieces
    for (const std::string_view piece : pipeWrites(text)) {
        const char* const end = piece.data() + piece.size();
        const bool newline = piece.back() == '\n';
        if (piece.data() == lineStart) keepLineGap();  // between lines, not pieces
        if (newline || end == textEnd) {
            // A line is logged when its last piece goes out, without its newline. For the
            // 5001-byte example the 4075-byte piece logs nothing, and the second piece logs all
            // 5000 characters.
            const auto length = static_cast<std::size_t>(end - lineStart) - (newline ? 1 : 0);
            logLine("->", std::string_view(lineStart, length), newline);
            lineStart = end;
        }
        // Each piece may block up to 10 s; after a failure the remaining pieces are not sent.
        const Status s = process_.write(piece, 10s);
        if (failed(s)) return s;
    }
    return S_OK;
}

void EngineChannel::keepLineGap() {
    if (lineGap_ <= 0ms) return;
    const auto due = lastPiece_ + lineGap_;
    if (std::chrono::steady_clock::now() < due) std::this_thread::sleep_until(due);
    lastPiece_ = std::chrono::steady_clock::now();
}

void EngineChannel::emitLine(std::string& line) {
    {
        // Taken only for the log, so onLine runs without the channel lock.
        std::lock_guard lock(lock_);
        logLine("<-", line, true);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // What the engine says once the host stopped it (a last "1-0" in reply to the
    // exit text) goes to the log only: the host asked for no more reports.
    if (onLine_ && !stopping_) onLine_(std::move(line));
    // The moved-from string is cleared, so the reader can reuse it for the next line.
    line.clear();
}

void EngineChannel::readerLoop() {
    std::string buffer, line;
    while (!stopping_) {
        // The 100 ms poll bounds how long the loop takes to see stopping_ set by close or
        // beginStop.
        if (process_.waitReadable(100ms) != S_OK) continue;
        buffer.clear();
        process_.read(buffer);
        for (char c : buffer) {
            if (c == '\n') {
                emitLine(line);
                continue;
            }
            line += c;
            // Output without a newline is handed on in 699-byte pieces: 1500 bytes become 699, 699
            // and a 102-byte rest.
            if (line.size() >= kMaxLineBytes) emitLine(line);
        }
        // An empty read at end of output means the engine closed its side; any partial line is
        // passed on first.
        if (buffer.empty() && process_.atEnd()) {
            if (!line.empty()) emitLine(line);
            if (!stopping_ && onEnd_) {
                // Waiting up to 1 s gives the process time to exit before onEnd runs.
                process_.waitFor(1000ms);
                onEnd_();
            }
            break;
        }
    }
    readerDone_ = true;
}

// stopping_ is set before anything else, so the reader drops what arrives from here on and does
// not report the end.
void EngineChannel::close(std::chrono::milliseconds processWait) {
    stopping_ = true;
    if (process_.pid() > 0) {
        // Closing the input lets the engine see end of file and exit on its own within
        // processWait.
        process_.closeInput();
        if (process_.waitFor(processWait) != S_OK) process_.kill();
    }
    if (reader_.joinable()) {
        // Called from the reader itself (from onLine or onEnd), the thread cannot join itself, so
        // it is detached.
        if (reader_.get_id() == std::this_thread::get_id())
            reader_.detach();
        else
            reader_.join();
    }
    // Under lock_, because logLine uses log_ and console_ under the same lock.
    std::lock_guard lock(lock_);
    if (log_) std::fclose(log_);
    log_ = nullptr;
    console_ = nullptr;
}

}  // namespace zw::relayon

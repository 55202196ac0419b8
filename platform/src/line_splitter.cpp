/*
 * Splits a byte stream, fed in chunks of any size, into lines at LF and drops trailing CRs. A line
 * split across feeds waits in partial_ until its LF arrives; finish flushes a last unterminated
 * line, and next hands lines out in order.
 */
#include "zw/line_splitter.h"

namespace zw {

namespace {
std::string stripCr(std::string line) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}
}  // namespace

void LineSplitter::feed(std::string_view bytes) {
    for (;;) {
        const auto lf = bytes.find('\n');
        if (lf == std::string_view::npos) break;
        partial_.append(bytes.substr(0, lf));
        lines_.push_back(stripCr(std::move(partial_)));
        // A moved-from string is in an unspecified state, so it is cleared before reuse.
        partial_.clear();
        bytes.remove_prefix(lf + 1);
    }
    partial_.append(bytes);
}

void LineSplitter::finish() {
    if (partial_.empty()) return;
    lines_.push_back(stripCr(std::move(partial_)));
    partial_.clear();
}

bool LineSplitter::next(std::string& line) {
    if (lines_.empty()) return false;
    line = std::move(lines_.front());
    lines_.pop_front();
    return true;
}

}  // namespace zw

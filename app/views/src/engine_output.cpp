/*
 * Keeps the engine-output texts per pane and decides which pane a text goes to. setTabs turns the
 * engine's "A|B" list into pane names and always adds "*" as the last pane. route matches a
 * "name:" prefix against the names in order. append routes the text, handles the clear sequence,
 * ensures a trailing newline and hands it to that pane's EngineOutputText. It reports whether the
 * pane lost earlier text.
 */
#include "zw/views/engine_output.h"

#include <algorithm>

namespace zw::views {

EngineOutputPanes::EngineOutputPanes(std::size_t boundPerPane) : bound_(boundPerPane) {
    // So even before any tabs are set there is exactly one pane, "*", and route always has a last
    // pane to fall back on.
    setTabs({});
}

void EngineOutputPanes::setTabs(const std::string& tabsText) {
    names_.clear();
    std::size_t start = 0;
    // Using "<=" lets the last field, even an empty one, be read. "Eval|Book" yields "Eval" (0..4)
    // and "Book" (5..9), then start becomes 10 and the loop stops. An empty text yields one empty
    // name, which is skipped.
    while (start <= tabsText.size()) {
        auto end = tabsText.find('|', start);
        if (end == std::string::npos) end = tabsText.size();
        std::string name = tabsText.substr(start, end - start);
        // Control characters would end up in tab titles and prefixes.
        std::erase_if(name, [](char c) { return static_cast<unsigned char>(c) < 0x20; });
        // "*" is always the last pane; a repeated name could never get text.
        if (!name.empty() && name != kCatchAll &&
            std::find(names_.begin(), names_.end(), name) == names_.end())
            names_.push_back(std::move(name));
        start = end + 1;
    }
    names_.emplace_back(kCatchAll);
    // Rebuilding the panes drops every earlier text, one empty pane per name.
    panes_.assign(names_.size(), EngineOutputText(bound_));
}

std::size_t EngineOutputPanes::route(const std::string& text, std::string* body) const {
    for (std::size_t i = 0; i < names_.size(); ++i) {
        const std::string& n = names_[i];
        // The text must be longer than the name and have ':' right after it. "Book:x" goes to Book
        // with body "x", but a bare "Book" does not. The first name that matches wins.
        if (text.size() > n.size() && text.compare(0, n.size(), n) == 0 && text[n.size()] == ':') {
            if (body) *body = text.substr(n.size() + 1);
            return i;
        }
    }
    if (body) *body = text;
    // The last pane is always "*".
    return names_.size() - 1;
}

EngineOutputPanes::Added EngineOutputPanes::append(const std::string& text) {
    std::string body;
    Added a;
    a.pane = route(text, &body);
    static const std::string kClear = "\x1b[2J";
    EngineOutputText& pane = panes_[a.pane];
    // The clear sequence counts only at the very start of the body. The pane restarts empty and
    // the rest of the text goes in after it.
    if (body.compare(0, kClear.size(), kClear) == 0) {
        pane = EngineOutputText(bound_);
        body.erase(0, kClear.size());
        a.kept = false;
        // A bare clear adds no empty line.
        if (body.empty()) return a;
    }
    if (body.empty() || body.back() != '\n') body += '\n';
    // EngineOutputText reports false when it drops its older text, so the view must redraw that
    // pane in full.
    if (!pane.append(body)) a.kept = false;
    return a;
}

}  // namespace zw::views

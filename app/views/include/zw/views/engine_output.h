#pragma once
// The engine-output panes without widgets: one pane per name the engine offers
// ("EngineInfoTabs", names separated by "|") and a last pane "*". A text
// starting with a pane's name and ":" goes to that pane without the prefix,
// anything else to "*".
#include <string>
#include <vector>

#include "zw/views/stats_model.h"

namespace zw::views {

class EngineOutputPanes {
  public:
    static constexpr const char* kCatchAll = "*";

    explicit EngineOutputPanes(std::size_t boundPerPane = 256 * 1024);

    // Replaces the panes; their texts are dropped.
    void setTabs(const std::string& tabsText);
    const std::vector<std::string>& names() const { return names_; }
    const std::string& text(std::size_t pane) const { return panes_.at(pane).text(); }

    struct Added {
        std::size_t pane = 0;
        bool kept = true;  // false: the pane was cleared or cut, redraw all of it
    };
    // One text of the engine; a line break is added when it has none.
    Added append(const std::string& text);
    // The pane a text goes to and the text without the pane prefix.
    std::size_t route(const std::string& text, std::string* body) const;

  private:
    std::size_t bound_;
    std::vector<std::string> names_;
    std::vector<EngineOutputText> panes_;
};

}  // namespace zw::views

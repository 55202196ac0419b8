#pragma once
// Report templates: text with $NAME$ variables. "$$" (or a "$" at the very end)
// writes one "$"; $METATAGS$ is the template's own; every other variable goes
// to the callback, and an unknown one is copied unchanged.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace zw::tnx {

// Escapes &, <, >, " and ' for HTML text and attribute values.
std::string htmlEscape(std::string_view text);

class HtmlTemplate {
  public:
    // Writes the value of `name` into `out` and answers true, or false for a
    // variable it does not know.
    using Expand = std::function<bool(std::string_view name, std::string& out)>;

    // False when the file cannot be read or lacks $POWEREDBY$ or $METATAGS$.
    bool load(const std::filesystem::path& file);
    bool setText(std::string text);
    bool valid() const { return valid_; }

    // The page; `refreshSeconds` 0 for none.
    std::string render(const Expand& expand, int refreshSeconds) const;

  private:
    std::string text_;
    bool valid_ = false;
};

// The template `name` from the "reports" folder of the user's data, else of the program.
std::filesystem::path findTemplate(std::string_view name);

}  // namespace zw::tnx

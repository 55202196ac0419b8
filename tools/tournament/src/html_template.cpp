/*
 * Loads and fills HTML report templates. A template is valid only if it holds both the $POWEREDBY$
 * and $METATAGS$ markers. render copies the text and replaces each $NAME$ token: METATAGS it fills
 * itself, and every other name goes to the caller's expand callback. A name the callback does not
 * handle stays as written. findTemplate looks in the user's data folder before the program folder.
 */
#include "zw/tnx/html_template.h"

#include <fstream>
#include <sstream>

#include "zw/known_folders.h"

namespace zw::tnx {

namespace {
// Templates above 4 MiB (4 << 20 = 4194304 bytes) are refused before reading.
constexpr std::uintmax_t kMaxTemplate = 4u << 20;
constexpr const char* kVersion = "6.0.0.0";
}  // namespace

// Escapes the five characters that are special in HTML text and attribute values; every other
// byte, UTF-8 included, passes unchanged.
std::string htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

bool HtmlTemplate::load(const std::filesystem::path& file) {
    // Cleared first, so a read that fails leaves the template unusable instead of keeping the old
    // text.
    valid_ = false;
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    // A size that cannot be read counts as failure, as does an oversized file.
    if (ec || size > kMaxTemplate) return false;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    if (!in && !in.eof()) return false;
    return setText(s.str());
}

bool HtmlTemplate::setText(std::string text) {
    text_ = std::move(text);
    // Only the two markers are checked; POWEREDBY must be filled by expand, because render fills
    // only METATAGS itself.
    valid_ = text_.find("$POWEREDBY$") != std::string::npos &&
             text_.find("$METATAGS$") != std::string::npos;
    return valid_;
}

std::string HtmlTemplate::render(const Expand& expand, int refreshSeconds) const {
    std::string out;
    // Room for twice the template, since tokens usually grow when filled.
    out.reserve(text_.size() * 2);
    std::size_t i = 0;
    while (i < text_.size()) {
        const auto dollar = text_.find('$', i);
        if (dollar == std::string::npos) {
            out.append(text_, i, std::string::npos);
            break;
        }
        out.append(text_, i, dollar - i);
        const auto close = text_.find('$', dollar + 1);
        // A lone '$' with no closing one is copied and scanning goes on after it.
        if (close == std::string::npos) {  // a "$" with no end: itself
            out += '$';
            i = dollar + 1;
            continue;
        }
        const std::string_view name(text_.data() + dollar + 1, close - dollar - 1);
        i = close + 1;
        // "$$" writes one '$'.
        if (name.empty()) {
            out += '$';
        } else if (name == "METATAGS") {
            out += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n";
            if (refreshSeconds > 0)
                out += "<meta http-equiv=\"Refresh\" content=\"" + std::to_string(refreshSeconds) +
                       "\">\n";
            out +=
                std::string("<meta name=\"GENERATOR\" content=\"Velmora TNX ") + kVersion + "\">\n";
        } else if (!expand || !expand(name, out)) {
            out += '$';
            out += name;
            out += '$';
        }
    }
    return out;
}

std::filesystem::path findTemplate(std::string_view name) {
    std::filesystem::path user;
    std::error_code ec;
    // A template in the user's reports folder takes precedence over the program's; if that folder
    // cannot be found, only the program folder is used.
    if (succeeded(userDataFolder(user))) {
        const auto p = user / "reports" / name;
        if (std::filesystem::exists(p, ec)) return p;
    }
    // Returned even when it does not exist; load then fails on its size.
    return programFolder() / "reports" / name;
}

}  // namespace zw::tnx

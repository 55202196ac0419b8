/*
 * Converts an ECO text file into an ECO code database next to it with the extension ".bkx". Each
 * entry is a quoted name line followed by move lines and ends at an empty line, at the next name
 * or at the end of the file. Its moves are played into the game object and the name is stored
 * against the reached position. All storing happens between BeginEditECOText and EndEditECOText.
 * The result carries the status, the count of stored entries and one message per rejected line.
 */
#include "zw/transfol/eco_import.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "zw/partitur/ipartitur.h"
#include "zw/transfol/messages.h"

namespace zw::transfol {

namespace {

// Longer lines are cut to this length before any parsing.
constexpr std::size_t kMaxLine = 1023;

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Plays the moves of one line; move numbers and "*" are skipped.
bool playLine(IPartitur4* game, std::string_view line) {
    std::size_t p = 0;
    while (p < line.size()) {
        while (p < line.size() && blank(line[p])) ++p;
        std::size_t e = p;
        while (e < line.size() && !blank(line[e])) ++e;
        std::string_view w = line.substr(p, e - p);
        p = e;
        std::size_t k = 0;
        while (k < w.size() && w[k] >= '0' && w[k] <= '9') ++k;
        if (k > 0 && k < w.size() && w[k] == '.') {
            while (k < w.size() && w[k] == '.') ++k;
            w.remove_prefix(k);
        } else if (k == w.size()) {
            w = {};
        }
        if (w.empty() || w == "*") continue;
        // The first move the game object refuses rejects the whole line.
        if (failed(game->InsertMove(w))) return false;
    }
    return true;
}

}  // namespace

EcoImportResult importEco(IPartitur4* game, const std::string& input) {
    EcoImportResult r;
    // Example: "eco/a.txt" becomes "<cwd>/eco/a.bkx".
    r.output = std::filesystem::absolute(input).replace_extension(".bkx").string();
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::cerr << "transfol: " << input << ": cannot be read\n";
        r.status = E_FAIL;
        return r;
    }
    if (failed(r.status = game->put_ECOCodeDatabase(r.output))) return r;
    if (failed(r.status = game->BeginEditECOText())) return r;

    std::string line, name;
    bool inEntry = false, dropped = false;
    int number = 0;
    // Stores only entries without a rejected line and counts only S_OK. It clears inEntry so that
    // a second empty line stores nothing again.
    const auto store = [&] {
        if (inEntry && !dropped) {
            const Status s = game->put_ECOCodeText(name);
            if (s == S_OK) ++r.entries;
        }
        inEntry = false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > kMaxLine) line.resize(kMaxLine);
        // A line of at least four characters in quotes starts a new entry. The previous entry is
        // stored and the game cleared first, so moves never carry over between entries.
        if (line.size() >= 4 && line.front() == '"' && line.back() == '"') {
            store();
            game->Clear();
            name = line.substr(1, line.size() - 2);
            inEntry = true;
            dropped = false;
            continue;
        }
        bool empty = true;
        for (char c : line) empty = empty && blank(c);
        if (empty) {
            store();
            continue;
        }
        // Lines outside an entry, or after a rejected line, are ignored.
        if (!inEntry || dropped) continue;
        if (!playLine(game, line)) {
            char buf[kMaxLine + 64];
            std::snprintf(buf, sizeof buf, text::kInvalidEcoLine, number, line.c_str());
            r.errors.emplace_back(buf);
            dropped = true;
        }
    }
    // The last entry needs no empty line after it.
    store();
    // The final status is EndEditECOText's, even when lines were rejected.
    r.status = game->EndEditECOText();
    return r;
}

}  // namespace zw::transfol

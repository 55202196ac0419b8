/*
 * Wraps one book manager, obtained through create, and turns the application's settings and
 * editing requests into the manager's string-keyed calls. loadSettings closes the listed books,
 * reopens the files under the UserBook keys, and copies in the move-selection numbers and the use
 * flags; saveSettings writes the same keys back. The open books, their priorities and the
 * selection parameters live in the manager, so books and selection read them fresh on each call.
 * useFlags_ gates windowText, guiMovesText and selectBookMove. Edits pass through the text
 * builders, which reject any non-move token before the manager sees it.
 */
#include "zw/books/book_session.h"

#include <cstdio>

#include "zw/books/book_update.h"
#include "zw/component.h"
#include "zw/settings/settings_root.h"

namespace zw::books {

namespace fs = std::filesystem;

namespace {

// The two arrays are paired by index: settings key i maps to manager parameter i. Both follow the
// field order used by the fields and values arrays below.
constexpr const char* kSelectionKeys[] = {"BkPrioritySelect", "BkVariation", "BKLearningStrength",
                                          "BkDistribution"};
constexpr const char* kParameterNames[] = {"PrioritySelect", "Variation", "LearningStrength",
                                           "Distribution"};

// Parses a whole base-10 number and returns fallback for empty text or any trailing character. For
// example, "12" gives 12, while "12a" and "" give fallback.
int toInt(const std::string& text, int fallback) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    return text.empty() || *end ? fallback : static_cast<int>(v);
}

// The profile's section when it names books, else "Settings".
std::string bookSection(const SettingsRoot& settings, const std::string& section) {
    std::string first;
    // Only UserBook1 is checked, so a profile whose books start at UserBook2 falls back to the
    // shared section.
    if (!section.empty() && settings.readString(section, "UserBook1", first) == S_OK)
        return section;
    return SETTINGS_SECTION;
}

}  // namespace

BookSession::BookSession(ComPtr<folianto::IZWFolianto> manager) : manager_(std::move(manager)) {}

// Returns null when the manager cannot be created; status, when given, receives the creation
// result in every case, so the caller can report why.
std::unique_ptr<BookSession> BookSession::create(Status* status) {
    ComPtr<folianto::IZWFolianto> m;
    const Status s = createInstance(folianto::CLSID_ZWFolianto6, m);
    if (status) *status = s;
    if (failed(s) || !m) return nullptr;
    return std::make_unique<BookSession>(std::move(m));
}

std::vector<BookFailure> BookSession::loadSettings(const SettingsRoot& settings,
                                                   const std::string& profileSection) {
    std::vector<BookFailure> failures;
    // Every listed book is closed first, so a reload reopens the configured files rather than
    // adding to the current list.
    for (const OpenBook& b : books()) manager_->CloseBook(b.handle);
    const std::string section = bookSection(settings, profileSection);
    // Slots are walked from kMaxBooks down to 1, and missing or empty slots are skipped. For
    // example, with UserBook1=a and UserBook2=b, b opens first, then a is given priority 0, which
    // gives the order a, b.
    for (int i = folianto::kMaxBooks; i >= 1; --i) {
        std::string file;
        if (settings.readString(section, "UserBook" + std::to_string(i), file) != S_OK ||
            file.empty())
            continue;
        int handle = -1;
        // A book that fails both the writable and the read-only open is logged and returned to the
        // caller; the remaining slots still load.
        if (const Status s = openBook(file, &handle); failed(s)) {
            std::fprintf(stderr, "tavlux96: book %s cannot be opened (0x%08x)\n", file.c_str(),
                         static_cast<unsigned>(s));
            failures.push_back({file, s});
            continue;
        }
        // Opened last means first in the list: keep the settings' order.
        manager_->PutBookInfo(handle, "Priority", "0");
    }
    // Starts from the manager's current parameters, so keys absent from the settings keep their
    // present values instead of becoming zero.
    SelectionSettings sel = selection();
    int* fields[] = {&sel.prioritySelect, &sel.variation, &sel.learningStrength, &sel.distribution};
    for (int i = 0; i < 4; ++i) {
        std::string v;
        if (settings.readString(section, kSelectionKeys[i], v) == S_OK && !v.empty())
            *fields[i] = toInt(v, *fields[i]);
    }
    setSelection(sel);
    std::string use;
    // Bits other than kUseGuiBooks and kUseEngineBooks are masked off; a value that does not parse
    // keeps the current flags.
    if (settings.readString(section, "UseBook", use) == S_OK && !use.empty())
        useFlags_ = toInt(use, useFlags_) & (kUseGuiBooks | kUseEngineBooks);
    return failures;
}

Status BookSession::saveSettings(const SettingsRoot& settings, const std::string& section) const {
    // An empty section writes to the shared section; unlike loading, no UserBook1 check is made.
    const std::string target = section.empty() ? std::string(SETTINGS_SECTION) : section;
    const auto list = books();
    // All kMaxBooks slots are written, and slots past the open list are blanked so entries from an
    // earlier save are not reopened. The first failed write ends the save.
    for (int i = 0; i < folianto::kMaxBooks; ++i) {
        const std::string value = i < static_cast<int>(list.size()) ? list[i].file : std::string();
        if (const Status s =
                settings.writeString(target, "UserBook" + std::to_string(i + 1), value);
            failed(s))
            return s;
    }
    const SelectionSettings sel = selection();
    const int values[] = {sel.prioritySelect, sel.variation, sel.learningStrength,
                          sel.distribution};
    for (int i = 0; i < 4; ++i)
        if (const Status s =
                settings.writeString(target, kSelectionKeys[i], std::to_string(values[i]));
            failed(s))
            return s;
    // UseBook is written last, and its status is the result once every earlier write has
    // succeeded.
    return settings.writeString(target, "UseBook", std::to_string(useFlags_));
}

// A failed read leaves that field as SelectionSettings initialises it, and a non-numeric value
// turns it into 0.
SelectionSettings BookSession::selection() const {
    SelectionSettings s;
    int* fields[] = {&s.prioritySelect, &s.variation, &s.learningStrength, &s.distribution};
    for (int i = 0; i < 4; ++i) {
        std::string v;
        if (succeeded(manager_->GetMoveSelectionParameters(kParameterNames[i], &v)))
            *fields[i] = toInt(v, 0);
    }
    return s;
}

// All four parameters are tried even after one fails, and the last failure is returned, so one
// rejected value does not block the others.
Status BookSession::setSelection(const SelectionSettings& s) {
    const int values[] = {s.prioritySelect, s.variation, s.learningStrength, s.distribution};
    Status result = S_OK;
    for (int i = 0; i < 4; ++i) {
        const Status st =
            manager_->PutMoveSelectionParameters(kParameterNames[i], std::to_string(values[i]));
        if (failed(st)) result = st;
    }
    return result;
}

Status BookSession::setCommentFile(const fs::path& file) {
    return manager_->PutBookInfo(-1, "CommentFileName", file.string());
}

// Rebuilds the list from the manager in the manager's order on every call. A handle that cannot be
// fetched is skipped, and failures of the FileName and summary reads are not checked. readOnly is
// true only for the exact value "1".
std::vector<OpenBook> BookSession::books() const {
    std::vector<OpenBook> out;
    int count = 0;
    if (failed(manager_->GetBookCount(&count))) return out;
    for (int i = 0; i < count; ++i) {
        OpenBook b;
        if (failed(manager_->GetBookHandles(i, &b.handle))) continue;
        manager_->GetBookInfo(b.handle, "FileName", &b.file);
        std::string ro;
        b.readOnly = succeeded(manager_->GetBookInfo(b.handle, "ReadOnly", &ro)) && ro == "1";
        manager_->GetBookInfoSummary(b.file, &b.summary);
        out.push_back(std::move(b));
    }
    return out;
}

// A writable open is tried unless isReadOnlyFile says otherwise, and any failure falls back to a
// read-only open. handle is written only on success.
Status BookSession::openBook(const fs::path& file, int* handle) {
    int h = -1;
    Status s = E_FAIL;
    if (!isReadOnlyFile(file)) s = manager_->OpenBook(file.string(), 0, &h);
    if (failed(s)) s = manager_->OpenBook(file.string(), kOpenReadOnly, &h);
    if (succeeded(s) && handle) *handle = h;
    return s;
}

Status BookSession::createBook(const fs::path& file, bool statistics, bool large,
                               const std::string& description, int* handle) {
    int h = -1;
    // For example, statistics and large together give the format "ZWSTD2,LARGE", and neither gives
    // "ZWSTD".
    std::string format = statistics ? "ZWSTD2" : "ZWSTD";
    if (large) format += ",LARGE";
    if (const Status s = manager_->CreateBook(file.string(), format, &h); failed(s)) return s;
    // The description is stored escaped; a failure to store it is not reported, and the book stays
    // created.
    if (!description.empty()) manager_->PutBookInfo(h, "Description", escapeComment(description));
    if (handle) *handle = h;
    return S_OK;
}

// Opens as openBook does, then places the book at list position index. handle is filled before the
// placement, and the placement's result is ignored.
Status BookSession::openBookAt(const fs::path& file, int index, int* handle) {
    int h = -1;
    if (const Status s = openBook(file, &h); failed(s)) return s;
    if (handle) *handle = h;
    // A book opens first in the list.
    if (index > 0) manager_->PutBookInfo(h, "Priority", std::to_string(index));
    return S_OK;
}

Status BookSession::closeBook(int handle) {
    return manager_->CloseBook(handle);
}

// Shifts a book's priority by step: priority 2 with step -1 becomes 1. A result below 0 returns
// S_FALSE and changes nothing, and a priority that does not parse counts as 0.
Status BookSession::moveBook(int handle, int step) {
    std::string pos;
    if (const Status s = manager_->GetBookInfo(handle, "Priority", &pos); failed(s)) return s;
    const int to = toInt(pos, 0) + step;
    if (to < 0) return S_FALSE;
    return manager_->PutBookInfo(handle, "Priority", std::to_string(to));
}

// Each part is included only when its flag in useFlags_ is set. With both parts present, the
// result is the GUI text, a "------" line, then the engine text; with one part present, only that
// part is returned.
std::string BookSession::windowText(const std::string& positionText,
                                    const std::string& engineBookText) {
    std::string gui, engine;
    if (useFlags_ & kUseGuiBooks) {
        manager_->PutBookInfo(0, "RetrieveInfoBooks", "0");
        if (failed(manager_->GetBookMoves(positionText, &gui))) gui.clear();
    }
    if ((useFlags_ & kUseEngineBooks) && !engineBookText.empty()) {
        // The engine's moves with the ECO names and comments of the positions they reach.
        engine = engineBookText;
        std::string decorated = engineBookText;
        // Only the first line of positionText goes to GetECOCodes. The plain engine text is kept
        // unless that call returns exactly S_OK with a non-empty result.
        if (manager_->GetECOCodes(positionText.substr(0, positionText.find('\n')), &decorated) ==
                S_OK &&
            !decorated.empty())
            engine = decorated;
    }
    // Ensures the GUI text ends with a newline, so the separator line starts on a line of its own.
    if (!gui.empty() && gui.back() != '\n') gui += '\n';
    if (gui.empty()) return engine;
    if (engine.empty()) return gui;
    return gui + "------\n" + engine;
}

// Runs the same GUI-book query as windowText without the engine part; the result is empty when GUI
// books are off or the query fails.
std::string BookSession::guiMovesText(const std::string& positionText) {
    std::string gui;
    if (!(useFlags_ & kUseGuiBooks)) return gui;
    manager_->PutBookInfo(0, "RetrieveInfoBooks", "0");
    if (failed(manager_->GetBookMoves(positionText, &gui))) gui.clear();
    return gui;
}

// Text that fails validation gives E_INVALIDARG, with error already filled in by readUpdateText.
// Text that holds no moves gives S_FALSE, and nothing is sent to the manager.
Status BookSession::updateMoves(int handle, const std::string& fen, const std::string& lines,
                                std::string* error) {
    const auto text = readUpdateText(lines, error);
    if (!text) return E_INVALIDARG;
    if (text->empty()) return S_FALSE;
    const Status s = manager_->UpdateBookMoves(handle, fen, *text);
    if (failed(s) && error) *error = "The book refused the moves.";
    return s;
}

std::vector<std::string> BookSession::matchStartQuestions() const {
    return books::matchStartQuestions(useFlags_, selection());
}

// The score attribute is added only when score holds a value.
Status BookSession::updateMove(int handle, const std::string& fen, const std::string& move,
                               PriorityFlag value, std::optional<int> score) {
    const auto line = updateLine(move, value.priority, value.flag, score);
    if (!line) return E_INVALIDARG;
    return manager_->UpdateBookMoves(handle, fen, *line);
}

Status BookSession::setComment(const std::string& fen, const std::string& move,
                               const std::string& comment) {
    const auto line = commentLine(move, comment);
    if (!line) return E_INVALIDARG;
    // Comments are sent with handle -1, the same handle setCommentFile uses, rather than a chosen
    // book's handle.
    return manager_->UpdateBookMoves(-1, fen, *line);
}

Status BookSession::deleteMove(int handle, const std::string& fen, const std::string& move) {
    if (!isMoveToken(move)) return E_INVALIDARG;
    // A leading '-' in update text marks a deletion. isMoveToken refuses moves that already start
    // with '-', so no double prefix can form.
    return manager_->UpdateBookMoves(handle, fen, "-" + move + "\n");
}

Status BookSession::addVariation(int handle, const std::string& gameText, int maxPlies) {
    return manager_->AddBookMoves(handle, gameText, maxPlies);
}

Status BookSession::deleteVariation(int handle, const std::string& gameText) {
    return manager_->DeleteBookMoves(handle, gameText);
}

std::string BookSession::selectBookMove(const std::string& query) {
    if (!(useFlags_ & kUseGuiBooks)) return {};
    std::string moves;
    // Any result other than exactly S_OK, including S_FALSE, gives an empty string.
    if (manager_->SelectBookMove(query, &moves) != S_OK) return {};
    return moves;
}

// Failures are only written to stderr; the caller receives no status.
void BookSession::updateLearning(const std::string& pgn, int weight) {
    if (const Status s = manager_->UpdateLearning(pgn, weight); failed(s))
        std::fprintf(stderr, "tavlux96: book learning failed (0x%08x)\n", static_cast<unsigned>(s));
}

void BookSession::setLearningFile(const std::string& base) {
    // The name part comes from the engine: it may not climb out of the folder.
    const fs::path given(base);
    // A configured learningFolder_ takes precedence over the folder in base, and with neither the
    // call does nothing. For example, base "/x/My:Engine" with no configured folder gives
    // "/x/My_Engine".
    const fs::path folder = learningFolder_.empty() ? given.parent_path() : learningFolder_;
    if (folder.empty()) return;
    manager_->PutMoveSelectionParameters("LearningBookFile",
                                         learningBase(folder, given.filename().string()).string());
}

}  // namespace zw::books

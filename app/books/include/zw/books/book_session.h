#pragma once
// A game window's books: the book manager component with the open books of the
// engine's settings, the texts the book window shows, its edits, and what the
// game controller asks (book moves, learning).
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zw/books/book_text.h"
#include "zw/controller/controller_links.h"
#include "zw/folianto/folianto.h"

namespace zw {
class SettingsRoot;
}

namespace zw::books {

inline constexpr int kUseGuiBooks = 1;
inline constexpr int kUseEngineBooks = 2;
inline constexpr std::int32_t kOpenReadOnly = static_cast<std::int32_t>(0x80000000u);

struct OpenBook {
    int handle = -1;
    std::string file;
    bool readOnly = false;
    std::string summary;
};

struct BookFailure {
    std::string file;
    Status status = S_OK;
};

struct SelectionSettings {
    int prioritySelect = 0;  // bit 0 book priority, bit 1 move priority
    int variation = 0;
    int learningStrength = 0;
    int distribution = 0;  // 0 random, 1 learned scores, 2 times played
};

class BookSession : public BookMoves {
  public:
    explicit BookSession(ComPtr<folianto::IZWFolianto> manager);
    // The registered book manager; none when it cannot be created.
    static std::unique_ptr<BookSession> create(Status* status = nullptr);

    folianto::IZWFolianto* manager() const { return manager_.get(); }

    // ---- settings of an engine profile (its section, else "Settings") ----
    // Opens "UserBook8" down to "UserBook1" so the first ends first in the list.
    // A book that cannot be opened, even read-only, is reported; the others load.
    std::vector<BookFailure> loadSettings(const SettingsRoot& settings, const std::string& section);
    Status saveSettings(const SettingsRoot& settings, const std::string& section) const;
    int useFlags() const { return useFlags_; }
    void setUseFlags(int flags) { useFlags_ = flags; }
    SelectionSettings selection() const;
    Status setSelection(const SelectionSettings& s);
    Status setCommentFile(const std::filesystem::path& file);

    // ---- the open books ----
    std::vector<OpenBook> books() const;
    // A file that may not be written is opened read-only from the start.
    Status openBook(const std::filesystem::path& file, int* handle = nullptr);
    Status createBook(const std::filesystem::path& file, bool statistics, bool large,
                      const std::string& description, int* handle = nullptr);
    Status closeBook(int handle);
    // Opens a book at that place of the list (a book that was closed for a while).
    Status openBookAt(const std::filesystem::path& file, int index, int* handle = nullptr);
    // Moves the book one place up (-1) or down (+1) in the list.
    Status moveBook(int handle, int step);

    // ---- the position's moves ----
    // The book window's text: GUI books' moves, then "------" and the engine's.
    std::string windowText(const std::string& positionText, const std::string& engineBookText);
    // Sets priority and flag (and the score when given) of one move of a book.
    Status updateMove(int handle, const std::string& fen, const std::string& move,
                      PriorityFlag value, std::optional<int> score);
    Status setComment(const std::string& fen, const std::string& move, const std::string& comment);
    Status deleteMove(int handle, const std::string& fen, const std::string& move);
    Status addVariation(int handle, const std::string& gameText, int maxPlies);
    Status deleteVariation(int handle, const std::string& gameText);
    // The GUI books' moves for a position text (empty without GUI books).
    std::string guiMovesText(const std::string& positionText);
    // The lines of "Update book moves", read and rebuilt first; a refusal's reason
    // in `error`, and nothing reaches the book.
    Status updateMoves(int handle, const std::string& fen, const std::string& lines,
                       std::string* error = nullptr);

    // ---- BookMoves (the controller) ----
    std::string selectBookMove(const std::string& query) override;
    void updateLearning(const std::string& pgn, int weight) override;
    // The learning folder and the engine's name; the name is made a plain file
    // name, so the learning files stay in the folder.
    void setLearningFile(const std::string& base) override;
    void setLearningFolder(std::filesystem::path folder) { learningFolder_ = std::move(folder); }
    std::vector<std::string> matchStartQuestions() const override;

  private:
    ComPtr<folianto::IZWFolianto> manager_;
    int useFlags_ = kUseGuiBooks;
    std::filesystem::path learningFolder_;
};

}  // namespace zw::books

/*
 * The concrete document kinds. LibraryDoc works through an open library handle for searches,
 * loading, storing and maintenance. TextDoc serves PGN and EPD files by combining a TextFile read
 * in place, a RecordIndex filled on its own thread, and an EditList of pending replacements and
 * appended games, with a Cursor marking the current game. TextDoc keeps a TextFilter rebuilt from
 * the base filter on every change, and counts as modified while any edit is held.
 */
#pragma once
// The three kinds of document behind DatabaseDoc.
#include <optional>
#include <string>

#include "zw/databases/database_doc.h"
#include "zw/databases/edit_list.h"
#include "zw/databases/game_keys.h"
#include "zw/databases/record_index.h"
#include "zw/databases/text_file.h"

namespace zw::db {

class LibraryDoc final : public DatabaseDoc {
  public:
    LibraryDoc(std::filesystem::path path, TAVXHANDLE handle, bool readOnly);
    ~LibraryDoc() override;
    int queryCap(int capability) const override;
    int findFirst(bool useFilter) override;
    int findNext(bool useFilter) override;
    int findMany(bool useFilter, TAVXDBPTR after, std::size_t max,
                 std::vector<TAVXDBPTR>& out) override;
    int currentPointer(TAVXDBPTR& pointer) override;
    int setCurrentPointer(TAVXDBPTR pointer) override;
    bool loadGame(TAVXDBPTR pointer, CPartitur& game) override;
    bool saveGame(TAVXDBPTR pointer, CPartitur& game) override;
    int deleteGame(TAVXDBPTR pointer) override;
    bool info(DbInfo& out) override;
    bool reindex(const Progress& progress) override;
    bool compress(const Progress& progress) override;
    bool reload() override;
    long long countHint() const override;

  private:
    int libraryFailure(int rc);
    int search(int rc);
    bool readRecord(TAVXDBPTR pointer, std::string& record);
    // The handle every LibraryDoc override works through.
    TAVXHANDLE handle_;
};

// PGN and EPD files: the games of the file as the index finds them, then the
// games appended in the edit list.
class TextDoc final : public DatabaseDoc {
  public:
    TextDoc(std::filesystem::path path, Kind kind);
    ~TextDoc() override;
    bool openFile(std::string& error);

    int queryCap(int capability) const override;
    int findFirst(bool useFilter) override;
    int findNext(bool useFilter) override;
    int currentPointer(TAVXDBPTR& pointer) override;
    int setCurrentPointer(TAVXDBPTR pointer) override;
    bool loadGame(TAVXDBPTR pointer, CPartitur& game) override;
    bool saveGame(TAVXDBPTR pointer, CPartitur& game) override;
    int deleteGame(TAVXDBPTR pointer) override;
    bool info(DbInfo& out) override;
    // Any held replacement or append makes the document modified until the edits are cleared.
    bool modified() const override { return !edits_.empty(); }
    bool save(const Progress& progress) override;
    bool changedOnDisk() const override { return file_.changedOnDisk(); }
    bool reload() override;
    TAVXDBPTR pointerAfterSave(TAVXDBPTR old) const override;
    long long countHint() const override;
    // The EPD lines the index found to be neither comments nor positions.
    std::size_t skippedRecords() const override { return index_->skippedLines(); }

    // For tests: waits for the whole index.
    RecordIndex& index() { return *index_; }

  private:
    // The current game: a game of the file (by index) or an appended entry.
    struct Cursor {
        // False until a search or setCurrentPointer places the cursor.
        bool valid = false;
        // Appended games live only in the edit list, at offsets at or beyond the original file
        // size.
        bool appended = false;
        std::size_t index = 0;     // file game
        std::uint64_t offset = 0;  // start of the game
        std::uint64_t length = 0;  // its original length (0 when appended)
    };
    int step(bool useFilter, bool first);
    bool passes(const Cursor& c, bool useFilter);
    bool gameText(const Cursor& c, std::string& text);
    bool cursorAt(std::uint64_t offset, Cursor& c);
    TextKind textKind() const { return kind_ == Kind::Pgn ? TextKind::Pgn : TextKind::Epd; }
    std::string recordText(CPartitur& game, bool& ok);

    // The index holds a reference to file_; declared after it, index_ is destroyed first, so the
    // file stays open while the index thread runs.
    TextFile file_;
    std::unique_ptr<RecordIndex> index_;
    EditList edits_;
    Cursor current_;
    TextFilter textFilter_;
    std::optional<EditList> lastSavedEdits_;
    // Called by setFilter after filter_ is replaced, so the text matching always follows the
    // current filter.
    void filterChanged() override { textFilter_ = TextFilter(filter_); }
};

OpenResult openLibrary(const std::filesystem::path& path);

}  // namespace zw::db

/*
 * Declares the book manager as a dispatch interface and the class that implements it. Callers
 * address open books by a handle and positions by text. CZWFolianto keeps the handler objects it
 * owns for each book format. A fixed table of kMaxBooks slots maps each public handle to a handler
 * and that handler's own book index. Beside the books it holds the move-selection parameters and
 * random generator used when picking a book move. It also holds two learning-book indexes and two
 * position text files, one for ECO names and one for position comments, with a flag for whether
 * loading the ECO file was tried.
 */
#pragma once
// The book manager service: open books of several formats, their move lists,
// move selection and learning, editing, ECO names and position comments.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zw/book/position_text_file.h"
#include "zw/chess/position.h"
#include "zw/com_object.h"
#include "zw/dispatch.h"
#include "zw/folianto/book_handler.h"
#include "zw/folianto/selection.h"

namespace zw::folianto {

inline constexpr Clsid CLSID_ZWFolianto6 = makeGuid("{A3516C0B-3CBE-4B6A-8A3E-D53B3C211E70}");
inline constexpr Guid LIBID_FOLIANTOLib6 = makeGuid("{80E4B36B-C7D6-4961-B2AE-65D805F2290F}");
inline constexpr const char* kProgId = "Zugwerk.ZWFolianto6.1";
inline constexpr const char* kVersionIndependentProgId = "Zugwerk.ZWFolianto6";

// Custom statuses with the high bit set, which marks a failure as in COM result codes.
inline constexpr Status FOLIANTO_E_BOOKFULL = static_cast<Status>(0x80040063u);
inline constexpr Status FOLIANTO_E_NOHANDLE = static_cast<Status>(0x80040064u);
// Sizes slots_, so at most this many books are open through the service at once.
inline constexpr int kMaxBooks = 8;

// Weight bits of UpdateLearning.
inline constexpr int kLearnWhite = 1;
// The bits combine, so a weight of 3 names both colours.
inline constexpr int kLearnBlack = 2;

// Base names the parent interface and IID identifies this one. Every operation returns a Status
// and writes its result through the out pointer.
struct IZWFolianto : IDispatch {
    using Base = IDispatch;
    static constexpr Iid IID = makeGuid("{C67A29D0-1ECD-11D4-BF2B-00E04C68D175}");

    virtual Status GetBookInfoSummary(const std::string& file, std::string* summary) = 0;
    virtual Status GetBookInfo(int handle, const std::string& key, std::string* value) = 0;
    virtual Status PutBookInfo(int handle, const std::string& key, const std::string& value) = 0;
    virtual Status OpenBook(const std::string& file, std::int32_t flags, int* handle) = 0;
    virtual Status CloseBook(int handle) = 0;
    virtual Status CreateBook(const std::string& file, const std::string& format, int* handle) = 0;
    virtual Status GetBookMoves(const std::string& position, std::string* moves) = 0;
    virtual Status PutBookMoves(const std::string& position, const std::string& moves) = 0;
    virtual Status UpdateLearning(const std::string& game, int weight) = 0;
    virtual Status AddBookMoves(int handle, const std::string& game, int maxPlies) = 0;
    virtual Status DeleteBookMoves(int handle, const std::string& game) = 0;
    virtual Status GetBookHandles(int position, int* handle) = 0;
    virtual Status GetBookCount(int* count) = 0;
    virtual Status GetMoveSelectionParameters(const std::string& key, std::string* value) = 0;
    virtual Status PutMoveSelectionParameters(const std::string& key, const std::string& value) = 0;
    virtual Status SelectBookMove(const std::string& position, std::string* moves) = 0;
    virtual Status GetECOCodes(const std::string& position, std::string* moves) = 0;
    virtual Status UpdateBookMoves(int handle, const std::string& position,
                                   const std::string& moves) = 0;

  protected:
    // Protected and non-virtual, so deleting through an IZWFolianto pointer does not compile; the
    // implementing object controls its own lifetime.
    ~IZWFolianto() = default;
};

// own_ below points to one of these, owned by handlers_.
class CMyBookHandler;

class CZWFolianto : public ComObject<DispatchImpl<CZWFolianto, IZWFolianto>> {
  public:
    CZWFolianto();

    // The table that DispatchImpl uses to reach the methods of this class by dispatch.
    static const DispatchTable<CZWFolianto>& dispatchTable();

    Status GetBookInfoSummary(const std::string& file, std::string* summary) override;
    Status GetBookInfo(int handle, const std::string& key, std::string* value) override;
    Status PutBookInfo(int handle, const std::string& key, const std::string& value) override;
    Status OpenBook(const std::string& file, std::int32_t flags, int* handle) override;
    Status CloseBook(int handle) override;
    Status CreateBook(const std::string& file, const std::string& format, int* handle) override;
    Status GetBookMoves(const std::string& position, std::string* moves) override;
    Status PutBookMoves(const std::string& position, const std::string& moves) override;
    Status UpdateLearning(const std::string& game, int weight) override;
    Status AddBookMoves(int handle, const std::string& game, int maxPlies) override;
    Status DeleteBookMoves(int handle, const std::string& game) override;
    Status GetBookHandles(int position, int* handle) override;
    Status GetBookCount(int* count) override;
    Status GetMoveSelectionParameters(const std::string& key, std::string* value) override;
    Status PutMoveSelectionParameters(const std::string& key, const std::string& value) override;
    Status SelectBookMove(const std::string& position, std::string* moves) override;
    Status GetECOCodes(const std::string& position, std::string* moves) override;
    Status UpdateBookMoves(int handle, const std::string& position,
                           const std::string& moves) override;

    // Tests make the random choice repeatable.
    void seedRandom(std::uint32_t seed) { rng_.seed(seed); }
    const SelectionParams& selectionParams() const { return params_; }

  protected:
    // Protected, so only the class, a subclass or its ComObject base can destroy it.
    ~CZWFolianto() override;

  private:
    // Links a public handle to the handler holding the book, that handler's own index and the file
    // name. A null handler and index -1 are the defaults of an unused slot.
    struct Slot {
        CBookHandler* handler = nullptr;
        int index = -1;
        std::string file;
    };
    Slot* openSlot(int handle);
    Status openOrCreate(const std::string& file, bool create, std::uint32_t flags,
                        const std::string& format, int* handle);
    bool useBook(const Slot& s, bool retrieveInfo) const;
    Status learningBookMoves(std::string_view position, bool black, MoveRecords& list,
                             LearningMode mode);
    Status openLearningBooks(const std::string& base);
    void closeLearningBooks();
    void loadEco();
    bool tryEcoSource(const std::string& source);
    bool openCompiledEco(const std::string& compiled);
    std::string positionAttributes(const EVAR& move);
    std::string ecoCompiledPath() const;

    // Owns the handlers. own_ and the slots keep raw pointers into them; slots_ is declared later
    // and so is destroyed first.
    std::vector<std::unique_ptr<CBookHandler>> handlers_;
    CMyBookHandler* own_ = nullptr;
    std::array<Slot, kMaxBooks> slots_{};
    std::vector<int> order_;
    SelectionParams params_;
    Random15 rng_;
    std::string learningBase_;
    // Two learning-book indexes, both -1 until set.
    int learnIndex_[2] = {-1, -1};
    int retrieveInfoBooks_ = 0;
    int useInfoBooks_ = 0;
    chess::ChessPosition board_;
    // Default names of the ECO file and the comment file, used together with eco_ and comments_.
    std::string ecoFileName_ = "eco";
    book::CPositionTextFile eco_;
    bool ecoAttempted_ = false;
    std::string commentFileName_ = "bookcomment.bkc";
    book::CPositionTextFile comments_;
};

}  // namespace zw::folianto

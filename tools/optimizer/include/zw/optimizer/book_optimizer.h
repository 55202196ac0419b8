#pragma once
// The optimiser's work on a book file, without any user interface: opening with the
// information list, Analyse and Optimize. Every message goes to the sink as the
// exact text the dialog appends to its message box.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zw/book/book_format.h"

namespace zw::optimizer {

inline constexpr std::array<int, 6> kIndexSizes = {1024, 2048, 4096, 8192, 16384, 32768};
inline constexpr std::array<int, 5> kRecordSizes = {1024, 2048, 4096, 8192, 16384};

// The combo preset: the current value when listed, else the first entry.
int presetIndexSize(int current);
int presetRecordSize(int current);

struct AnalyseResult {
    bool completed = false;  // false when a read error aborted the walk
    int errors = 0;
    int longest = 0;
    int shortest = 0;
    int recommendedIndexSize = 0;  // 0: no recommendation
};

struct OptimizeResult {
    bool replaced = false;  // the new book took the input's place
    int positions = 0;
    int moves = 0;
    int fixedPriorities = 0;
    std::string backupPath;   // set when replaced
    std::string partialPath;  // set when the output was left beside the input
};

class CBookOptimizer {
  public:
    using Sink = std::function<void(const std::string&)>;
    using Progress = std::function<void(int percent)>;

    explicit CBookOptimizer(Sink sink, Progress progress = {});
    ~CBookOptimizer();
    CBookOptimizer(const CBookOptimizer&) = delete;
    CBookOptimizer& operator=(const CBookOptimizer&) = delete;

    bool openBook(const std::string& path);
    void closeBook();
    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    const book::BOOKHEADER& header() const { return header_; }
    // Rows of the information list: field, value.
    const std::vector<std::pair<std::string, std::string>>& information() const { return info_; }

    AnalyseResult analyse();
    // The message-box text when the sizes cannot hold the book, else nothing.
    std::optional<std::string> refusal(int indexSize, int recordSize) const;
    OptimizeResult optimize(int indexSize, int recordSize);

  private:
    bool readRecord(int n, std::uint8_t* buffer);
    void say(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void progress(long done, long total);

    Sink sink_;
    Progress progressFn_;
    int lastPercent_ = -1;
    int fd_ = -1;
    std::string path_;
    book::BOOKHEADER header_{};
    std::vector<std::uint16_t> index_;
    std::string description_;
    std::vector<std::pair<std::string, std::string>> info_;
};

}  // namespace zw::optimizer

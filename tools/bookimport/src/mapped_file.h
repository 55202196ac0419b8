#pragma once
// A file mapped read-only for the duration of one source.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zw::transfol {

class MappedFile {
  public:
    enum class Result { Ok, CannotOpen, TooBig };
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Files of 4 GB or more are refused (TooBig).
    Result open(const std::string& path);
    std::string_view text() const { return {static_cast<const char*>(data_), size_}; }

  private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace zw::transfol

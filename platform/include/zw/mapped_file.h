#pragma once
// A whole file mapped read-only: readers of tens of megabytes of text lose a fifth
// of their time copying it into a buffer first.
#include <cstddef>
#include <string_view>

namespace zw {

class MappedFile {
  public:
    // ok() is false for a file that cannot be opened or mapped, or that is not a
    // regular file; errno then tells why.
    explicit MappedFile(const char* path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool ok() const { return ok_; }
    std::string_view text() const {
        return data_ ? std::string_view(static_cast<const char*>(data_), size_)
                     : std::string_view();
    }

  private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
    bool ok_ = false;
};

}  // namespace zw

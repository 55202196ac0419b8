#pragma once
// The database files this process has open, one descriptor each.
//
// SQLite locks with POSIX record locks, which a process loses on *every* descriptor
// of the file as soon as it closes *any* descriptor of it. So the descriptor used for
// the header check and the writer lock is opened once per file and closed only when
// the last handle on that file has closed. The writer lock is flock(), which does not
// interact with SQLite's record locks and is released by the kernel when a process dies.
#include <sys/types.h>

#include <list>
#include <string>

namespace zw::tavx {

struct OpenFile {
    dev_t dev = 0;
    ino_t ino = 0;
    int fd = -1;
    int users = 0;
    bool writer = false;
};

class OpenFiles {
  public:
    // Finds or opens the file. 0, TAVX_E_NOT_FOUND, TAVX_E_ACCESS, TAVX_E_READ,
    // TAVX_E_INVALID_DATA (not one of our databases; `foreign` set when it is a readable file).
    int acquire(const std::string& path, OpenFile*& file, bool& foreign);
    // Takes the writer lock: 0 or TAVX_E_IN_USE.
    int lockWriter(OpenFile& file);
    void release(OpenFile* file, bool writer);
    // Adopts a descriptor of a file this process has just created.
    OpenFile* adopt(int fd);

  private:
    std::list<OpenFile> files_;
};

}  // namespace zw::tavx

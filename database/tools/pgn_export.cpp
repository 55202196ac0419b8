// zwdb export: the selected games' records loaded into the game object and written as
// its PGN. The file is written beside the target and renamed over it at the end, so a
// failed export never leaves a part of a file under the target's name.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zw/file_io.h"
#include "zw/partitur/partitur.h"
#include "zwdb_common.h"

namespace zwdb {
namespace {

bool writePgn(TAVXHANDLE h, const std::vector<TAVXDBPTR>& pointers, int fd, const char* out) {
    auto game = zw::CPartitur::create();
    std::vector<std::uint8_t> record;
    std::string text;
    for (const TAVXDBPTR p : pointers) {
        if (SetCurrentDBPTR(h, p) != TAVX_OK) {
            libraryError();
            return false;
        }
        if (!readCurrent(h, record)) return false;
        const std::string_view bytes(reinterpret_cast<const char*>(record.data()), record.size());
        if (game->loadRecord(bytes) != zw::S_OK || game->get_PGN(&text) != zw::S_OK) {
            std::fprintf(stderr, "zwdb: game %u: the game object could not load its record\n", p);
            return false;
        }
        // Games are separated by a blank line.
        while (text.size() < 2 || text.compare(text.size() - 2, 2, "\n\n") != 0) text += '\n';
        if (!zw::writeAll(fd, text.data(), text.size())) {
            std::fprintf(stderr, "zwdb: cannot write %s: %s\n", out, std::strerror(errno));
            return false;
        }
    }
    if (::fsync(fd) != 0) {
        std::fprintf(stderr, "zwdb: cannot write %s: %s\n", out, std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace

int exportPgn(const char* db, const char* out, const Filter& filter) {
    const TAVXHANDLE h = OpenDataBase(db, TAVX_OPEN_READONLY);
    if (!h) return libraryError();
    std::vector<TAVXDBPTR> pointers;
    if (!findGames(h, filter, pointers)) {
        CloseDataBase(h);
        return 1;
    }
    const std::string temp = std::string(out) + ".part-" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        std::fprintf(stderr, "zwdb: cannot create %s: %s\n", temp.c_str(), std::strerror(errno));
        CloseDataBase(h);
        return 1;
    }
    bool ok = writePgn(h, pointers, fd, out);
    CloseDataBase(h);
    ok = ::close(fd) == 0 && ok;
    if (ok && std::rename(temp.c_str(), out) != 0) {
        std::fprintf(stderr, "zwdb: cannot write %s: %s\n", out, std::strerror(errno));
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return 1;
    }
    std::fprintf(stderr, "exported %zu games\n", pointers.size());
    return 0;
}

}  // namespace zwdb

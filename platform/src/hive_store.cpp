/*
 * Keeps one registry file per process behind a HiveStore, which caches the parsed tree and its
 * serialised text. forFile hands out a single shared store per normalised absolute path; the store
 * is held only weakly, so it goes away with its last user. read refreshes the cache, reloading
 * only when the file's identity has changed, and passes the tree to a callback under the store's
 * mutex. modify takes a cross-process flock on a sibling .lock file, removes stale temporaries and
 * reloads unconditionally. It then applies the change to a copy and writes the file atomically,
 * but only when the serialised text differs. A file that cannot be read or parsed is renamed aside
 * under the lock and replaced by an empty tree.
 */
#include "hive_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <system_error>

#include "zw/atomic_file.h"
#include "zw/errno_status.h"
#include "zw/file_io.h"

namespace zw {

namespace {

constexpr std::string_view kSource = "zugwerk registry";

void logWarning(const std::string& text) {
    // kSource views a string literal, so data() is NUL-terminated for %s.
    std::fprintf(stderr, "%s: %s\n", kSource.data(), text.c_str());
}

// Closes a descriptor on scope exit (releasing a flock with it).
struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::shared_ptr<HiveStore> HiveStore::forFile(const std::filesystem::path& file) {
    static std::mutex m;
    // Weak entries let a store die with its last user. A dead slot is refilled on the next call;
    // entries are never erased.
    static std::map<std::string, std::weak_ptr<HiveStore>> stores;
    std::error_code ec;
    auto abs = std::filesystem::absolute(file, ec).lexically_normal();
    // If the path cannot be made absolute, the key is the path as given, so two spellings of one
    // file may then get two stores.
    if (ec) abs = file;
    std::lock_guard lock(m);
    auto& slot = stores[abs.string()];
    auto store = slot.lock();
    if (!store) {
        store = std::make_shared<HiveStore>(abs);
        slot = store;
    }
    return store;
}

Status HiveStore::lockFile(int& fd) {
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    if (ec) {
        logWarning("cannot create " + file_.parent_path().string() + ": " + ec.message());
        return statusFromErrno(ec.value());
    }
    // The lock sits on a separate file, which is not touched when moveAside renames the registry
    // file.
    const auto lockPath = file_.string() + ".lock";
    fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return errnoStatus(kSource, "cannot open lock file", lockPath);
    // Blocks until every other holder, in this or another process, has released the lock; EINTR
    // retries.
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        return errnoStatus(kSource, "cannot lock", lockPath);
    }
    return S_OK;
}

Status HiveStore::refresh(int lockFd, bool force) {
    struct stat st {};
    FileIdentity now;
    if (::stat(file_.c_str(), &st) == 0) {
        now = FileIdentity::of(st);
    } else if (errno != ENOENT) {
        // An EACCES from stat marks the file as existing, so the open below fails and the
        // corrupt-file path moves it aside.
        if (errno != EACCES) return errnoStatus(kSource, "cannot examine", file_);
        now.exists = true;  // unreadable: handled like a corrupt file below
    }
    // Cache hit: a loaded tree whose file keeps the same identity needs no reload. force skips
    // this check.
    if (loaded_ && !force && now == identity_ && now.exists) return S_OK;
    // A missing file means an empty registry, not an error.
    if (!now.exists) {
        tree_ = RegNode();
        text_ = serializeRegistry(tree_);
        identity_ = now;
        loaded_ = true;
        return S_OK;
    }

    std::string problem;
    std::string text;
    const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // The retry passes force, so it reloads whatever stat then finds: nothing or the
        // replacement.
        if (errno == ENOENT) return refresh(lockFd, true);  // replaced between stat and open
        if (errno != EACCES && errno != EISDIR) return errnoStatus(kSource, "cannot open", file_);
        problem = std::string("cannot be read: ") + std::strerror(errno);
    } else {
        FdCloser closer{fd};
        // The identity is taken from the open descriptor, so it matches the bytes actually read
        // even if the path changed after stat.
        if (::fstat(fd, &st) == 0) now = FileIdentity::of(st);
        if (!readAll(fd, text)) problem = std::string("cannot be read: ") + std::strerror(errno);
    }
    RegNode tree;
    std::string error;
    if (problem.empty() && !parseRegistry(text, tree, error))
        problem = "is corrupt (" + error + ")";
    if (!problem.empty()) {
        // A reader without the lock may have caught a writer mid-replace, so it takes the lock and
        // rereads with force before judging the file.
        if (lockFd < 0) {
            // Decide under the lock: a writer may be replacing the file right now.
            int fdLock = -1;
            Status s = lockFile(fdLock);
            FdCloser closer{fdLock};
            if (failed(s)) return s;
            return refresh(fdLock, true);
        }
        // Reached only with the file lock held, so no writer can be replacing the file.
        return moveAside(problem);
    }
    tree_ = std::move(tree);
    text_ = serializeRegistry(tree_);
    identity_ = now;
    loaded_ = true;
    return S_OK;
}

Status HiveStore::moveAside(const std::string& reason) {
    char stamp[32];
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string target = file_.string() + ".corrupt-" + stamp;
    // If the stamped name is taken, -2, -3 and so on are appended until a free name is found.
    for (int n = 2; ::access(target.c_str(), F_OK) == 0; ++n)
        target = file_.string() + ".corrupt-" + stamp + "-" + std::to_string(n);
    if (::rename(file_.c_str(), target.c_str()) != 0)
        return errnoStatus(kSource, "registry file " + reason + "; cannot move it aside", file_);
    logWarning("warning: registry file " + file_.string() + " " + reason + "; kept as " + target +
               ", starting empty");
    tree_ = RegNode();
    text_ = serializeRegistry(tree_);
    // No file lives at the path any more, so the identity is reset.
    identity_ = FileIdentity{};
    loaded_ = true;
    return S_OK;
}

Status HiveStore::read(const std::function<Status(const RegNode& root)>& reader) {
    std::lock_guard lock(mutex_);
    // -1: no file lock is held yet; refresh takes it itself if the file looks corrupt.
    Status s = refresh(-1, false);
    if (failed(s)) return s;
    // The callback runs while mutex_ is held, so it must not call read or modify on the same
    // store.
    return reader(tree_);
}

// Every writer holds the lock while its temporary file exists, so a temporary
// file seen under the lock was left by a writer that died (killed mid-write).
void HiveStore::removeStaleTemporaries() {
    const std::string prefix = "." + file_.filename().string() + ".tmp.";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(file_.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        std::error_code rm;
        if (!std::filesystem::remove(it->path(), rm) && rm)
            logWarning("cannot remove stale " + it->path().string() + ": " + rm.message());
    }
}

Status HiveStore::modify(const std::function<Status(RegNode& root)>& change) {
    std::lock_guard lock(mutex_);
    int fd = -1;
    Status s = lockFile(fd);
    FdCloser closer{fd};
    if (failed(s)) return s;
    // Runs under the flock, so any temporary it finds belongs to no live writer.
    removeStaleTemporaries();
    // Forced, so the change is applied to what is on disk now and not to a cache checked only by
    // identity.
    s = refresh(fd, true);
    if (failed(s)) return s;
    // A copy, so a failing change leaves tree_ as it was.
    RegNode tree = tree_;
    s = change(tree);
    if (failed(s)) return s;
    std::string text = serializeRegistry(tree);
    // No write when the text is unchanged; s still carries the change's own success code.
    if (text == text_) return s;
    if (Status w = writeFileAtomically(file_, text); failed(w)) {
        // After a failed write the state on disk is unknown, so the next call reloads.
        loaded_ = false;
        return w;
    }
    tree_ = std::move(tree);
    text_ = std::move(text);
    // Records the new file's identity so the next read is a cache hit; if the file cannot be
    // examined, the cache is marked stale instead.
    identity_ = FileIdentity::of(file_);
    if (!identity_.exists) loaded_ = false;
    return s;
}

}  // namespace zw

/*
 * Loads device plug-ins as shared libraries and carries traffic both ways between them and the
 * game controller. Each Device owns its dlopen handle and calls the SendDeviceMessage entry point,
 * which turns exceptions into a refusal. Reports from a device enter through reportThunk, which
 * runs handleReport at once on the owner's thread or queues a copy to it from any other thread.
 * handleReport turns boards, moves, text, capabilities and clocks into controller calls. The
 * outgoing methods pass moves, sides, games, headers and results to devices whose capability bits
 * ask for them.
 */
#include "zw/devices/device_set.h"

#include <dlfcn.h>

#include <QByteArray>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <sstream>
#include <system_error>

#include "zw/chess/notation.h"
#include "zw/device_plugin.h"
#include "zw/devices/move_recognition.h"

namespace zw::devices {

// One loaded plug-in. index is its slot in devices_ and comes back with its reports, and caps is
// set only by a capabilities report. Destroying it closes the library, so no call into send may
// follow.
struct DeviceSet::Device {
    DeviceSet* owner = nullptr;
    std::size_t index = 0;
    void* handle = nullptr;
    ZwSendDeviceMessage send = nullptr;
    int caps = 0;
    std::string file;

    // A plug-in that throws must not take the program with it.
    template <class... A>
    int call(int message, A... args) {
        try {
            return send(message, args...);
        } catch (...) {
            return ZWDEV_REFUSED;
        }
    }
    ~Device() {
        if (handle) dlclose(handle);
    }
};

namespace {

std::vector<std::string> splitNames(const std::string& list) {
    std::vector<std::string> out;
    std::stringstream in(list);
    std::string name;
    while (std::getline(in, name, ';')) {
        const auto b = name.find_first_not_of(" \t");
        if (b == std::string::npos) continue;
        const auto e = name.find_last_not_of(" \t");
        out.push_back(name.substr(b, e - b + 1));
    }
    return out;
}

std::string dlText() {
    const char* e = dlerror();
    return e ? e : "unknown error";
}

}  // namespace

// Lists plug-ins in a set of folders, loading each only long enough to ask its name. The temporary
// Device closes the library at the end of each pass. Files that fail to load or lack the entry
// point are left out without a message. A name the plug-in does not give falls back to the file
// name. The list comes back sorted by file name.
std::vector<DeviceSet::Available> DeviceSet::available(
    const std::vector<std::filesystem::path>& folders) {
    std::vector<Available> out;
    for (const auto& folder : folders) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            if (!entry.is_regular_file(ec) || entry.path().extension() != ".so") continue;
            const std::string file = entry.path().filename().string();
            if (std::any_of(out.begin(), out.end(),
                            [&](const Available& a) { return a.file == file; }))
                continue;  // the first folder holding a name wins, as when loading
            void* h = dlopen(entry.path().c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!h) continue;
            Device d;
            d.handle = h;
            d.file = file;
            d.send = reinterpret_cast<ZwSendDeviceMessage>(dlsym(h, "SendDeviceMessage"));
            if (!d.send) continue;
            char buffer[256] = {};
            std::string name = file;
            // The last byte is forced to zero in case the plug-in filled the whole buffer without
            // a terminator.
            if (d.call(ZWDEV_NAME, buffer, static_cast<int>(sizeof buffer)) == 0 && buffer[0]) {
                buffer[sizeof buffer - 1] = '\0';
                name = buffer;
            }
            out.push_back({file, name});
        }
    }
    std::sort(out.begin(), out.end(),
              [](const Available& a, const Available& b) { return a.file < b.file; });
    return out;
}

// Loads the library only to show its settings and closes it again on return. Returns true unless
// loading fails, the entry point is missing or the plug-in answers ZWDEV_NO_SETTINGS.
bool DeviceSet::showSettingsOf(const std::filesystem::path& file, void* parent) {
    Device d;
    d.handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!d.handle) return false;
    d.send = reinterpret_cast<ZwSendDeviceMessage>(dlsym(d.handle, "SendDeviceMessage"));
    return d.send && d.call(ZWDEV_SETTINGS, parent) != ZWDEV_NO_SETTINGS;
}

DeviceSet::DeviceSet(GameController& controller, Hooks hooks, QObject* parent)
    : QObject(parent), controller_(controller), hooks_(std::move(hooks)) {}

DeviceSet::~DeviceSet() {
    closeAll();
}

// closing_ is set first so that any report reaching handleReport from here on, whether direct or
// queued, is refused.
void DeviceSet::closeAll() {
    closing_ = true;
    for (auto& d : devices_) d->call(ZWDEV_CLOSE);
    devices_.clear();
}

void DeviceSet::emitError(const std::string& text) {
    if (hooks_.error) hooks_.error(text);
}

// Takes each named plug-in from the first folder that holds it and opens it with reportThunk,
// using its Device as the report cookie. Each failure is reported through the error hook and
// skipped, and loading stops at kMaxDevices. Returns how many devices are loaded.
std::size_t DeviceSet::load(const std::vector<std::filesystem::path>& folders,
                            const std::string& names) {
    for (const std::string& file : splitNames(names)) {
        if (devices_.size() >= kMaxDevices) {
            emitError("Error loading device: " + file + " (no more than 10 devices)");
            break;
        }
        // Only file names: a path in the setting must not reach outside the folders.
        if (file.find('/') != std::string::npos || file == "." || file == "..") {
            emitError("Error loading device: " + file + " (not a file name)");
            continue;
        }
        std::filesystem::path path;
        for (const auto& folder : folders) {
            std::error_code ec;
            if (std::filesystem::is_regular_file(folder / file, ec)) {
                path = folder / file;
                break;
            }
        }
        if (path.empty()) {
            emitError("Error loading device: " + file + " (not in the devices folder)");
            continue;
        }
        auto d = std::make_unique<Device>();
        d->owner = this;
        d->index = devices_.size();
        d->file = file;
        d->handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!d->handle) {
            emitError("Error loading device: " + file + " (" + dlText() + ")");
            continue;
        }
        d->send = reinterpret_cast<ZwSendDeviceMessage>(dlsym(d->handle, "SendDeviceMessage"));
        if (!d->send) {
            emitError("Error loading device: " + file + " (no SendDeviceMessage)");
            continue;
        }
        Device* raw = d.get();
        // Each device gets its own channel, 1156 plus its slot, e.g. 1158 for the third.
        const int channel = 1156 + static_cast<int>(devices_.size());
        const int opened = raw->call(ZWDEV_OPEN, static_cast<void*>(nullptr),
                                     &DeviceSet::reportThunk, static_cast<void*>(raw), channel);
        // SIDES goes only to a device that opened, telling it both sides are human. -1 marks that
        // it was not sent.
        const int sided = opened == 0 ? raw->call(ZWDEV_SIDES, ZWDEV_SIDES_BOTH_HUMAN) : -1;
        // Reports during OPEN carry an index equal to devices_.size() and are refused until this
        // push. The device is pushed before the error check so that name() can ask the plug-in for
        // its name. pop_back then destroys it, which closes the library.
        devices_.push_back(std::move(d));
        if (opened != 0 || sided != 0) {
            const std::string shown = name(devices_.size() - 1);
            if (opened == 0) raw->call(ZWDEV_CLOSE);
            devices_.pop_back();
            emitError("Error loading device: " + shown);
        }
    }
    return devices_.size();
}

// Asks the plug-in on every call. An empty or failed answer gives the file name, and an index out
// of range gives an empty string.
std::string DeviceSet::name(std::size_t index) {
    if (index >= devices_.size()) return {};
    Device& d = *devices_[index];
    char buffer[256] = {};
    if (d.call(ZWDEV_NAME, buffer, static_cast<int>(sizeof buffer)) == 0) {
        buffer[sizeof buffer - 1] = '\0';
        if (buffer[0]) return buffer;
    }
    return d.file;
}

// -1 marks an index out of range. A device that never reported capabilities has 0.
int DeviceSet::capabilities(std::size_t index) const {
    return index < devices_.size() ? devices_[index]->caps : -1;
}

bool DeviceSet::showSettings(std::size_t index, void* parent) {
    if (index >= devices_.size()) return false;
    return devices_[index]->call(ZWDEV_SETTINGS, parent) != ZWDEV_NO_SETTINGS;
}

int DeviceSet::reportThunk(void* cookie, int type, const void* data, int size) {
    // cookie is the Device given at open. The owner pointer and index are read before any queuing,
    // since the lambda must not hold the Device itself.
    auto* d = static_cast<Device*>(cookie);
    if (!d || !d->owner) return ZWDEV_REFUSED;
    DeviceSet* owner = d->owner;
    const std::size_t index = d->index;
    // On the owner's thread the report is handled at once and its result goes back to the plug-in.
    if (QThread::currentThread() == owner->thread())
        return owner->handleReport(index, type, data, size);
    // From a device's own thread: copy now, handle on the owner's thread.
    QByteArray copy;
    // With a positive size, exactly size bytes are copied. A move or text without a size is read
    // as a zero-terminated string. Other data without a size arrives as empty.
    if (data && size > 0)
        copy = QByteArray(static_cast<const char*>(data), size);
    else if (data && (type == ZWDEV_REPORT_MOVE || type == ZWDEV_REPORT_TEXT))
        copy = QByteArray(static_cast<const char*>(data));
    // hadData keeps a null pointer apart from empty data, because handleReport rejects several
    // reports when data is null.
    const bool hadData = data != nullptr;
    QMetaObject::invokeMethod(
        owner,
        [owner, index, type, copy, hadData] {
            owner->handleReport(index, type, hadData ? copy.constData() : nullptr,
                                static_cast<int>(copy.size()));
        },
        Qt::QueuedConnection);
    // The plug-in learns only that the report was queued. The result of the later handleReport is
    // discarded.
    return ZWDEV_QUEUED;
}

// Runs on the owner's thread. If closing_ is set or the index is no longer present, the report is
// refused.
int DeviceSet::handleReport(std::size_t index, int type, const void* data, int size) {
    if (closing_ || index >= devices_.size()) return ZWDEV_REFUSED;
    const bool setup = hooks_.setupMode && hooks_.setupMode();
    const bool computing = controller_.hasState(STATE_COMPUTING);
    auto text = [&]() -> std::string {
        if (!data) return {};
        const char* p = static_cast<const char*>(data);
        // Text stops at the first zero within size, or at the terminator when size is not
        // positive.
        return size > 0 ? std::string(p, strnlen(p, static_cast<std::size_t>(size)))
                        : std::string(p);
    };
    auto sound = [&](int n) {
        if (hooks_.eventSound) hooks_.eventSound(n);
    };
    switch (type) {
        case ZWDEV_REPORT_NEW_GAME:
            controller_.newGame();
            return 0;
        case ZWDEV_REPORT_BOARD: {
            // A board report must carry at least 64 square bytes in the layout devicePieces reads.
            if (!data || size < 64) return ZWDEV_BOARD_UNEXPLAINED;
            if (computing) return ZWDEV_BOARD_BUSY;
            const Squares device = devicePieces(static_cast<const std::uint8_t*>(data));
            // In setup mode the device's board is only shown to the views and is not compared with
            // the game.
            if (setup) {
                HintDeviceBoard hint;
                hint.squares = device;
                controller_.notifyViews(VIEW_DEVICE_BOARD, &hint);
                return ZWDEV_BOARD_OK;
            }
            std::string fen;
            CHSBRD position{};
            if (failed(controller_.game()->get_Position(&fen)) ||
                chess::readFen(fen, position) != 0)
                return ZWDEV_BOARD_UNEXPLAINED;
            Squares game{};
            std::copy(std::begin(position.board), std::end(position.board), game.begin());
            // The game's board comes from the current FEN. Only a Move verdict goes on to the
            // controller.
            const Recognition r = recogniseMove(game, device);
            switch (r.verdict) {
                case BoardVerdict::Agrees:
                    controller_.notifyViews(VIEW_DEVICE_AGREES);
                    sound(6);
                    return ZWDEV_BOARD_OK;
                case BoardVerdict::Waiting:
                    return ZWDEV_BOARD_OK;
                case BoardVerdict::Unexplained:
                    return ZWDEV_BOARD_UNEXPLAINED;
                case BoardVerdict::Move:
                    break;
            }
            // A recognised but illegal move is not one move away either.
            if (controller_.userMove(r.move) != 0) return ZWDEV_BOARD_UNEXPLAINED;
            sound(6);
            return ZWDEV_BOARD_OK;
        }
        case ZWDEV_REPORT_MOVE: {
            if (computing || setup || controller_.userMove(text()) != 0) {
                sound(0);
                return ZWDEV_REFUSED;
            }
            sound(6);
            return 0;
        }
        case ZWDEV_REPORT_TEXT:
            if (hooks_.showText) hooks_.showText(text());
            return 0;
        case ZWDEV_REPORT_CAPS: {
            if (!data || size < 4) return ZWDEV_REFUSED;
            std::int32_t caps = 0;
            std::memcpy(&caps, data, sizeof caps);
            devices_[index]->caps = caps;
            return 0;
        }
        case ZWDEV_REPORT_CLOCKS: {
            if (!data || size < static_cast<int>(sizeof(ZwDeviceClocks))) return ZWDEV_REFUSED;
            ZwDeviceClocks c{};
            std::memcpy(&c, data, sizeof c);
            // A report that names neither clock changes nothing.
            if (!(c.flags & (ZWDEV_CLOCK_WHITE | ZWDEV_CLOCK_BLACK))) return 0;
            CLOCKS clocks{};
            if (failed(controller_.host().getClocks(&clocks))) return ZWDEV_REFUSED;
            CLOCKS set = clocks;
            set.Command = 0;
            // Differences of 1500 or less are ignored, e.g. a device's 60000 against 61200 leaves
            // that clock alone, while 58000 (3200 apart) is taken.
            auto differs = [](std::int32_t a, std::int32_t b) {
                return std::abs(static_cast<long long>(a) - b) > 1500;
            };
            if ((c.flags & ZWDEV_CLOCK_WHITE) && differs(c.white_ms, clocks.wtime)) {
                set.wtime = c.white_ms;
                // Command collects which clocks changed, 1 for white and 2 for black. If neither
                // bit is set, nothing is written below.
                set.Command |= 1;
            }
            if ((c.flags & ZWDEV_CLOCK_BLACK) && differs(c.black_ms, clocks.btime)) {
                set.btime = c.black_ms;
                set.Command |= 2;
            }
            if (set.Command == 0) return 0;
            if (failed(controller_.host().putClocks(set))) return ZWDEV_REFUSED;
            controller_.storeClocks();
            controller_.notifyViews(VIEW_CLOCKS);
            return 0;
        }
        default:
            return 0;
    }
}

// Devices with caps bit 0x01 or 0x04 get the move text alone. Those with 0x02 or 0x08 get it with
// the position, which is read once and only if some device needs it. A device with both kinds of
// bit gets both messages.
void DeviceSet::move(const std::string& text) {
    for (auto& d : devices_)
        if (d->caps & 0x05) d->call(ZWDEV_MOVE, text.c_str());
    std::string fen;
    bool haveFen = false;
    for (auto& d : devices_) {
        if (!(d->caps & 0x0A)) continue;
        if (!haveFen) {
            controller_.game()->get_Position(&fen);
            haveFen = true;
        }
        d->call(ZWDEV_MOVE_FEN, fen.c_str(), text.c_str());
    }
}

// Setup mode overrides the players. Otherwise the code says which sides a human plays, e.g. white
// MODE_PLAYER and black anything else gives ZWDEV_SIDES_WHITE_HUMAN.
int DeviceSet::sidesCode(int white, int black) const {
    if (hooks_.setupMode && hooks_.setupMode()) return ZWDEV_SIDES_SETUP;
    const bool w = white == MODE_PLAYER, b = black == MODE_PLAYER;
    if (w && b) return ZWDEV_SIDES_BOTH_HUMAN;
    if (w) return ZWDEV_SIDES_WHITE_HUMAN;
    if (b) return ZWDEV_SIDES_BLACK_HUMAN;
    return ZWDEV_SIDES_NO_HUMAN;
}

void DeviceSet::sides(int white, int black) {
    const int code = sidesCode(white, black);
    for (auto& d : devices_) d->call(ZWDEV_SIDES, code);
}

void DeviceSet::newGame() {
    for (auto& d : devices_)
        if (d->caps & ZWDEV_CAP_GAME) d->call(ZWDEV_NEW_GAME);
    header();
}

// Builds tag lines from the game and sends them only if some device asks for headers. The Result
// tag holds the result code as a number, and the whole text is cut to 1023 bytes.
void DeviceSet::header() {
    bool wanted = false;
    for (auto& d : devices_) wanted = wanted || (d->caps & ZWDEV_CAP_HEADER);
    if (!wanted) return;
    IPartitur4* g = controller_.game();
    std::string event, site, date, round, white, black;
    std::int16_t res = 0;
    g->get_Event(&event);
    g->get_Site(&site);
    g->get_Date(&date);
    g->get_Round(&round);
    g->get_White(&white);
    g->get_Black(&black);
    g->get_Result(&res);
    std::string text = "[Event \"" + event + "\"]\n[Site \"" + site + "\"]\n[Date \"" + date +
                       "\"]\n[Round \"" + round + "\"]\n[White \"" + white + "\"]\n[Black \"" +
                       black + "\"]\n[Result \"" + std::to_string(res) + "\"]\n\n";
    if (text.size() > 1023) text.resize(1023);
    for (auto& d : devices_)
        if (d->caps & ZWDEV_CAP_HEADER) d->call(ZWDEV_HEADER, text.c_str());
}

// Order matters: game end first, then the header with its new result, then the full PGN, read once
// for every device that wants it.
void DeviceSet::result(int result) {
    for (auto& d : devices_)
        if (d->caps & ZWDEV_CAP_GAME) d->call(ZWDEV_GAME_END, result, "");
    header();  // its Result tag changed
    std::string pgn;
    bool havePgn = false;
    for (auto& d : devices_) {
        if (!(d->caps & ZWDEV_CAP_PGN)) continue;
        if (!havePgn) {
            controller_.game()->get_PGN(&pgn);
            havePgn = true;
        }
        d->call(ZWDEV_PGN, pgn.c_str());
    }
}

}  // namespace zw::devices

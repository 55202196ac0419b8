#pragma once
// The console settings and their ".fic" file: little-endian, strings with the
// class library's length prefix. Reading is bounded (file and string sizes) and
// accepts every older version; writing goes through a temporary file and a
// rename, and never stores the password (see password_store.h).
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "zw/status.h"

namespace zw::ics {

enum ConsoleType : int { SERVER_CLIENT = 0, DIRECT_CLIENT = 1, DIRECT_SERVER = 2 };
enum LagControl : int { LAG_NONE = 0, LAG_TIMESEAL = 1, LAG_TIMESTAMP = 2, LAG_SPECIAL = 3 };

struct ChannelStyle {
    std::int32_t effects = 0;  // 1 bold, 2 italic
    std::int32_t value = 0;
    std::uint32_t colour = 0;  // 0x00BBGGRR
    std::string face = "courier new";
    std::int32_t height = 160;  // twips
};

inline constexpr int kChannels = 9;
std::array<ChannelStyle, kChannels> defaultChannels();

struct ConsoleProfile {
    std::string host = "freechess.org";
    std::int32_t port = 5000;
    std::string login;
    std::string password;  // held in memory only; the file keeps it empty
    std::string whoOptions;
    std::int16_t type = SERVER_CLIENT;
    bool autoChallengeAccept = false, autoSave = false, computerPlays = false, dontAsk = false;
    std::uint8_t lagControl = LAG_NONE;
    std::string helperPath, helperParams, helperDir, helperProxyHost;
    std::int16_t helperProxyPort = 0;
    std::string autoSeek;
    // The sound flags: 0x01 game start, 0x02 game end, 0x04 shout, 0x08 c-shout,
    // 0x10 tells, 0x20 kibitz, 0x40 challenge.
    std::int32_t field20 = 83;
    std::string logonScript;
    std::array<std::uint8_t, 24> handicap{};
    std::int32_t analysisOutput = 0, analysisInterval = 4000, analysisDepth = 1, analysisExtra = 0;
    std::array<ChannelStyle, kChannels> channels = defaultChannels();
    std::int32_t autoAcceptDraw = 0;
    std::string analysisTarget = "254";
    std::int32_t minMoveDelay = 0, maxRematch = 0, engineActive = 0, createLog = 0,
                 includeFinal = 0;
};

inline constexpr std::uint16_t kFicMagic = 17987;
inline constexpr std::uint16_t kFicVersion = 16;
inline constexpr std::size_t kMaxFicFile = 1 << 20;
inline constexpr std::size_t kMaxFicString = 4096;

// Reads a profile from bytes. E_INVALIDARG for another magic, a string or file
// beyond the bounds, or data cut short; `out` is changed only on success.
// `hadPassword` reports a password found in the file (older files kept it).
Status readProfile(std::string_view bytes, ConsoleProfile& out, bool* hadPassword = nullptr);
std::string writeProfile(const ConsoleProfile& profile);

Status loadProfile(const std::filesystem::path& file, ConsoleProfile& out,
                   bool* hadPassword = nullptr);
Status saveProfile(const std::filesystem::path& file, const ConsoleProfile& profile);

}  // namespace zw::ics

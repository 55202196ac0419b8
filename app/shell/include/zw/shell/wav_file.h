#pragma once
// The PCM WAV files the sound thread plays: a bounded reader of RIFF chunks.
#include <cstdint>
#include <string>
#include <string_view>

#include "zw/status.h"

namespace zw::shell {

struct WavData {
    unsigned channels = 0;
    unsigned sampleRate = 0;
    unsigned bitsPerSample = 0;  // 8 or 16
    std::string samples;         // interleaved frames as stored
};

// E_INVALIDARG for anything but uncompressed 8- or 16-bit PCM with 1 or 2 channels.
Status parseWav(std::string_view bytes, WavData& out);
Status loadWav(const std::string& path, WavData& out);

}  // namespace zw::shell

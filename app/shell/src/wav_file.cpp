/*
 * Parses a RIFF WAVE file into format fields and raw sample bytes. parseWav walks the chunks after
 * the 12-byte header and needs a PCM fmt chunk before data. It accepts only 8- or 16-bit mono or
 * stereo at 1000 to 192000 Hz. loadWav reads a whole file and hands it to parseWav.
 */
#include "zw/shell/wav_file.h"

#include <fstream>
#include <sstream>

#include "zw/shell/binary_io.h"

namespace zw::shell {

Status parseWav(std::string_view bytes, WavData& out) {
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE")
        return E_INVALIDARG;
    WavData wav;
    bool haveFormat = false;
    std::size_t pos = 12;
    while (bytes.size() - pos >= 8) {
        std::string_view id = bytes.substr(pos, 4);
        const auto size = static_cast<std::uint32_t>(readLe32(bytes.data() + pos + 4));
        pos += 8;
        // A chunk claiming more bytes than remain is cut to what is present.
        const std::size_t available = std::min<std::size_t>(size, bytes.size() - pos);
        if (id == "fmt ") {
            if (available < 16) return E_INVALIDARG;
            const char* f = bytes.data() + pos;
            // Format code 1 is PCM; any other code is rejected.
            if (readLe16(f) != 1) return E_INVALIDARG;
            wav.channels = readLe16(f + 2);
            wav.sampleRate = static_cast<unsigned>(readLe32(f + 4));
            wav.bitsPerSample = readLe16(f + 14);
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) return E_INVALIDARG;
            // Generators that stream write a placeholder size: take what is there.
            wav.samples.assign(bytes.substr(pos, available));
            break;
        }
        // A chunk running past the end stops the walk. Odd sizes get a pad byte, so a 7-byte chunk
        // advances 8.
        if (size > bytes.size() - pos) break;
        pos += size + (size & 1u);
    }
    if (!haveFormat || (wav.channels != 1 && wav.channels != 2) ||
        (wav.bitsPerSample != 8 && wav.bitsPerSample != 16) || wav.sampleRate < 1000 ||
        wav.sampleRate > 192000)
        return E_INVALIDARG;
    out = std::move(wav);
    return S_OK;
}

Status loadWav(const std::string& path, WavData& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return static_cast<Status>(0x80070002u);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return parseWav(buffer.str(), out);
}

}  // namespace zw::shell

/*
 * Tests the sound layer: file names for event numbers and spoken moves, the SoundQueue that plays
 * queued files in order once started, the SoundService that picks what to queue from the Sound and
 * Speech settings, and the bounded WAV reader. The playback tests send the ALSA default device to
 * a raw capture file, and each WAV holds one constant sample value, so the order of values in the
 * capture shows the order of playback.
 */
#include "zw/shell/sounds.h"

#include <gtest/gtest.h>

#include "shell_fixture.h"
#include "zw/settings/config.h"
#include "zw/shell/binary_io.h"
#include "zw/shell/sound_queue.h"
#include "zw/shell/sound_service.h"

namespace zw::shell {
namespace {

using testing::ShellTest;

TEST(Sounds, EventNumbersAndSpokenMoves) {
    // Event numbers 0 to 14 have files; anything outside that range gives an empty name.
    EXPECT_EQ(eventSoundFile(0), "Attntion.wav");
    EXPECT_EQ(eventSoundFile(14), "CHALLENGE.WAV");
    EXPECT_EQ(eventSoundFile(15), "");
    EXPECT_EQ(eventSoundFile(-1), "");

    using V = std::vector<std::string>;
    struct Case {
        SpokenMove move;
        V files;
    };
    // A move is spoken as piece, from-square, To or Takes, to-square, promotion piece, then check
    // or mate, and a pawn has no piece word. Castling is one file, chosen by the castling kind
    // rather than the text.
    const Case cases[] = {
        {{SpokenMove::None, "Nxe5+"},
         V{"Knight.wav", "Takes.wav", "e.wav", "5.wav", "Checknl.wav"}},
        {{SpokenMove::None, "e8=Q"}, V{"e.wav", "8.wav", "Queen.wav"}},
        {{SpokenMove::None, "e7-e8N#"},
         V{"e.wav", "7.wav", "To.wav", "e.wav", "8.wav", "Knight.wav", "Matenl.wav"}},
        {{SpokenMove::None, "Rg1-g8"}, V{"Rook.wav", "g.wav", "1.wav", "To.wav", "g.wav", "8.wav"}},
        {{SpokenMove::KingSide, "O-O"}, V{"cks.wav"}},
        {{SpokenMove::QueenSide, "O-O-O+"}, V{"cqs.wav"}},
        // Other piece letters (German: S L T D K) name the same pieces.
        {{SpokenMove::None, "Sf3", "SLTDK"}, V{"Knight.wav", "f.wav", "3.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move.text);
        EXPECT_EQ(speechFiles(c.move), c.files);
    }
}

// A mono 16-bit file of `frames` samples all of `value`, so the capture shows
// which file played where.
std::string wavOf(std::int16_t value, int frames = 400) {
    // The header is the 44-byte PCM form: format 1, one channel, 8000 Hz, 16000 bytes per second,
    // 2-byte frames and 16 bits. The RIFF size is 36 plus the data.
    std::string data;
    for (int i = 0; i < frames; ++i) appendLe16(data, static_cast<std::uint16_t>(value));
    std::string out = "RIFF";
    appendLe32(out, static_cast<std::int32_t>(36 + data.size()));
    out += "WAVEfmt ";
    appendLe32(out, 16);
    appendLe16(out, 1);
    appendLe16(out, 1);
    appendLe32(out, 8000);
    appendLe32(out, 16000);
    appendLe16(out, 2);
    appendLe16(out, 16);
    out += "data";
    appendLe32(out, static_cast<std::int32_t>(data.size()));
    return out + data;
}

// Sample values in the order they changed.
std::vector<int> runs(const std::string& raw) {
    std::vector<int> out;
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
        const int v = static_cast<std::int16_t>(readLe16(raw.data() + i));
        // Zero samples are skipped, so silence between files neither splits a run nor adds one.
        if (v != 0 && (out.empty() || out.back() != v)) out.push_back(v);
    }
    return out;
}

class SoundCapture : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        capture_ = root_ / "capture.raw";
        // ALSA reads ~/.asoundrc: the default device becomes a file.
        write(root_ / "home" / ".asoundrc", "pcm.!default { type file slave.pcm \"null\" file \"" +
                                                capture_.string() + "\" format \"raw\" }\n");
        general_.setDefaults();
    }
    std::filesystem::path capture_;
    CConfigGeneral general_;
};

TEST_F(SoundCapture, QueuedSoundsPlayInOrderThroughTheDevice) {
    const auto dir = root_ / "sounds";
    const std::vector<std::string> voice = {"Knight.wav",  "Takes.wav", "e.wav",    "5.wav",
                                            "Checknl.wav", "8.wav",     "Queen.wav"};
    for (std::size_t i = 0; i < voice.size(); ++i)
        write(dir / "Narra" / voice[i], wavOf(static_cast<std::int16_t>(100 + i)));
    write(dir / "WELCOMNL.WAV", wavOf(7));
    write(dir / "CHECK.WAV", wavOf(8));
    write(dir / "Attntion.wav", "not a wav file");
    {
        SoundQueue queue(makeAlsaOutput());
        queue.start();
        general_.setByte(CConfigGeneral::Sound, 1);
        general_.setByte(CConfigGeneral::Speech, 1);
        // The last argument switches speech on. The plain service below passes 0 and gets the
        // check sound instead of words.
        SoundService sounds(queue, general_, dir, "Narra", 1);
        sounds.playEvent(4);
        sounds.playEvent(15);  // no such sound
        sounds.playEvent(0);   // unreadable: skipped, the queue goes on
        sounds.playMove({SpokenMove::None, "Nxe5+"}, MoveSoundKind::Check);
        sounds.playMove({SpokenMove::None, "e8=Q"}, MoveSoundKind::Plain);
        ASSERT_TRUE(queue.waitIdle(30000));
        // Without speech the check sound; with "Sound" off nothing at all.
        SoundService plain(queue, general_, dir, "Narra", 0);
        plain.playMove({SpokenMove::None, "Nxe5+"}, MoveSoundKind::Check);
        ASSERT_TRUE(queue.waitIdle(30000));
        general_.setByte(CConfigGeneral::Sound, 0);
        sounds.playEvent(4);
        sounds.playMove({SpokenMove::None, "e4"}, MoveSoundKind::Plain);
        ASSERT_TRUE(queue.waitIdle(30000));
    }
    ASSERT_TRUE(std::filesystem::exists(capture_)) << "ALSA did not write the capture file";
    // Worked reading: event 4 plays 7. Events 15 and 0 add nothing. Nxe5+ with speech plays 100 to
    // 104, and e8=Q plays 102, 105 and 106. The speechless check plays 8. Once Sound is off, the
    // last event and move add nothing.
    EXPECT_EQ(runs(read(capture_)),
              (std::vector<int>{7, 100, 101, 102, 103, 104, 102, 105, 106, 8}));
}

TEST_F(SoundCapture, StopCutsTheQueueAndJoins) {
    // Thirty seconds at 8000 frames per second gives 240000 frames.
    write(root_ / "long.wav", wavOf(5, 8000 * 30));  // thirty seconds
    SoundQueue queue(makeAlsaOutput("default"));
    queue.start();
    for (int i = 0; i < 20; ++i) queue.enqueue((root_ / "long.wav").string());
    const auto start = std::chrono::steady_clock::now();
    // Twenty thirty-second files would take ten minutes, so stop must cut the current file and
    // return within 20 seconds.
    queue.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    queue.enqueue((root_ / "long.wav").string());  // after stop: dropped, no hang
}

TEST_F(ShellTest, NoDeviceMeansSilenceNotAHang) {
    write(root_ / "a.wav", wavOf(1));
    // A device that does not exist makes every file fail to play, yet the queue must still reach
    // idle.
    SoundQueue queue(makeAlsaOutput("hw:99,0"));
    queue.start();
    queue.enqueue((root_ / "a.wav").string());
    queue.enqueue((root_ / "a.wav").string());
    EXPECT_TRUE(queue.waitIdle(30000));
}

TEST(Wav, BoundedReader) {
    WavData wav;
    EXPECT_EQ(parseWav(wavOf(3, 10), wav), S_OK);
    // Ten 16-bit frames give 20 sample bytes.
    EXPECT_EQ(wav.samples.size(), 20u);
    std::string truncated = wavOf(3, 10).substr(0, 50);
    EXPECT_EQ(parseWav(truncated, wav), S_OK);  // a short data chunk plays what is there
    // Cut at 50 bytes, only 6 of the 20 data bytes remain after the 44-byte header.
    EXPECT_EQ(wav.samples.size(), 6u);
    std::string adpcm = wavOf(3, 10);
    // Byte 20 is the format code; 2 is not PCM, so the file is refused.
    adpcm[20] = 2;
    EXPECT_EQ(parseWav(adpcm, wav), E_INVALIDARG);
    EXPECT_EQ(parseWav("RIFF\0\0\0\0WAVE", wav), E_INVALIDARG);
    // A bare RIFF start with no fmt chunk, or a file cut inside the fmt chunk at 30 bytes, is
    // refused.
    EXPECT_EQ(parseWav(wavOf(3, 10).substr(0, 30), wav), E_INVALIDARG);
}

}  // namespace
}  // namespace zw::shell

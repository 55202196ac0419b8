/*
 * Plays decoded WAV data through ALSA for the sound queue, one sound per call, blocking until it
 * has drained or been cut. The PCM device is opened on the first play and kept while the sample
 * format repeats. A failure to open, configure or write closes it, and only the first such failure
 * is logged for the lifetime of the output.
 */
#include <alsa/asoundlib.h>

#include <iostream>

#include "zw/shell/sound_queue.h"

namespace zw::shell {
namespace {

class AlsaOutput : public AudioOutput {
  public:
    explicit AlsaOutput(std::string device) : device_(std::move(device)) {}
    ~AlsaOutput() override { close(); }

    bool play(const WavData& wav, const std::atomic<bool>& cut) override {
        if (!open(wav)) return false;
        // Bytes per interleaved frame: 2 channels of 16 bits give 4. A trailing partial frame in
        // the samples is not played.
        const std::size_t frameBytes = wav.channels * wav.bitsPerSample / 8;
        const std::size_t frames = wav.samples.size() / frameBytes;
        // Small chunks so that a cut at exit takes effect at once.
        const std::size_t chunk = std::max<std::size_t>(wav.sampleRate / 50, 64);
        std::size_t done = 0;
        while (done < frames && !cut) {
            // At 44100 Hz a chunk is 882 frames, about 20 ms, and below 3200 Hz the 64-frame floor
            // applies. Writes may be partial, so done advances by the frames ALSA actually took.
            const std::size_t n = std::min(chunk, frames - done);
            snd_pcm_sframes_t written =
                snd_pcm_writei(pcm_, wav.samples.data() + done * frameBytes, n);
            // An underrun or suspend comes back negative and is recovered silently once. Only a
            // failed recovery abandons the sound and closes the device.
            if (written < 0) written = snd_pcm_recover(pcm_, static_cast<int>(written), 1);
            if (written < 0) {
                logOnce(std::string("write failed: ") + snd_strerror(static_cast<int>(written)));
                close();
                return false;
            }
            done += static_cast<std::size_t>(written);
        }
        // Drop discards what is buffered so a cut stops at once, while drain waits until the last
        // frame has sounded, which keeps play synchronous. Prepare leaves the device ready for the
        // next sound.
        if (cut)
            snd_pcm_drop(pcm_);
        else
            snd_pcm_drain(pcm_);
        snd_pcm_prepare(pcm_);
        return true;
    }

  private:
    // The device stays open while the format stays the same: reopening a capture
    // file would start it afresh, and opening costs time on real devices.
    bool open(const WavData& wav) {
        if (pcm_ && wav.channels == channels_ && wav.sampleRate == rate_ &&
            wav.bitsPerSample == bits_)
            return true;
        close();
        int rc = snd_pcm_open(&pcm_, device_.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
        if (rc < 0) {
            // The handle is cleared so close never touches a failed open.
            pcm_ = nullptr;
            logOnce("no audio device \"" + device_ + "\": " + snd_strerror(rc) +
                    "; sounds are off");
            return false;
        }
        // 8-bit WAV is unsigned and 16-bit is signed little-endian. ALSA may resample, with a
        // latency of 0.2 s.
        rc = snd_pcm_set_params(
            pcm_, wav.bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE,
            SND_PCM_ACCESS_RW_INTERLEAVED, wav.channels, wav.sampleRate, 1, 200000);
        if (rc < 0) {
            logOnce(std::string("audio format refused: ") + snd_strerror(rc));
            close();
            return false;
        }
        // The format is remembered only after setup succeeded, so a refused format is opened
        // afresh next time.
        channels_ = wav.channels;
        rate_ = wav.sampleRate;
        bits_ = wav.bitsPerSample;
        return true;
    }
    void close() {
        if (pcm_) snd_pcm_close(pcm_);
        pcm_ = nullptr;
    }
    void logOnce(const std::string& text) {
        if (logged_) return;
        logged_ = true;
        std::cerr << "tavlux96: sound: " << text << '\n';
    }

    std::string device_;
    snd_pcm_t* pcm_ = nullptr;
    unsigned channels_ = 0, rate_ = 0, bits_ = 0;
    bool logged_ = false;
};

}  // namespace

std::unique_ptr<AudioOutput> makeAlsaOutput(std::string device) {
    return std::make_unique<AlsaOutput>(std::move(device));
}

}  // namespace zw::shell

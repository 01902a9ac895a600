#include "OutputDevice.h"

#include "EventLoop.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <portaudio.h>
#include <sndfile.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace audio {
namespace {

constexpr int kMsPerSecond = 1000;
constexpr int kStereo = 2;
constexpr float kPcm16Scale = 32768.0f;
// The other rate every card offers besides kMinOutputRate.
constexpr int kHighOutputRate = 48000;

int PeriodFramesFor(int rate) {
    return std::max(1, rate * kPeriodMs / kMsPerSecond);
}

// Consumes sound in time with EventLoop::Main(): each turn renders the periods
// that the loop's clock says are due. It runs only while something plays and
// keeps no timer of the loop: it reschedules itself with CallLater, so a loop
// that is replaced (as tests do) is never touched again.
class NullDevice final : public OutputDevice {
public:
    NullDevice(int rate, RenderProc render) : chain_(std::make_shared<Chain>()) {
        rate_ = rate;
        periodFrames_ = PeriodFramesFor(rate);
        name_ = "null";
        chain_->render = std::move(render);
        chain_->rate = rate;
        chain_->periodFrames = periodFrames_;
        chain_->buffer.resize(static_cast<std::size_t>(periodFrames_) * kStereo);
    }
    ~NullDevice() override { chain_->closed = true; }

    // On the loop's own thread the device starts at once: a posted start
    // would wait for the rest of the caller's turn, and the first period
    // with it. Other threads (the speech engines') post the start.
    void Wake() override {
        if (std::this_thread::get_id() == chain_->loopThread.load()) {
            Start(chain_);
            return;
        }
        EventLoop::Main().Post([chain = chain_] { Start(chain); });
    }

private:
    struct Chain {
        RenderProc render;
        int rate = 0;
        int periodFrames = 0;
        std::vector<float> buffer;
        std::atomic<bool> closed = false;
        std::atomic<std::thread::id> loopThread; // where Start last ran
        bool running = false;
        EventLoop* loop = nullptr;
        std::uint64_t generation = 0;
        std::int64_t startMs = 0;
        std::int64_t renderedFrames = 0;
    };

    static void Start(const std::shared_ptr<Chain>& chain) {
        EventLoop& loop = EventLoop::Main();
        chain->loopThread = std::this_thread::get_id();
        if (chain->closed || (chain->running && chain->loop == &loop))
            return;
        chain->running = true;
        chain->loop = &loop;
        chain->generation++;
        chain->startMs = loop.NowMs();
        chain->renderedFrames = 0;
        Schedule(chain, chain->generation);
    }

    static void Schedule(const std::shared_ptr<Chain>& chain, std::uint64_t generation) {
        chain->loop->CallLater(kPeriodMs, [chain, generation] { Tick(chain, generation); });
    }

    static void Tick(const std::shared_ptr<Chain>& chain, std::uint64_t generation) {
        if (chain->closed || generation != chain->generation || &EventLoop::Main() != chain->loop) {
            if (generation == chain->generation)
                chain->running = false;
            return;
        }
        const std::int64_t elapsed = chain->loop->NowMs() - chain->startMs;
        const std::int64_t due = elapsed * chain->rate / kMsPerSecond;
        while (due - chain->renderedFrames >= chain->periodFrames) {
            chain->renderedFrames += chain->periodFrames;
            if (!chain->render(chain->buffer.data(), chain->periodFrames)) {
                chain->running = false;
                return;
            }
        }
        Schedule(chain, generation);
    }

    std::shared_ptr<Chain> chain_;
};

// Runs f with the process's stderr sent to /dev/null: the sound libraries
// report every missing card at length, and "no card" is an ordinary case here.
template <typename F> auto Quietly(F f) {
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) {
        dup2(devNull, STDERR_FILENO);
        close(devNull);
    }
    auto result = f();
    if (saved >= 0) {
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    return result;
}

class CardDevice final : public OutputDevice {
public:
    static std::unique_ptr<OutputDevice> Open(const std::vector<int>& rates, RenderProc render) {
        if (Quietly([] { return Pa_Initialize(); }) != paNoError)
            return nullptr;
        std::unique_ptr<CardDevice> device(new CardDevice(std::move(render)));
        if (!device->OpenStream(rates))
            return nullptr; // the destructor terminates PortAudio
        return device;
    }
    ~CardDevice() override {
        if (stream_ != nullptr) {
            Pa_StopStream(stream_);
            Pa_CloseStream(stream_);
        }
        Pa_Terminate();
    }
    void Wake() override {} // the card runs all the time

private:
    explicit CardDevice(RenderProc render) : render_(std::move(render)) {}

    bool OpenStream(const std::vector<int>& rates) {
        const PaDeviceIndex index = Pa_GetDefaultOutputDevice();
        if (index == paNoDevice)
            return false;
        const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
        PaStreamParameters out{};
        out.device = index;
        out.channelCount = kStereo;
        out.sampleFormat = paFloat32;
        out.suggestedLatency = info->defaultLowOutputLatency;
        for (int rate : rates) {
            const int candidate =
                rate == kCardOwnRate ? static_cast<int>(info->defaultSampleRate) : rate;
            const int period = PeriodFramesFor(candidate);
            const PaError error = Quietly([&] {
                return Pa_OpenStream(&stream_, nullptr, &out, candidate, period, paClipOff,
                                     &CardDevice::Callback, this);
            });
            if (error == paNoError && Pa_StartStream(stream_) == paNoError) {
                rate_ = candidate;
                periodFrames_ = period;
                name_ = info->name != nullptr ? info->name : "card";
                return true;
            }
            if (error == paNoError)
                Pa_CloseStream(stream_);
            stream_ = nullptr;
        }
        return false;
    }

    static int Callback(const void*, void* output, unsigned long frames,
                        const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* user) {
        auto* self = static_cast<CardDevice*>(user);
        self->render_(static_cast<float*>(output), static_cast<int>(frames));
        return paContinue;
    }

    RenderProc render_;
    PaStream* stream_ = nullptr;
};

// Writes every period in which something played to a 16-bit stereo WAV file.
class WavCapture {
public:
    WavCapture(const std::string& path, int rate) {
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = kStereo;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        file_ = sf_open(path.c_str(), SFM_WRITE, &info);
        if (file_ == nullptr)
            std::fprintf(stderr, "sevra: cannot write %s: %s\n", path.c_str(),
                         sf_strerror(nullptr));
        else
            sf_command(file_, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    }
    ~WavCapture() {
        if (file_ != nullptr)
            sf_close(file_);
    }
    void Write(const float* stereo, int frames) {
        if (file_ == nullptr)
            return;
        samples_.resize(static_cast<std::size_t>(frames) * kStereo);
        for (std::size_t i = 0; i < samples_.size(); ++i) {
            const float scaled = std::clamp(stereo[i] * kPcm16Scale, -kPcm16Scale, kPcm16Scale - 1);
            samples_[i] = static_cast<short>(std::lrint(scaled));
        }
        sf_writef_short(file_, samples_.data(), frames);
    }

private:
    SNDFILE* file_ = nullptr;
    std::vector<short> samples_;
};

struct CaptureSlot {
    std::mutex mutex;
    std::unique_ptr<WavCapture> capture;
};

// A device whose render also feeds a capture; the capture closes with it.
class CapturingDevice final : public OutputDevice {
public:
    CapturingDevice(std::unique_ptr<OutputDevice> inner, std::shared_ptr<CaptureSlot> capture)
        : inner_(std::move(inner)), capture_(std::move(capture)) {
        rate_ = inner_->Rate();
        periodFrames_ = inner_->PeriodFrames();
        name_ = inner_->Name() + "+wav";
    }
    // The file is finished here, even while the null device's last turn is
    // still queued on the loop.
    ~CapturingDevice() override {
        inner_.reset();
        std::lock_guard lock(capture_->mutex);
        capture_->capture.reset();
    }
    void Wake() override { inner_->Wake(); }

private:
    std::unique_ptr<OutputDevice> inner_;
    std::shared_ptr<CaptureSlot> capture_;
};

CardOpener& Opener() {
    static CardOpener opener;
    return opener;
}

std::unique_ptr<OutputDevice> OpenCard(int rate, RenderProc render) {
    const std::vector<int> rates = CardRates(rate);
    if (Opener())
        return Opener()(rates, std::move(render));
    return CardDevice::Open(rates, std::move(render));
}

std::unique_ptr<OutputDevice> OpenPlainDevice(const std::string& kind, int rate,
                                              RenderProc render) {
    if (kind != "null") {
        if (auto card = OpenCard(rate, render))
            return card;
        std::fprintf(stderr, "sevra: no sound card opens; sound is consumed silently\n");
    }
    return std::make_unique<NullDevice>(std::max(rate, kMinOutputRate), std::move(render));
}

} // namespace

std::vector<int> CardRates(int askedRate) {
    std::vector<int> rates;
    if (askedRate >= kMinOutputRate)
        rates.push_back(askedRate);
    for (int rate : {kMinOutputRate, kHighOutputRate, kCardOwnRate})
        if (std::find(rates.begin(), rates.end(), rate) == rates.end())
            rates.push_back(rate);
    return rates;
}

std::unique_ptr<OutputDevice> OpenRenderDevice(int rate, RenderProc render) {
    return std::make_unique<NullDevice>(rate, std::move(render));
}

void SetCardOpener(CardOpener opener) {
    Opener() = std::move(opener);
}

std::unique_ptr<OutputDevice> OpenOutputDevice(int rate, RenderProc render) {
    const char* setting = std::getenv("SEVRA_AUDIO");
    const std::string choice = setting != nullptr ? setting : "auto";
    const std::string wavPrefix = "wav:";
    if (choice.rfind(wavPrefix, 0) != 0)
        return OpenPlainDevice(choice, rate, std::move(render));

    // The capture is created once the device's rate is known; a card may
    // already be rendering by then, so the slot is guarded.
    auto slot = std::make_shared<CaptureSlot>();
    auto capturing = [render = std::move(render), slot](float* stereo, int frames) {
        const bool active = render(stereo, frames);
        std::lock_guard lock(slot->mutex);
        if (active && slot->capture)
            slot->capture->Write(stereo, frames);
        return active;
    };
    auto inner = OpenPlainDevice("auto", rate, capturing);
    {
        std::lock_guard lock(slot->mutex);
        slot->capture =
            std::make_unique<WavCapture>(choice.substr(wavPrefix.size()), inner->Rate());
    }
    return std::make_unique<CapturingDevice>(std::move(inner), slot);
}

} // namespace audio

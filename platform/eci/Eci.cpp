#include "Eci.h"

#include "AudioLayer.h"
#include "EciAnnotations.h"
#include "EciRecorder.h"
#include "EventLoop.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <espeak-ng/speak_lib.h>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <sndfile.h>
#include <string>
#include <thread>
#include <variant>
#include <vector>

// Instances are shared between the caller's thread, the engine thread and
// tasks posted to the user-interface loop; a handle is the address of this
// record, kept alive by the registry below until eciDelete.
struct EciInstance {
    std::shared_ptr<struct EciState> state;
};

namespace {

constexpr int kChunkMs = 5;        // eSpeak hands over its sound in pieces this long
constexpr int kPollMs = 10;        // how often a sounding instance checks its index marks
constexpr int kDueAtOnce = -1;     // an index mark's position when nothing is sounding before it
constexpr int kBytesPerSample = 2; // 16-bit mono
constexpr int kDefaultInputType = 0;
// Output file rates for eciSampleRate's values 0, 1 and 2 (ECI's default is 1);
// 8000 Hz, not a whole divisor of eSpeak's rate, is given 11025 Hz.
constexpr int kRateChoices[] = {11025, 11025, 22050};
constexpr int kDefaultSampleRate = 1;
// The phoneme reported at the end of each synthesis (eciPhonemeIndexReply).
constexpr unsigned char kEndOfTextPhoneme = 0xA4;

// One item of the input buffer: text, or an index mark.
using InputItem = std::variant<std::string, int>;
// Marks the end of a synthesis, reported as the end-of-text phoneme.
struct EndOfText {};
// One item of a job: a piece of speech, an index mark or the end of the text.
using JobItem = std::variant<eci::SpeechPiece, int, EndOfText>;

// A WAV file that later synthesis is written to at the rate asked for (the
// engine's rate divided by a whole number: each group of samples becomes their
// mean); closed when released.
class OutputFile {
public:
    OutputFile(const std::string& path, int engineRate, int fileRate)
        : step_(std::max(1, engineRate / std::max(1, fileRate))) {
        SF_INFO info{};
        info.samplerate = engineRate / step_;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        file_ = sf_open(path.c_str(), SFM_WRITE, &info);
    }
    ~OutputFile() {
        if (file_ != nullptr)
            sf_close(file_);
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    bool IsOpen() const { return file_ != nullptr; }
    void Write(const short* samples, int count) {
        if (step_ == 1) {
            sf_write_short(file_, samples, count);
            return;
        }
        std::vector<short> reduced;
        reduced.reserve(static_cast<std::size_t>(count / step_ + 1));
        for (int i = 0; i < count; ++i) {
            sum_ += samples[i];
            if (++summed_ == step_) {
                reduced.push_back(static_cast<short>(sum_ / step_));
                sum_ = 0;
                summed_ = 0;
            }
        }
        sf_write_short(file_, reduced.data(), static_cast<sf_count_t>(reduced.size()));
    }
    void Complete() { sf_command(file_, SFC_UPDATE_HEADER_NOW, nullptr, 0); }

private:
    SNDFILE* file_ = nullptr;
    int step_ = 1;   // engine samples per file sample
    int sum_ = 0;    // of the engine samples of the file sample being made
    int summed_ = 0; // how many of them
};

struct Mark {
    std::int64_t bytePos = kDueAtOnce;
    ECIMessage message = eciIndexReply;
    int value = 0; // of an index reply
};

struct Job {
    std::vector<JobItem> items;
    std::uint64_t generation = 0;
    std::shared_ptr<OutputFile> file;
};

} // namespace

// The state of one instance. The mutex guards everything below it; the
// callback and its data are read on the loop's thread only.
struct EciState {
    EventLoop* loop = nullptr;
    ECIHand handle = nullptr;
    ECICallback callback = nullptr;
    void* callbackData = nullptr;
    std::vector<int> params = std::vector<int>(eciNumParams, 0);
    std::vector<InputItem> input;
    eci::VoiceSettings voice; // as annotations of the text handed over so far left it
    std::shared_ptr<OutputFile> file;
    EventLoop::TimerId poll = EventLoop::kNoTimer;

    std::mutex mutex;
    std::condition_variable synthesised;
    std::uint64_t generation = 0; // bumped by eciStop: older work is dropped
    int jobsInFlight = 0;
    audio::AudioHandle stream = 0;
    std::int64_t pushedBytes = 0;
    std::deque<Mark> marks;
    bool deleted = false;
};

namespace {

// --- Recording of calls ---

std::mutex& RecorderMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::function<void(const std::string&)>& Recorder() {
    static auto* recorder = new std::function<void(const std::string&)>;
    return *recorder;
}
void Record(const std::string& call) {
    std::lock_guard lock(RecorderMutex());
    if (Recorder())
        Recorder()(call);
}

// --- Delivery of index marks on the loop ---

void SchedulePoll(const std::shared_ptr<EciState>& state);

// Everything handed over has been synthesised and the stream has played all it
// could (the last few samples stay in the rate converter until more come).
// Called with the state's mutex held.
bool Drained(const EciState& state) {
    return state.jobsInFlight == 0 &&
           audio::ChannelIsActive(state.stream) != audio::ChannelState::Playing;
}

// Delivers the marks that the audio has reached, one at a time, so that a
// callback that stops the instance drops the rest.
void DeliverDueMarks(const std::shared_ptr<EciState>& state) {
    for (;;) {
        Mark mark;
        {
            std::lock_guard lock(state->mutex);
            if (state->deleted || state->marks.empty())
                return;
            const Mark& head = state->marks.front();
            if (head.bytePos != kDueAtOnce) {
                const std::int64_t heard = audio::ChannelGetPosition(state->stream);
                if (heard < head.bytePos && !(Drained(*state)))
                    return;
            }
            mark = head;
            state->marks.pop_front();
        }
        if (state->callback == nullptr)
            continue;
        const long parameter = mark.message == eciPhonemeIndexReply
                                   ? reinterpret_cast<long>(&kEndOfTextPhoneme)
                                   : mark.value;
        state->callback(state->handle, mark.message, parameter, state->callbackData);
    }
}

// Frees the instance's stream once everything handed over has sounded.
void ReleaseFinishedStream(EciState& state) {
    std::lock_guard lock(state.mutex);
    if (state.stream == 0 || !state.marks.empty() || !Drained(state))
        return;
    audio::StreamFree(state.stream);
    state.stream = 0;
    state.pushedBytes = 0;
}

bool StillSounding(EciState& state) {
    std::lock_guard lock(state.mutex);
    return !state.deleted && (state.stream != 0 || !state.marks.empty());
}

void Poll(const std::shared_ptr<EciState>& state) {
    state->poll = EventLoop::kNoTimer;
    DeliverDueMarks(state);
    ReleaseFinishedStream(*state);
    if (StillSounding(*state))
        SchedulePoll(state);
}

void SchedulePoll(const std::shared_ptr<EciState>& state) {
    if (state->poll != EventLoop::kNoTimer)
        return;
    std::weak_ptr<EciState> weak = state;
    state->poll = state->loop->CallLater(kPollMs, [weak] {
        if (auto alive = weak.lock())
            Poll(alive);
    });
}

// From the engine thread: the loop should look at the marks now.
void PostPoll(const std::shared_ptr<EciState>& state) {
    std::weak_ptr<EciState> weak = state;
    state->loop->Post([weak] {
        auto alive = weak.lock();
        if (!alive)
            return;
        DeliverDueMarks(alive);
        if (StillSounding(*alive))
            SchedulePoll(alive);
    });
}

// Makes the instance's push stream and plays it, when it has none; it waits
// for its first samples without ending. Called with the state's mutex held.
void StartStream(EciState& state, int rate) {
    if (state.stream != 0)
        return;
    audio::Init(audio::kDefaultDevice, rate); // shared device: "already open" is fine
    state.stream = audio::StreamCreatePush(rate, 1, 0);
    state.pushedBytes = 0;
    if (state.stream != 0)
        audio::ChannelPlay(state.stream, false);
}

// --- The engine thread ---

class Engine {
public:
    static Engine* Get() {
        static Engine* engine = Start();
        return engine->rate_ > 0 ? engine : nullptr;
    }

    void Submit(std::shared_ptr<EciState> state, Job job) {
        {
            std::lock_guard lock(state->mutex);
            ++state->jobsInFlight;
        }
        std::lock_guard lock(mutex_);
        queue_.push_back({std::move(state), std::move(job)});
        wake_.notify_one();
    }

    int Rate() const { return rate_; }

private:
    struct Work {
        std::shared_ptr<EciState> state;
        Job job;
    };

    static Engine* Start() {
        auto* engine = new Engine; // lives as long as the process
        std::promise<int> started;
        auto rate = started.get_future();
        std::thread([engine, &started] { engine->Main(started); }).detach();
        engine->rate_ = rate.get();
        return engine;
    }

    void Main(std::promise<int>& started) {
        const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, kChunkMs, nullptr,
                                           espeakINITIALIZE_DONT_EXIT);
        if (rate > 0)
            espeak_SetSynthCallback(&Engine::SynthCallback);
        started.set_value(rate);
        if (rate <= 0)
            return;
        for (;;) {
            Work work;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return !queue_.empty(); });
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            Run(work);
            std::lock_guard lock(work.state->mutex);
            --work.state->jobsInFlight;
            work.state->synthesised.notify_all();
        }
    }

    bool Current(const Work& work) {
        std::lock_guard lock(work.state->mutex);
        return !work.state->deleted && work.state->generation == work.job.generation;
    }

    void Run(Work& work) {
        current_ = &work;
        for (const JobItem& item : work.job.items) {
            if (!Current(work))
                break;
            if (const auto* piece = std::get_if<eci::SpeechPiece>(&item))
                Speak(*piece);
            else if (const auto* index = std::get_if<int>(&item))
                AddMark(work, {kDueAtOnce, eciIndexReply, *index});
            else
                AddMark(work, {kDueAtOnce, eciPhonemeIndexReply, 0});
        }
        current_ = nullptr;
        if (work.job.file)
            work.job.file->Complete();
        // The file is closed as soon as its instance lets it go.
        work.job.file.reset();
    }

    void Speak(const eci::SpeechPiece& piece) {
        // Loading a voice takes milliseconds: only when it changes.
        if (const std::string voice = eci::PieceVoiceName(piece); voice != loadedVoice_) {
            espeak_SetVoiceByName(voice.c_str());
            loadedVoice_ = voice;
        }
        espeak_SetParameter(espeakRATE, piece.Voice.WordsPerMinute, 0);
        espeak_SetParameter(espeakPITCH, piece.Voice.Pitch, 0);
        std::string text = piece.Text;
        unsigned flags = espeakCHARS_UTF8 | (piece.EndPause ? espeakENDPAUSE : 0);
        if (piece.Spell) {
            text = "<say-as interpret-as=\"characters\">" + EscapeForMarkup(text) + "</say-as>";
            flags |= espeakSSML;
        }
        if (piece.Phonemes)
            flags |= espeakPHONEMES;
        espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, flags, nullptr, nullptr);
    }

    static std::string EscapeForMarkup(const std::string& text) {
        std::string out;
        for (char c : text) {
            if (c == '<')
                out += "&lt;";
            else if (c == '>')
                out += "&gt;";
            else if (c == '&')
                out += "&amp;";
            else
                out += c;
        }
        return out;
    }

    void AddMark(Work& work, Mark mark) {
        EciState& state = *work.state;
        {
            std::lock_guard lock(state.mutex);
            if (state.deleted || state.generation != work.job.generation)
                return;
            const bool sounding = !work.job.file && state.stream != 0;
            if (sounding)
                mark.bytePos = state.pushedBytes;
            state.marks.push_back(mark);
        }
        PostPoll(work.state);
    }

    // Hands samples to the job's file or to the instance's push stream; false
    // when the job has been stopped.
    bool Deliver(const short* samples, int count) {
        Work& work = *current_;
        if (work.job.file) {
            if (!Current(work))
                return false;
            work.job.file->Write(samples, count);
            return true;
        }
        // The stream was made and played when the text was handed over.
        EciState& state = *work.state;
        std::lock_guard lock(state.mutex);
        if (state.deleted || state.generation != work.job.generation)
            return false;
        const std::size_t bytes = static_cast<std::size_t>(count) * kBytesPerSample;
        if (audio::PushData(state.stream, samples, bytes))
            state.pushedBytes += static_cast<std::int64_t>(bytes);
        return true;
    }

    static int SynthCallback(short* wav, int count, espeak_EVENT*) {
        Engine* engine = Get();
        if (engine == nullptr || engine->current_ == nullptr)
            return 1;
        if (wav == nullptr || count <= 0)
            return engine->Current(*engine->current_) ? 0 : 1;
        return engine->Deliver(wav, count) ? 0 : 1;
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Work> queue_;
    Work* current_ = nullptr; // the engine thread's job
    std::string loadedVoice_; // the voice eSpeak has loaded (empty: none yet)
    int rate_ = 0;
};

// --- Handles ---

std::mutex& RegistryMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::vector<std::unique_ptr<EciInstance>>& Registry() {
    static auto* registry = new std::vector<std::unique_ptr<EciInstance>>;
    return *registry;
}

std::shared_ptr<EciState> StateOf(ECIHand handle) {
    if (handle == nullptr)
        return nullptr;
    std::lock_guard lock(RegistryMutex());
    for (const auto& instance : Registry())
        if (instance.get() == handle)
            return instance->state;
    return nullptr;
}

std::string AnsiArgument(ECIInputText text) {
    return text == nullptr ? std::string() : std::string(static_cast<const char*>(text));
}

// Silences the stream and forgets what has not been spoken.
void Silence(EciState& state) {
    std::lock_guard lock(state.mutex);
    ++state.generation;
    state.marks.clear();
    if (state.stream != 0)
        audio::StreamFree(state.stream);
    state.stream = 0;
    state.pushedBytes = 0;
}

} // namespace

ECIHand eciNew() {
    if (Engine::Get() == nullptr)
        return NULL_ECI_HAND;
    auto instance = std::make_unique<EciInstance>();
    instance->state = std::make_shared<EciState>();
    instance->state->loop = &EventLoop::Main();
    instance->state->handle = instance.get();
    instance->state->params[eciInputType] = kDefaultInputType;
    instance->state->params[eciSampleRate] = kDefaultSampleRate;
    ECIHand handle = instance.get();
    std::lock_guard lock(RegistryMutex());
    Registry().push_back(std::move(instance));
    return handle;
}

ECIHand eciDelete(ECIHand hEngine) {
    auto state = StateOf(hEngine);
    if (!state)
        return hEngine;
    Silence(*state);
    {
        std::lock_guard lock(state->mutex);
        state->deleted = true;
    }
    state->loop->StopTimer(state->poll);
    state->file.reset();
    std::lock_guard lock(RegistryMutex());
    std::erase_if(Registry(),
                  [hEngine](const auto& instance) { return instance.get() == hEngine; });
    return NULL_ECI_HAND;
}

Boolean eciAddText(ECIHand hEngine, ECIInputText pText) {
    auto state = StateOf(hEngine);
    if (!state)
        return false;
    std::string text = AnsiArgument(pText);
    Record("eciAddText(" + text + ")");
    state->input.emplace_back(std::move(text));
    return true;
}

Boolean eciInsertIndex(ECIHand hEngine, int iIndex) {
    auto state = StateOf(hEngine);
    if (!state || iIndex < 0)
        return false;
    Record("eciInsertIndex(" + std::to_string(iIndex) + ")");
    state->input.emplace_back(iIndex);
    return true;
}

Boolean eciSynthesize(ECIHand hEngine) {
    auto state = StateOf(hEngine);
    if (!state)
        return false;
    Record("eciSynthesize()");
    Job job;
    const bool annotations = state->params[eciInputType] == 1;
    for (const InputItem& item : state->input) {
        if (const auto* text = std::get_if<std::string>(&item)) {
            for (eci::SpeechPiece& piece : eci::ParseText(*text, annotations, state->voice))
                job.items.emplace_back(std::move(piece));
        } else {
            job.items.emplace_back(std::get<int>(item));
        }
    }
    state->input.clear();
    if (state->params[eciWantPhonemeIndices] == 1)
        job.items.emplace_back(EndOfText{});
    job.file = state->file;
    // Speech for the device starts its stream here, on the caller's thread:
    // the device's first period then runs while the engine thread wakes and
    // makes the first samples, instead of after them.
    const bool sounds =
        !job.file && std::any_of(job.items.begin(), job.items.end(), [](const JobItem& item) {
            return std::holds_alternative<eci::SpeechPiece>(item);
        });
    {
        std::lock_guard lock(state->mutex);
        job.generation = state->generation;
        if (sounds)
            StartStream(*state, Engine::Get()->Rate());
    }
    Engine::Get()->Submit(state, std::move(job));
    if (sounds)
        SchedulePoll(state);
    return true;
}

Boolean eciStop(ECIHand hEngine) {
    auto state = StateOf(hEngine);
    if (!state)
        return false;
    Record("eciStop()");
    state->input.clear();
    Silence(*state);
    state->loop->StopTimer(state->poll);
    state->poll = EventLoop::kNoTimer;
    return true;
}

Boolean eciSpeaking(ECIHand hEngine) {
    auto state = StateOf(hEngine);
    if (!state)
        return false;
    std::lock_guard lock(state->mutex);
    return state->jobsInFlight > 0 || state->stream != 0 || !state->marks.empty();
}

Boolean eciSynchronize(ECIHand hEngine) {
    auto state = StateOf(hEngine);
    if (!state)
        return false;
    std::unique_lock lock(state->mutex);
    state->synthesised.wait(lock, [&] { return state->jobsInFlight == 0; });
    return true;
}

int eciSetParam(ECIHand hEngine, ECIParam Param, int iValue) {
    auto state = StateOf(hEngine);
    if (!state || Param < 0 || Param >= eciNumParams)
        return -1;
    Record("eciSetParam(" + std::to_string(Param) + "," + std::to_string(iValue) + ")");
    const int previous = state->params[Param];
    state->params[Param] = iValue;
    return previous;
}

int eciGetParam(ECIHand hEngine, ECIParam Param) {
    auto state = StateOf(hEngine);
    if (!state || Param < 0 || Param >= eciNumParams)
        return -1;
    return state->params[Param];
}

void eciRegisterCallback(ECIHand hEngine, ECICallback Callback, void* pData) {
    if (auto state = StateOf(hEngine)) {
        state->callback = Callback;
        state->callbackData = pData;
    }
}

Boolean eciSetOutputFilename(ECIHand hEngine, const void* pFilename) {
    auto state = StateOf(hEngine);
    if (!state)
        return false;
    const std::string name = AnsiArgument(pFilename);
    Record("eciSetOutputFilename(" + name + ")");
    state->file.reset();
    if (name.empty())
        return true;
    const int choice = state->params[eciSampleRate];
    const int fileRate = choice >= 0 && choice < static_cast<int>(std::size(kRateChoices))
                             ? kRateChoices[choice]
                             : kRateChoices[kDefaultSampleRate];
    auto file = std::make_shared<OutputFile>(name, Engine::Get()->Rate(), fileRate);
    if (!file->IsOpen())
        return false;
    state->file = std::move(file);
    return true;
}

int EciPlaybackRate() {
    const Engine* engine = Engine::Get();
    return engine != nullptr ? engine->Rate() : 0;
}

void EciSetCallRecorder(std::function<void(const std::string& call)> recorder) {
    std::lock_guard lock(RecorderMutex());
    Recorder() = std::move(recorder);
}

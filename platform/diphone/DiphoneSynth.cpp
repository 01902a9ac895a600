/*
 * Implements the MBR_ functions over one process-wide synthesiser. Play builds a Job under the
 * mutex, queues it and wakes a detached worker thread, which runs each job through
 * PsolaSynthesiser and either writes the chunks to a WAV file or pushes them into an audio-layer
 * push stream. Tags are queued either with a byte position in the stream or as due at once, and
 * polls posted to the job's event loop hand them to the callback. A generation counter, bumped by
 * Stop, lets each later step of older work notice that it has been dropped. inFlight_ counts the
 * current generation's queued and running jobs, and done_ wakes the waiters when it reaches zero.
 */
#include "DiphoneSynth.h"

#include "AudioLayer.h"
#include "DiphoneInventory.h"
#include "EventLoop.h"
#include "PhoText.h"
#include "Psola.h"
#include "WaveFileWriter.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace diphone {

namespace {

constexpr int kPollMs = 10;             // how often a sounding utterance checks its tags
constexpr int kBytesPerSample = 2;      // 16-bit mono
// A real byte position is never negative, so -1 cannot be mistaken for one.
constexpr std::int64_t kDueAtOnce = -1; // a tag of a file: reported as synthesis passes it
constexpr float kFullScale = 32767.0f;

struct Tag {
    std::int64_t BytePos = kDueAtOnce;
    std::string Text;
    MbrCallback Callback = nullptr;
};

struct Job {
    std::string Text;
    std::uint32_t Flags = 0;
    std::shared_ptr<audio::WaveFileWriter> File;
    MbrCallback Callback = nullptr;
    SynthSettings Settings;
    int OutputRate = 0;
    std::shared_ptr<const DiphoneInventory> Inventory;
    std::uint64_t Generation = 0;
    EventLoop* Loop = nullptr; // where the tags are reported
};

// Clamps to [-1, 1] before scaling, so overshoot saturates instead of wrapping: 0.5 gives
// lround(16383.5) = 16384, 1.5 gives 32767 and -1 gives -32767, so -32768 is never produced.
std::vector<short> ToShorts(const std::vector<float>& samples) {
    std::vector<short> out(samples.size());
    std::transform(samples.begin(), samples.end(), out.begin(), [](float s) {
        return static_cast<short>(std::lround(std::clamp(s, -1.0f, 1.0f) * kFullScale));
    });
    return out;
}

// A name with a '/' is used as given. Otherwise $SEVRA_DATA_DIR (when set and non-empty) is
// searched before the installed folder, and the first regular file found wins. The error_code form
// keeps filesystem errors from throwing. When nothing is found, the bare name is returned for the
// loader to try and to name in its error.
std::string ResolveDatabase(const std::string& name) {
    if (name.find('/') != std::string::npos)
        return name;
    std::vector<std::string> folders;
    if (const char* dir = std::getenv("SEVRA_DATA_DIR"); dir != nullptr && *dir != '\0')
        folders.emplace_back(dir);
    folders.emplace_back(SEVRA_INSTALL_DATA_DIR);
    for (const std::string& folder : folders) {
        const std::string path = folder + "/" + name;
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error))
            return path;
    }
    return name;
}

// The one synthesiser of the process. The mutex guards every field.
class Synth {
public:
    static Synth& Get() {
        static Synth* synth = new Synth; // lives as long as the process, like its thread
        return *synth;
    }

    // The file is read before the lock is taken, so a slow load blocks no other call. Jobs already
    // queued keep their own shared pointer to the previous inventory.
    int SetDatabase(const std::string& name) {
        auto inventory = std::make_shared<DiphoneInventory>();
        std::string error;
        const bool loaded = LoadInventoryFile(ResolveDatabase(name), *inventory, error);
        std::lock_guard lock(mutex_);
        inventory_ = loaded ? std::move(inventory) : nullptr;
        lastError_ = loaded ? std::string() : error;
        return loaded ? MBR_OK : MBR_ERROR;
    }

    int Play(const char* text, std::uint32_t flags, const char* outFile, MbrCallback callback) {
        std::unique_lock lock(mutex_);
        if (inventory_ == nullptr || text == nullptr) {
            lastError_ = inventory_ == nullptr ? "no diphone database is loaded" : "no text";
            return MBR_ERROR;
        }
        // The ratios and the rate are copied into the job here, so later Set calls only affect
        // later utterances. The output rate is the voice frequency when one is set, otherwise the
        // inventory's rate.
        Job job{text,
                flags,
                nullptr,
                callback,
                {duration_, pitch_, volume_},
                voiceFreq_ > 0 ? voiceFreq_ : inventory_->Rate,
                inventory_,
                generation_,
                &EventLoop::Main()};
        // A file needs both the flag and a non-empty name; MBR_OUT_WAVE without a name falls back
        // to the sound card when MBR_OUT_DEVICE is also given.
        const bool toFile = (flags & MBR_OUT_WAVE) != 0 && outFile != nullptr && *outFile != '\0';
        if (toFile) {
            // The writer is opened on the caller's thread, so a file that cannot be made is
            // reported by this call rather than lost on the worker.
            job.File = std::make_shared<audio::WaveFileWriter>(outFile, job.OutputRate, 1);
            if (!job.File->IsOpen()) {
                lastError_ = std::string("cannot write ") + outFile;
                return MBR_ERROR;
            }
        } else if ((flags & MBR_OUT_DEVICE) == 0) {
            lastError_ = "neither a file nor the sound card was asked for";
            return MBR_ERROR;
        }
        bool streamStarted = false;
        if (!toFile) {
            // Opened here, on the loop's thread, where the device keeps its
            // clock. With nothing else in hand the stream is started here
            // too, so that the device runs at once and takes the first
            // samples at its next period, not after a start posted from the
            // synthesis thread.
            audio::Init(audio::kDefaultDevice, job.OutputRate); // "already open" is fine
            // Only when nothing else is queued or running; otherwise Push makes or reuses the
            // stream. OpenStream also returns false when a stream at this rate already exists, and
            // that stream is then not restarted here.
            streamStarted = inFlight_ == 0 && OpenStream(job.OutputRate);
            if (streamStarted)
                audio::ChannelPlay(stream_, false);
        }
        EventLoop& loop = *job.Loop;
        // Counted before the job is queued, so a waiter can never see zero while the job sits in
        // the queue.
        ++inFlight_;
        queue_.push_back(std::move(job));
        wake_.notify_one();
        if (streamStarted)
            PostPoll(loop);
        // The wait ends when every job in flight is done, not just this one.
        if (toFile && (flags & MBR_WAIT) != 0)
            done_.wait(lock, [this] { return inFlight_ == 0; });
        return MBR_OK;
    }

    bool IsPlaying() {
        std::lock_guard lock(mutex_);
        return inFlight_ > 0 ||
               (stream_ != 0 && audio::ChannelIsActive(stream_) == audio::ChannelState::Playing);
    }

    // Freeing the stream silences it at once. Clearing pollLoop_ lets the next Play start a fresh
    // chain of polls. done_ is notified because inFlight_ is now zero, which releases WaitForEnd
    // and MBR_WAIT callers.
    void Stop() {
        std::lock_guard lock(mutex_);
        ++generation_;
        // The job being synthesised is dropped too: it ends at its next chunk
        // without counting itself off (its generation is gone).
        inFlight_ = 0;
        queue_.clear();
        tags_.clear();
        if (stream_ != 0)
            audio::StreamFree(stream_);
        stream_ = 0;
        pushedBytes_ = 0;
        pollLoop_ = nullptr;
        done_.notify_all();
    }

    // Waits for synthesis only: pushed audio may still be sounding when this returns.
    void WaitForEnd() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return inFlight_ == 0; });
    }

    // Ratios and rates, read and set under the lock.
    template <typename T> void Set(T Synth::*field, T value) {
        std::lock_guard lock(mutex_);
        this->*field = value;
    }
    template <typename T> T Get(T Synth::*field) {
        std::lock_guard lock(mutex_);
        return this->*field;
    }
    int DefaultFreq() {
        std::lock_guard lock(mutex_);
        return inventory_ ? inventory_->Rate : 0;
    }

    // Public so that the MBR_ functions can name them as member pointers; they are read and
    // written only through Set and Get, or under the lock inside Play.
    double pitch_ = 1, duration_ = 1, volume_ = 1;
    int voiceFreq_ = 0;
    std::string lastError_;

private:
    // The thread is detached and captures this, which stays valid because Get never destroys the
    // instance.
    Synth() {
        std::thread([this] { Main(); }).detach();
    }

    // The job runs without the lock, so Play, Stop and the polls are never blocked by synthesis.
    void Main() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return !queue_.empty(); });
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            Run(job);
            job.File.reset(); // the file is complete before anyone is told so
            std::lock_guard lock(mutex_);
            // Stop has already zeroed the count for older generations, so a dropped job must not
            // decrement it again.
            if (job.Generation == generation_)
                --inFlight_;
            done_.notify_all();
        }
    }

    bool Current(const Job& job) {
        std::lock_guard lock(mutex_);
        return job.Generation == generation_;
    }

    // For the sound card, all tags are queued before synthesis with their future byte positions.
    // For a file, they are queued as the produced sample count passes them. The generation is
    // checked before each chunk is used, so Stop ends the job within one chunk.
    void Run(Job& job) {
        PsolaSynthesiser synth(*job.Inventory, ParsePho(job.Text), job.Settings);
        const bool reportTags = (job.Flags & MBR_TAGS) != 0 && job.Callback != nullptr;
        if (reportTags && !job.File)
            QueueTagsAtTheirSound(job, synth.Tags());
        std::size_t fileTagsDone = 0;
        std::int64_t produced = 0;
        std::vector<float> chunk;
        while (synth.Next(chunk)) {
            if (!Current(job))
                return;
            produced += static_cast<std::int64_t>(chunk.size());
            if (job.File) {
                const std::vector<short> samples = ToShorts(chunk);
                job.File->Write(samples.data(), static_cast<long>(samples.size()));
                if (reportTags)
                    fileTagsDone = QueueTagsPassed(job, synth.Tags(), fileTagsDone, produced);
            } else if (!chunk.empty()) {
                Push(job, ToShorts(chunk));
            }
            chunk.clear();
        }
        // After the last chunk, the tags at or beyond the end of the sound are reported as well.
        if (reportTags && job.File)
            QueueTagsPassed(job, synth.Tags(), fileTagsDone, produced);
    }

    // The generation check and the push share one lock, so no chunk of a stopped job reaches the
    // stream. pushedBytes_ grows only on a successful push. A newly made stream gets its first
    // poll once the lock is released.
    void Push(const Job& job, const std::vector<short>& samples) {
        bool started = false;
        {
            std::lock_guard lock(mutex_);
            if (job.Generation != generation_)
                return;
            started = OpenStream(job.OutputRate);
            const std::size_t bytes = samples.size() * kBytesPerSample;
            if (audio::PushData(stream_, samples.data(), bytes))
                pushedBytes_ += static_cast<std::int64_t>(bytes);
            // A stream started before its first samples has run dry: it plays on.
            if (started || audio::ChannelIsActive(stream_) == audio::ChannelState::Stalled)
                audio::ChannelPlay(stream_, false);
        }
        if (started)
            PostPoll(*job.Loop);
    }

    // A push stream at rate, the one still sounding when it has that rate.
    // Called with the lock held; true when a new stream was made.
    bool OpenStream(int rate) {
        // A different rate frees the old stream along with any samples it has not yet played. When
        // creation fails, stream_ is 0 and the result is false.
        if (stream_ != 0 && streamRate_ == rate)
            return false;
        if (stream_ != 0)
            audio::StreamFree(stream_);
        stream_ = audio::StreamCreatePush(rate, 1, 0);
        streamRate_ = rate;
        pushedBytes_ = 0;
        return stream_ != 0;
    }

    // This job's samples will follow the bytes already pushed into a stream of the same rate;
    // otherwise a new stream starting at byte 0 will carry them. For example, with 48000 bytes
    // pushed, a tag at sample 100 is due at byte 48000 + 200 = 48200.
    void QueueTagsAtTheirSound(const Job& job, const std::vector<TagPosition>& tags) {
        {
            std::lock_guard lock(mutex_);
            if (job.Generation != generation_)
                return;
            const std::int64_t base =
                stream_ != 0 && streamRate_ == job.OutputRate ? pushedBytes_ : 0;
            for (const TagPosition& tag : tags)
                tags_.push_back({base + tag.Sample * kBytesPerSample, tag.Text, job.Callback});
        }
        PostPoll(*job.Loop);
    }

    // Returns the new count of tags handled, so the next call resumes from there. With tags at
    // samples 0, 500 and 2000 and 1024 samples produced, the first two are queued and 2 is
    // returned.
    std::size_t QueueTagsPassed(const Job& job, const std::vector<TagPosition>& tags,
                                std::size_t done, std::int64_t produced) {
        bool queued = false;
        {
            std::lock_guard lock(mutex_);
            if (job.Generation != generation_)
                return done;
            for (; done < tags.size() && tags[done].Sample <= produced; ++done) {
                tags_.push_back({kDueAtOnce, tags[done].Text, job.Callback});
                queued = true;
            }
        }
        if (queued)
            PostPoll(*job.Loop);
        return done;
    }

    // --- On the user-interface thread ---

    void PostPoll(EventLoop& loop) {
        // An unscheduled poll never clears pollLoop_, so posting one never starts a second chain
        // of timed polls.
        loop.Post([this, &loop] { Poll(loop, false); });
    }

    // Called with the lock held: nothing is left to synthesise and the stream has stopped playing.
    bool Drained() const {
        return inFlight_ == 0 && audio::ChannelIsActive(stream_) != audio::ChannelState::Playing;
    }

    // Reports the tags the sound has reached, one at a time, so that a
    // callback that stops the synthesiser drops the rest.
    void DeliverDueTags() {
        for (;;) {
            Tag tag;
            {
                std::lock_guard lock(mutex_);
                if (tags_.empty())
                    return;
                const Tag& head = tags_.front();
                if (head.BytePos != kDueAtOnce &&
                    audio::ChannelGetPosition(stream_) < head.BytePos && !Drained())
                    return;
                tag = head;
                tags_.pop_front();
            }
            MbrMessageRecord record;
            record.Text = tag.Text.c_str();
            tag.Callback(MBR_MSG_TAG, 0, &record);
        }
    }

    // scheduled: this is the poll that pollLoop_ stands for.
    void Poll(EventLoop& loop, bool scheduled) {
        DeliverDueTags();
        std::lock_guard lock(mutex_);
        if (scheduled && pollLoop_ == &loop)
            pollLoop_ = nullptr;
        if (stream_ != 0 && tags_.empty() && Drained()) {
            audio::StreamFree(stream_);
            stream_ = 0;
            pushedBytes_ = 0;
        }
        if ((stream_ != 0 || !tags_.empty()) && pollLoop_ == nullptr) {
            pollLoop_ = &loop;
            loop.CallLater(kPollMs, [this, &loop] { Poll(loop, true); });
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Job> queue_;
    // Jobs of the current generation that are queued or being synthesised.
    int inFlight_ = 0;
    std::uint64_t generation_ = 0; // bumped by Stop: older work is dropped
    std::shared_ptr<const DiphoneInventory> inventory_;
    audio::AudioHandle stream_ = 0;
    int streamRate_ = 0;
    // Bytes pushed into stream_ since it was made; the base for tag byte positions.
    std::int64_t pushedBytes_ = 0;
    std::deque<Tag> tags_;
    EventLoop* pollLoop_ = nullptr; // the loop a poll is scheduled on
};

} // namespace

int MBR_SetDatabase(const char* name) {
    // A null name is passed on as an empty string rather than dereferenced.
    return Synth::Get().SetDatabase(name == nullptr ? std::string() : name);
}
int MBR_Play(const char* text, std::uint32_t flags, const char* outFile, MbrCallback callback) {
    return Synth::Get().Play(text, flags, outFile, callback);
}
int MBR_IsPlaying() {
    return Synth::Get().IsPlaying() ? 1 : 0;
}
void MBR_Stop() {
    Synth::Get().Stop();
}
int MBR_WaitForEnd() {
    Synth::Get().WaitForEnd();
    return MBR_OK;
}

namespace {
// Ratios outside what the synthesiser handles are brought into its range.
double Ratio(float value) {
    // Non-finite values become 1, and the rest are clamped: 0 gives 0.05 and 50 gives 20.
    return std::isfinite(value) ? std::clamp<double>(value, kMinRatio, kMaxRatio) : 1.0;
}
} // namespace

void MBR_SetPitchRatio(float ratio) {
    Synth::Get().Set(&Synth::pitch_, Ratio(ratio));
}
void MBR_SetDurationRatio(float ratio) {
    Synth::Get().Set(&Synth::duration_, Ratio(ratio));
}
void MBR_SetVolumeRatio(float ratio) {
    Synth::Get().Set(&Synth::volume_,
                     std::isfinite(ratio) ? std::clamp<double>(ratio, 0, kMaxRatio) : 1.0);
}
void MBR_SetVoiceFreq(int hz) {
    Synth::Get().Set(&Synth::voiceFreq_,
                     hz <= 0 ? 0 : std::clamp(hz, kMinInventoryRate, kMaxInventoryRate));
}
float MBR_GetPitchRatio() {
    return static_cast<float>(Synth::Get().Get(&Synth::pitch_));
}
float MBR_GetDurationRatio() {
    return static_cast<float>(Synth::Get().Get(&Synth::duration_));
}
float MBR_GetVolumeRatio() {
    return static_cast<float>(Synth::Get().Get(&Synth::volume_));
}
int MBR_GetVoiceFreq() {
    const int freq = Synth::Get().Get(&Synth::voiceFreq_);
    // A stored 0 means the inventory's own rate, so that rate is what is reported.
    return freq > 0 ? freq : MBR_GetDefaultFreq();
}
int MBR_GetDefaultFreq() {
    return Synth::Get().DefaultFreq();
}
std::string MBR_LastError() {
    return Synth::Get().Get(&Synth::lastError_);
}

} // namespace diphone

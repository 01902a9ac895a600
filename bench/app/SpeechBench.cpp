// The organizer's speech, timed as a user meets it: an announcement to its
// first sound leaving the mixer (Farsi and English), an interrupting
// announcement to the silence of the one it cuts, the longest pause between
// the words of a phrase, Down on a phone book of 10,000 contacts to the first
// sound of the row, and Ctrl+Up sorting those 10,000 rows. Runs on the real-time audio device of
// SEVRA_AUDIO (the sound card, or the null device) with the voice of SEVRA_DATA_DIR.

#include "AudioLayer.h"
#include "BenchMain.h"
#include "FirstStart.h"
#include "MainForm.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <mutex>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kContacts = 10000;
constexpr float kSoundLevel = 1e-4f;
// Sound of a word, as against the faint ends of a recording (-50 dB).
constexpr float kWordLevel = 0.003f;
constexpr int kPhraseMs = 2500;
constexpr int kSettleMs = 400; // the previous sound dies away between measurements
constexpr int kWatchMs = 150;  // how long sound is watched for after an interruption
constexpr int kSpeakBeforeInterruptMs = 200;

std::atomic<bool> heard{false};
// While a phrase is timed: when each period with sound left the mixer, and
// where in it the sound began and ended (the tap runs on the audio thread).
struct SoundSpan {
    long long atNs;
    int firstFrame;
    int lastFrame;
    int frames;
};
std::mutex spansMutex;
std::vector<SoundSpan> spans;
std::atomic<bool> recordingSpans{false};
std::atomic<long long> heardAtNs{0};
std::atomic<bool> watching{false};
std::atomic<int> soundingPeriods{0};

void RecordSpan(const float* stereo, int frames) {
    int first = -1;
    int last = -1;
    for (int i = 0; i < frames; ++i)
        if (std::fabs(stereo[2 * i]) > kWordLevel) {
            first = first < 0 ? i : first;
            last = i;
        }
    if (first < 0)
        return;
    std::lock_guard lock(spansMutex);
    spans.push_back({Clock::now().time_since_epoch().count(), first, last, frames});
}

void Tap(const float* stereo, int frames) {
    if (recordingSpans)
        RecordSpan(stereo, frames);
    bool sound = false;
    for (int i = 0; i < 2 * frames && !sound; ++i)
        sound = std::fabs(stereo[i]) > kSoundLevel;
    if (!sound)
        return;
    if (!heard.exchange(true))
        heardAtNs = Clock::now().time_since_epoch().count();
    if (watching)
        ++soundingPeriods;
}

void SpinFor(int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

double SecondsToSound(Clock::time_point start) {
    while (!heard)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return std::chrono::duration<double>(Clock::time_point(Clock::duration(heardAtNs.load())) -
                                         start)
        .count();
}

// An instance folder with the voice and a phone book of 10,000 contacts.
struct Organizer {
    Organizer() {
        qputenv("SEVRA_HOME", home.path().toUtf8());
        SeedProgramFolder();
        const std::string path = home.path().toStdString() + "/Database/Pravate.db";
        {
            TOrganizerDatabase db(path);
            QSqlQuery q(db.CnMain);
            db.CnMain.transaction();
            q.prepare("INSERT INTO PrivTel (UserID, Name, Mobile) VALUES (1, ?, ?)");
            for (int i = 0; i < kContacts; ++i) {
                q.addBindValue(QStringLiteral(u"مخاطب %1").arg(i));
                q.addBindValue(QStringLiteral("0912%1").arg(1000000 + i));
                q.exec();
            }
            db.CnMain.commit();
        }
        form = std::make_unique<TfrmMain>(path);
        form->show();
        QApplication::setActiveWindow(form.get());
        form->FStarting = false;
        form->FScrollMuted = false;
        form->GridTel->setFocus();
        audio::SetOutputTap(Tap);
        SpinFor(kSettleMs);
    }
    QTemporaryDir home;
    std::unique_ptr<TfrmMain> form;
};

Organizer& TheOrganizer() {
    static Organizer organizer;
    return organizer;
}

// The middle of the measured times, in milliseconds: on a busy machine a few
// late wake-ups of the process move the mean far more than the median.
double MedianMs(std::vector<double> seconds) {
    if (seconds.empty())
        return 0;
    std::sort(seconds.begin(), seconds.end());
    return 1000 * seconds[seconds.size() / 2];
}

void Quiet(TfrmMain& form) {
    form.StopSpeech();
    SpinFor(kSettleMs);
    heard = false;
}

void AnnounceToFirstSound(benchmark::State& state, const QString& text) {
    TfrmMain& form = *TheOrganizer().form;
    std::vector<double> times;
    for (auto _ : state) {
        Quiet(form);
        const auto start = Clock::now();
        form.Announce(text, true, true);
        times.push_back(SecondsToSound(start));
        state.SetIterationTime(times.back());
    }
    state.counters["median_ms"] = MedianMs(times);
}
BENCHMARK_CAPTURE(AnnounceToFirstSound, Farsi, QStringLiteral(u"دفتر تلفن"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);
BENCHMARK_CAPTURE(AnnounceToFirstSound, English, QStringLiteral("Organizer"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

// The interrupting announcement says nothing audible ("."), so any sound
// after it is the interrupted text still playing.
void BM_InterruptToSilence(benchmark::State& state) {
    TfrmMain& form = *TheOrganizer().form;
    double periods = 0;
    for (auto _ : state) {
        Quiet(form);
        form.Announce(QStringLiteral(u"آيا از حذف ركورد جاري اطمينان داريد"), true, true);
        SecondsToSound(Clock::now());
        SpinFor(kSpeakBeforeInterruptMs);
        soundingPeriods = 0;
        watching = true;
        form.Announce(QStringLiteral("."), true, false);
        SpinFor(kWatchMs);
        watching = false;
        periods += soundingPeriods;
    }
    state.counters["sounding_periods_after"] = periods / static_cast<double>(state.iterations());
    state.counters["period_ms"] =
        1000.0 * audio::DevicePeriodFrames() / std::max(audio::DeviceRate(), 1);
}
BENCHMARK(BM_InterruptToSilence)->Iterations(10);

void BM_DownToFirstSound(benchmark::State& state) {
    TfrmMain& form = *TheOrganizer().form;
    form.GridTel->setCurrentIndex(form.GridTel->model()->index(5000, 4)); // the mobile column
    std::vector<double> times;
    for (auto _ : state) {
        Quiet(form);
        form.GridTel->setFocus();
        const auto start = Clock::now();
        QTest::keyClick(form.GridTel, Qt::Key_Down);
        times.push_back(SecondsToSound(start));
        state.SetIterationTime(times.back());
    }
    state.counters["median_ms"] = MedianMs(times);
}
BENCHMARK(BM_DownToFirstSound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

// The longest pause between two words of a phrase: from the last sound of one
// period to the first sound of a later one, on the real clock (the mixer
// renders nothing at all while no piece plays).
double LongestPauseMs(double rate) {
    std::lock_guard lock(spansMutex);
    double longest = 0;
    for (std::size_t i = 1; i < spans.size(); ++i) {
        const double previousEnd = spans[i - 1].atNs / 1e6 -
                                   1000.0 * (spans[i - 1].frames - spans[i - 1].lastFrame) / rate;
        const double start =
            spans[i].atNs / 1e6 - 1000.0 * (spans[i].frames - spans[i].firstFrame) / rate;
        longest = std::max(longest, start - previousEnd);
    }
    return longest;
}

void BM_PauseBetweenWords(benchmark::State& state) {
    TfrmMain& form = *TheOrganizer().form;
    const double rate = audio::DeviceRate();
    std::vector<double> pauses;
    for (auto _ : state) {
        Quiet(form);
        {
            std::lock_guard lock(spansMutex);
            spans.clear();
        }
        recordingSpans = true;
        form.Announce(QStringLiteral(u"شماره تلفن همراه و Email دوست شما"), true, true);
        SpinFor(kPhraseMs);
        recordingSpans = false;
        pauses.push_back(LongestPauseMs(rate) / 1000);
    }
    state.counters["longest_pause_ms"] = 1000 * *std::max_element(pauses.begin(), pauses.end());
    state.counters["median_longest_pause_ms"] = MedianMs(pauses);
}
BENCHMARK(BM_PauseBetweenWords)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_SortTenThousandRows(benchmark::State& state) {
    TfrmMain& form = *TheOrganizer().form;
    TDataSet& tel = form.Database().qTel;
    form.GridTel->setFocus();
    form.GridTel->setCurrentIndex(form.GridTel->model()->index(1234, 0));
    const QVariant selected = tel.FieldByName("PrivTelSN");
    bool descending = true;
    for (auto _ : state) {
        QTest::keyClick(form.GridTel, descending ? Qt::Key_Up : Qt::Key_Down, Qt::ControlModifier);
        descending = !descending;
        state.PauseTiming();
        if (tel.FieldByName("PrivTelSN") != selected)
            state.SkipWithError("the selected contact was lost");
        form.StopSpeech();
        state.ResumeTiming();
    }
    state.counters["rows"] = tel.RecordCount();
}
BENCHMARK(BM_SortTenThousandRows)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksInApplication(argc, argv, [] { TheOrganizer().form.reset(); });
}

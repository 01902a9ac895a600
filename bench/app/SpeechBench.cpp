// The organizer's speech, timed as a user meets it: an announcement to its
// first sound leaving the mixer (Farsi and English), an interrupting
// announcement to the silence of the one it cuts, Down on a phone book of
// 10,000 contacts to the first sound of the row, and Ctrl+Up sorting those
// 10,000 rows. Runs on the real-time audio device of SEVRA_AUDIO (the sound
// card, or the null device) with the voice of SEVRA_DATA_DIR.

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
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kContacts = 10000;
constexpr float kSoundLevel = 1e-4f;
constexpr int kSettleMs = 400; // the previous sound dies away between measurements
constexpr int kWatchMs = 150;  // how long sound is watched for after an interruption
constexpr int kSpeakBeforeInterruptMs = 200;

std::atomic<bool> heard{false};
std::atomic<long long> heardAtNs{0};
std::atomic<bool> watching{false};
std::atomic<int> soundingPeriods{0};

void Tap(const float* stereo, int frames) {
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

// The mains of the test programs: GoogleTest inside a Qt application object,
// so that Qt's event loop, timers and widgets are there when a test needs them.
// A test that hangs fails instead: a dialog nobody answers is closed and
// reported with its text, and a test that runs on past its time limit ends the
// program with its name, so a hang costs seconds, not the whole test run.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#ifdef SEVRA_TEST_GUI
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTimer>
using Application = QApplication;
#else
#include <QCoreApplication>
using Application = QCoreApplication;
#endif

namespace {

using Clock = std::chrono::steady_clock;

// Far beyond the slowest test case, which takes a few seconds, even on a
// machine loaded with sanitized builds.
constexpr std::chrono::seconds kTestTimeLimit{180};
constexpr std::chrono::seconds kWatchInterval{1};
constexpr int kHungExitCode = 124;

// Watches the running test from a thread of its own: a test stuck in an
// endless loop never returns to the event loop, so only another thread can
// end it. It ends the program with the test's name once the limit has passed.
class TestWatchdog : public testing::EmptyTestEventListener {
public:
    TestWatchdog() : thread_([this] { Watch(); }) {}
    ~TestWatchdog() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    TestWatchdog(const TestWatchdog&) = delete;
    TestWatchdog& operator=(const TestWatchdog&) = delete;

    void OnTestStart(const testing::TestInfo& test) override {
        std::lock_guard lock(mutex_);
        running_ = std::string(test.test_suite_name()) + "." + test.name();
        started_ = Clock::now();
    }
    void OnTestEnd(const testing::TestInfo& /*test*/) override {
        std::lock_guard lock(mutex_);
        running_.clear();
    }

private:
    void Watch() {
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, kWatchInterval, [this] { return stopping_; }))
            if (!running_.empty() && Clock::now() - started_ > kTestTimeLimit) {
                std::fprintf(stderr,
                             "\n[  FAILED  ] %s hangs: still running after %lld s (an endless "
                             "loop, or a wait that never ends); the test program is stopped\n",
                             running_.c_str(), static_cast<long long>(kTestTimeLimit.count()));
                std::fflush(stderr);
                std::_Exit(kHungExitCode);
            }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::string running_;
    Clock::time_point started_;
    std::thread thread_;
};

#ifdef SEVRA_TEST_GUI
// A test answers the dialogs it expects within a second or two, also while it
// waits for speech; one still open after this long waits for an answer that
// never comes.
constexpr std::chrono::milliseconds kUnansweredDialogTime{10000};
constexpr std::chrono::milliseconds kDialogCheckInterval{250};

// The dialog's title and every text it shows, as the failure names them.
std::string DialogTexts(const QWidget& dialog) {
    QString texts = QLatin1Char('"') + dialog.windowTitle() + QLatin1Char('"');
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts += QStringLiteral(" \"") + label->text() + QLatin1Char('"');
    return texts.toStdString();
}

// Runs on the main thread's event loop, which a modal dialog keeps turning:
// a modal window left open past the limit is recorded as the running test's
// failure and closed, so the test goes on to fail rather than wait for ever.
void WatchForUnansweredDialogs(QObject& owner) {
    auto* timer = new QTimer(&owner);
    auto shownAt = std::make_shared<std::pair<QPointer<QWidget>, Clock::time_point>>();
    QObject::connect(timer, &QTimer::timeout, timer, [shownAt] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != shownAt->first)
            *shownAt = {modal, Clock::now()};
        if (modal == nullptr || Clock::now() - shownAt->second < kUnansweredDialogTime)
            return;
        ADD_FAILURE() << "A modal dialog nobody answered was closed: " << DialogTexts(*modal);
        shownAt->first = nullptr;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    timer->start(kDialogCheckInterval);
}
#endif

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    Application app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
#ifdef SEVRA_TEST_GUI
    WatchForUnansweredDialogs(app);
#endif
    // Released by GoogleTest when the program ends.
    testing::UnitTest::GetInstance()->listeners().Append(new TestWatchdog);
    return RUN_ALL_TESTS();
}

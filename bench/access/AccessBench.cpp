// The edit reader's cost per tick on a long edit, and the time a display line
// takes from the organizer's link through the socket to the bridge's display.

#include "../app/BenchMain.h"
#include "EditReader.h"
#include "ReaderBridge.h"
#include "ReaderLink.h"
#include "WidgetEditSource.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr int kEditLength = 10000;
constexpr int kLineLength = 60;

// 10,000 characters in lines of 60, words of five letters.
QString LongText() {
    QString text;
    while (text.size() < kEditLength)
        text +=
            (text.size() + 1) % kLineLength == 0 ? QStringLiteral("\n") : QStringLiteral("abcd ");
    text.truncate(kEditLength);
    return text;
}

// Moves the caret one column, or types one character and deletes it on the
// next turn (so that the edit keeps its 10,000 characters), in either edit.
void Change(QPlainTextEdit& plain, QLineEdit& line, bool plainEdit, int change) {
    if (change == 0)
        return;
    if (!plainEdit) {
        const bool odd = line.cursorPosition() % 2 != 0;
        if (change == 1)
            line.setCursorPosition(line.cursorPosition() + (odd ? -1 : 1));
        else if (odd)
            line.backspace();
        else
            line.insert(QStringLiteral("x"));
        return;
    }
    QTextCursor cursor = plain.textCursor();
    const bool odd = cursor.position() % 2 != 0;
    if (change == 1)
        cursor.movePosition(odd ? QTextCursor::Left : QTextCursor::Right);
    else if (odd)
        cursor.deletePreviousChar();
    else
        cursor.insertText(QStringLiteral("x"));
    plain.setTextCursor(cursor);
}

// One tick of the reader on a focused edit of 10,000 characters (a
// plain-text edit of lines of 60, or a one-line edit) after each of: nothing
// changed (0), the caret moved (1), a character typed or deleted (2).
void BM_EditReaderTick(benchmark::State& state) {
    const bool plainEdit = state.range(0) == 0;
    const int change = static_cast<int>(state.range(1));
    QPlainTextEdit plain(LongText());
    QLineEdit line(QString(LongText()).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    line.setMaxLength(4 * kEditLength);
    QTextCursor cursor = plain.textCursor();
    cursor.setPosition(kEditLength / 2);
    plain.setTextCursor(cursor);
    line.setCursorPosition(kEditLength / 2);
    TWidgetEditSource source;
    TWndReader reader(source);
    int reports = 0;
    reader.OnNotify = [&reports](const QString&, int, const QString&) { ++reports; };
    const auto window = plainEdit ? reinterpret_cast<std::intptr_t>(&plain)
                                  : reinterpret_cast<std::intptr_t>(&line);
    reader.Examine(window);
    for (auto _ : state) {
        state.PauseTiming();
        Change(plain, line, plainEdit, change);
        state.ResumeTiming();
        reader.Examine(window);
    }
    state.counters["reports"] = reports;
}
BENCHMARK(BM_EditReaderTick)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->ArgNames({"oneLine", "change"})
    ->Unit(benchmark::kMicrosecond);

class CountingDisplay : public TBrailleDisplay {
public:
    int Width() const override { return 40; }
    bool Show(const QString&, int) override {
        ++Shown;
        return true;
    }
    void Release() override {}
    int Shown = 0;
};

// A display line from SendDisplayText to the display's Show, through the socket.
void BM_DisplayTextThroughSocket(benchmark::State& state) {
    QTemporaryDir runtime;
    setenv("XDG_RUNTIME_DIR", runtime.path().toUtf8().constData(), 1);
    setenv("SEVRA_BLOCK_SUFFIX", ("-bench-" + std::to_string(getpid())).c_str(), 1);
    CountingDisplay display;
    TReaderBridge bridge(display);
    std::string error;
    if (!bridge.Open(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    TReaderLink link;
    link.ReadReaderWindow();
    link.Register(ReaderRecord::kModeActive, 0);
    bridge.ReceivePending();
    for (auto _ : state) {
        link.SendDisplayText("Sevra 5 Organizer: a line for the braille display", 3);
        bridge.ReceivePending();
    }
    state.counters["shown"] = display.Shown;
    for (const char* block : {kReaderBlockName, "OutPutToZuduruverAveze"})
        shm_unlink(std::string("/").append(SharedName(block)).c_str());
}
BENCHMARK(BM_DisplayTextThroughSocket)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksInApplication(argc, argv);
}

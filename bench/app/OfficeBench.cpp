// Search, backup, restore and the phone-book report on the large database
// (10,000 contacts and 10,000 appointments).

#include "BackupArchive.h"
#include "BenchMain.h"
#include "Dialog.h"
#include "LargeDatabase.h"
#include "MainForm.h"
#include "Printing.h"
#include "Search.h"

#include <QDir>
#include <QPrinter>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

std::unique_ptr<TfrmMain> form;

TfrmMain& Form() {
    if (!form)
        form = std::make_unique<TfrmMain>(LargeDatabase());
    return *form;
}

// F3 with "all columns": the condition applied to the phone book, the rows
// read and the count handed to speech.
void BM_SearchAllColumns(benchmark::State& state) {
    TfrmMain& main = Form();
    for (auto _ : state) {
        main.ApplySearch(kSearchAll, QStringLiteral("person12"));
        benchmark::DoNotOptimize(main.Database().qTel.RecordCount());
    }
    state.counters["found"] = main.Database().qTel.RecordCount();
    main.ApplySearch(kSearchAll, QString());
}
BENCHMARK(BM_SearchAllColumns)->Unit(benchmark::kMillisecond);

// The snapshot, the archive and its check, as Alt+B makes them.
void BM_Backup(benchmark::State& state) {
    TfrmMain& main = Form();
    QTemporaryDir folder;
    for (auto _ : state) {
        const QString archive =
            WriteBackupArchive(main.Database().CnMain, folder.path(), QDateTime::currentDateTime());
        state.PauseTiming();
        state.counters["archive_kb"] = static_cast<double>(QFileInfo(archive).size()) / 1024;
        QFile::remove(archive);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->Iterations(5);

// Putting an archive back, with the copy of the current data made first and
// the window's pages reopened, the confirmation answered at once.
void BM_Restore(benchmark::State& state) {
    TfrmMain& main = Form();
    QTemporaryDir folder;
    const QString archive =
        WriteBackupArchive(main.Database().CnMain, folder.path(), QDateTime::currentDateTime());
    OnTalkingDialogShown = [](TfrmDialog& dialog) {
        QTimer::singleShot(0, &dialog,
                           [&dialog] { static_cast<QDialog&>(dialog).done(kResultYes); });
    };
    const QString copies = QString::fromStdString(ProgramFolder()) + QStringLiteral("Backup");
    for (auto _ : state) {
        benchmark::DoNotOptimize(main.RestoreBackup(archive));
        state.PauseTiming();
        QDir(copies).removeRecursively();
        state.ResumeTiming();
    }
    OnTalkingDialogShown = nullptr;
    state.counters["contacts"] = main.Database().qTel.RecordCount();
}
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->Iterations(5);

// Every listed contact laid out to a PDF, in the steps the window takes.
void BM_PhoneBookReportToPdf(benchmark::State& state) {
    TfrmMain& main = Form();
    QTemporaryDir folder;
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.filePath(QStringLiteral("report.pdf")));
        TPhoneBookReport report(printer, main.Database().qTel);
        while (!report.PrintNext(200)) {
        }
        state.PauseTiming();
        state.counters["pdf_mb"] =
            static_cast<double>(QFileInfo(printer.outputFileName()).size()) / (1024 * 1024);
        state.counters["contacts"] = report.Total();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PhoneBookReportToPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksInApplication(argc, argv, [] { form.reset(); });
}

// The organizer on a large database: opening the main window, and rebuilding
// the two filtered pages compared with the same statements run through the
// sqlite3 library directly. The voice is SEVRA_DATA_DIR's.

#include "BenchMain.h"
#include "FirstStart.h"
#include "LargeDatabase.h"
#include "MainForm.h"
#include "OrganizerDatabase.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// The whole diary year is in range, so both pages list every row.
const TSqlCondition kWholeYear =
    TOrganizerDatabase::DiaryCondition("1403/01/01", "1403/12/30", TDiaryState::All);

void BM_OpenMainWindow(benchmark::State& state) {
    const std::string& path = LargeDatabase();
    for (auto _ : state) {
        auto form = std::make_unique<TfrmMain>(path);
        benchmark::DoNotOptimize(form->Database().qTel.RecordCount());
        state.PauseTiming(); // closing is not part of opening
        form.reset();
        state.ResumeTiming();
    }
    state.counters["contacts"] = kContacts;
    state.counters["appointments"] = kAppointments;
}
BENCHMARK(BM_OpenMainWindow)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RefreshFilters(benchmark::State& state) {
    TOrganizerDatabase db(LargeDatabase());
    for (auto _ : state) {
        db.RefreshFilters({}, TRefreshTarget::Both, kWholeYear);
        benchmark::DoNotOptimize(db.qTel.RecordCount() + db.qSar.RecordCount());
    }
}
BENCHMARK(BM_RefreshFilters)->Unit(benchmark::kMillisecond);

// Binds the diary range's named values where the statement has them, as the data set does.
void BindDiaryRange(sqlite3_stmt* statement) {
    for (auto it = kWholeYear.Params.cbegin(); it != kWholeYear.Params.cend(); ++it) {
        const int index = sqlite3_bind_parameter_index(statement, it.key().toUtf8().constData());
        if (index > 0)
            sqlite3_bind_text(statement, index, it.value().toUtf8().constData(), -1,
                              SQLITE_TRANSIENT);
    }
}

// The peer: the same two statements through sqlite3, every column of every row read as text.
void BM_RefreshFiltersSqlite3(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(LargeDatabase().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const std::string statements[] = {
        "Select * From PrivTel\nWhere (UserID In (1, -1))",
        "Select * From PrivSarResid\nWhere (UserID In (1, -1))" + kWholeYear.Text.toStdString(),
    };
    for (auto _ : state) {
        size_t bytes = 0;
        for (const std::string& text : statements) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, text.c_str(), -1, &statement, nullptr);
            BindDiaryRange(statement);
            while (sqlite3_step(statement) == SQLITE_ROW)
                for (int c = 0; c < sqlite3_column_count(statement); ++c)
                    bytes += static_cast<size_t>(sqlite3_column_bytes(statement, c)) +
                             (sqlite3_column_text(statement, c) != nullptr);
            sqlite3_finalize(statement);
        }
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_close(db);
}
BENCHMARK(BM_RefreshFiltersSqlite3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksInApplication(argc, argv);
}

// The organizer on a large database: opening the main window, and rebuilding
// the two filtered pages compared with the same statements run through the
// sqlite3 library directly. The voice is SEVRA_DATA_DIR's.

#include "BenchMain.h"
#include "FirstStart.h"
#include "MainForm.h"
#include "OrganizerDatabase.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int kContacts = 10000;
constexpr int kAppointments = 10000;

// A database with the default user's contacts and appointments, made once.
const std::string& LargeDatabase() {
    static QTemporaryDir folder;
    static const std::string path = [] {
        // The main window also needs the settings and the voice of an instance folder.
        qputenv("SEVRA_HOME", folder.path().toUtf8());
        SeedProgramFolder();
        const std::string file = folder.path().toStdString() + "/Database/Pravate.db";
        TOrganizerDatabase db(file);
        QSqlQuery q(db.CnMain);
        db.CnMain.transaction();
        q.prepare("INSERT INTO PrivTel (UserID, Name, TelManzel, TelKar, Mobile, Email, "
                  "AddressManzel, Doc)"
                  " VALUES (1, ?, ?, ?, ?, ?, ?, ?)");
        for (int i = 0; i < kContacts; ++i) {
            q.addBindValue(QStringLiteral(u"مخاطب شماره %1").arg(i));
            q.addBindValue(QStringLiteral("021%1").arg(10000000 + i));
            q.addBindValue(QStringLiteral("021%1").arg(20000000 + i));
            q.addBindValue(QStringLiteral("0912%1").arg(1000000 + i));
            q.addBindValue(QStringLiteral("person%1@example.com").arg(i));
            q.addBindValue(QStringLiteral(u"تهران، خيابان %1").arg(i));
            q.addBindValue(QStringLiteral(u"يادداشت"));
            q.exec();
        }
        q.prepare("INSERT INTO PrivSarResid (UserID, Checked, Date, Time, Name, DocGharar)"
                  " VALUES (1, ?, ?, '10:30', ?, ?)");
        for (int i = 0; i < kAppointments; ++i) {
            q.addBindValue(i % 2);
            q.addBindValue(QStringLiteral("1403/%1/%2")
                               .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                               .arg(1 + i % 29, 2, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral(u"ديدار %1").arg(i));
            q.addBindValue(QStringLiteral(u"جلسه كاري"));
            q.exec();
        }
        db.CnMain.commit();
        return file;
    }();
    return path;
}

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

// The peer: the same two statements through sqlite3, every column of every row read as text.
void BM_RefreshFiltersSqlite3(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(LargeDatabase().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const std::string statements[] = {
        "Select * From PrivTel\nWhere (UserID In (1, -1))",
        "Select * From PrivSarResid\nWhere (UserID In (1, -1))" + kWholeYear.toStdString(),
    };
    for (auto _ : state) {
        size_t bytes = 0;
        for (const std::string& text : statements) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, text.c_str(), -1, &statement, nullptr);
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

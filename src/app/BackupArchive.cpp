/*
 * Makes and checks backup archives, each a zip holding one SQLite database. WriteBackupArchive
 * snapshots the open connection with VACUUM INTO and zips the snapshot under a name built from the
 * Persian date and a 12-hour time. It then reads the archive back through the same check a restore
 * uses. CheckArchive and CheckArchiveBytes open a zip with consistency checking, CheckOpened reads
 * its single entry up to a size limit, and CheckDatabase loads the bytes into an in-memory SQLite
 * database. That database must pass the integrity check and show every required column.
 * ArchiveAnnouncement reads the date and time back from fixed places in the name.
 */
#include "BackupArchive.h"

#include "AnsiText.h"
#include "Calendar.h"
#include "CommandTexts.h"
#include "Spoken.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>
#include <sqlite3.h>
#include <zip.h>

namespace {

// These two marks follow the time in an archive's name; ArchiveAnnouncement tells them apart by
// kMorningMark alone.
const QString kMorning = QStringLiteral(u"ق.ظ");
const QString kAfternoon = QStringLiteral(u"ب.ظ");
const QChar kMorningMark = QChar(u'ق');
const QString kArchivePrefix = QStringLiteral("Org");
const QString kArchiveExtension = QStringLiteral(".ZIP");
constexpr int kNoonHour = 12;
constexpr int kFastDeflate = 1; // a database compresses well even at the fastest level

// Places in an archive's name (counted from 0): the date's eight digits, the
// time's six and the part of the day's three characters.
constexpr int kDateAt = 3;
// The prefix fills places 0 to 2 and the date 3 to 10, '-' is at 11, the time fills 12 to 17, a
// blank is at 18 and the mark starts at 19.
constexpr int kDateLength = 8;
constexpr int kTimeAt = 12;
constexpr int kTimeLength = 6;
constexpr int kPartOfDayAt = 19;
constexpr int kPartOfDayLength = 3;

// An SQLite file starts with this header; bytes 18 and 19 hold its journal
// format (2 for a write-ahead log, which an in-memory check cannot read).
constexpr char kSqliteHeader[] = "SQLite format 3";
// A file shorter than its 100-byte header cannot be an SQLite database.
constexpr int kSqliteHeaderSize = 100;
constexpr int kWriteVersionAt = 18;
constexpr int kReadVersionAt = 19;
constexpr char kWalFormat = 2;
constexpr char kRollbackFormat = 1;

// Every column the organizer reads: a database without them is not its own.
const char* const kRequiredColumns[] = {
    "SELECT PrivTelSN, UserID, Name, TelManzel, TelKar, Fax, Mobile, Email, WebSite,"
    " AddressManzel, AddressKar, Doc FROM PrivTel LIMIT 0",
    "SELECT PrivSarResidSn, UserID, Checked, Date, Time, Name, DocGharar, NatijehGharar, Doc"
    " FROM PrivSarResid LIMIT 0",
    "SELECT UserSN, Name, Password, Active, Def FROM PrivUser LIMIT 0",
};

// Inserts sep before the given places of text (places counted in text).
QString WithSeparators(const QString& text, QChar sep, int first, int second) {
    // The later place is filled first so that the earlier insertion does not shift it: "093005"
    // with 2 and 4 becomes "0930:05", then "09:30:05". A place beyond the text gets no separator.
    QString result = text;
    if (result.size() > second)
        result.insert(second, sep);
    if (result.size() > first)
        result.insert(first, sep);
    return result;
}

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;

// A statement is only prepared, never stepped; with LIMIT 0 a successful prepare proves the table
// and columns exist.
bool StatementPrepares(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    const bool ok = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK;
    sqlite3_finalize(statement);
    return ok;
}

// "ok" from the database's own consistency check.
bool PassesIntegrityCheck(sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    // With (1), the check stops at the first fault; a sound database yields the single row "ok".
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &statement, nullptr) != SQLITE_OK)
        return false;
    const bool ok =
        sqlite3_step(statement) == SQLITE_ROW &&
        qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "ok") == 0;
    sqlite3_finalize(statement);
    return ok;
}

// The archived file, read in memory without touching any file.
TArchiveProblem CheckDatabase(const QByteArray& file) {
    // A file too short or without the header is reported as not the organizer's, not as damaged.
    if (file.size() < kSqliteHeaderSize || !file.startsWith(kSqliteHeader))
        return TArchiveProblem::NotOrganizerDatabase;
    // Only this copy is patched, so check.Database keeps the archived bytes unchanged.
    QByteArray image = file;
    for (int at : {kWriteVersionAt, kReadVersionAt})
        if (image[at] == kWalFormat)
            image[at] = kRollbackFormat;
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // A handle can be returned even when opening fails, so it is closed here as well.
        sqlite3_close(raw);
        return TArchiveProblem::Unreadable;
    }
    // db is declared after image, so it is closed before image's buffer, which it reads in place,
    // is freed.
    SqliteHandle db(raw);
    // The file is foreign until checked: no schema code of its own may run.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // READONLY keeps SQLite from resizing or freeing image's buffer.
    if (sqlite3_deserialize(raw, "main", reinterpret_cast<unsigned char*>(image.data()),
                            image.size(), image.size(), SQLITE_DESERIALIZE_READONLY) != SQLITE_OK)
        return TArchiveProblem::Damaged;
    if (!PassesIntegrityCheck(raw))
        return TArchiveProblem::Damaged;
    for (const char* sql : kRequiredColumns)
        if (!StatementPrepares(raw, sql))
            return TArchiveProblem::NotOrganizerDatabase;
    return TArchiveProblem::None;
}

struct ZipCloser {
    // zip_discard closes without writing any change, which suits archives opened only for reading.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

// Reads the one file of the archive; the declared size is checked before
// anything is read, and the checksum when the end is reached.
TArchiveCheck CheckOpened(zip_t* archive) {
    TArchiveCheck check;
    // An empty archive, or one with several entries, is rejected.
    if (zip_get_num_entries(archive, 0) != 1) {
        check.Problem = TArchiveProblem::NotOneFile;
        return check;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The check goes back with its default problem when the entry's size is unknown.
    if (zip_stat_index(archive, 0, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return check;
    // The declared size is compared before the buffer is allocated, so an oversized entry never
    // claims memory.
    if (stat.size > static_cast<zip_uint64_t>(kLargestArchivedDatabase)) {
        check.Problem = TArchiveProblem::TooLarge;
        return check;
    }
    zip_file_t* file = zip_fopen_index(archive, 0, 0);
    if (file == nullptr)
        return check;
    QByteArray data(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
    zip_int64_t total = 0;
    // zip_fread may return fewer bytes than asked; 0 or an error ends the loop.
    while (total < data.size()) {
        const zip_int64_t read =
            zip_fread(file, data.data() + total, static_cast<zip_uint64_t>(data.size() - total));
        if (read <= 0)
            break;
        total += read;
    }
    char beyond = 0;
    // One more read must give 0: an entry longer than its declared size fails.
    const bool whole = total == data.size() && zip_fread(file, &beyond, 1) == 0;
    zip_fclose(file);
    if (!whole)
        return check;
    check.Problem = CheckDatabase(data);
    if (check.Problem == TArchiveProblem::None)
        check.Database = data;
    return check;
}

QString UniqueArchivePath(const QString& folder, const QString& name) {
    // A name already in the folder gets "-2", then "-3" and so on before ".ZIP". These come after
    // the part-of-day mark, so the places ArchiveAnnouncement reads stay unchanged.
    const QString stem = name.left(name.size() - kArchiveExtension.size());
    QString path = QDir(folder).filePath(name);
    for (int copy = 2; QFile::exists(path); ++copy)
        path = QDir(folder).filePath(stem + QStringLiteral("-%1").arg(copy) + kArchiveExtension);
    return path;
}

[[noreturn]] void FailBackup(const QString& message) {
    throw TBackupError(message.toStdString());
}

void WriteZip(const QString& snapshot, const QString& path) {
    int error = 0;
    // ZIP_EXCL makes opening fail if the file already exists, so no archive is overwritten.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_EXCL, &error);
    if (archive == nullptr)
        FailBackup(QStringLiteral("the archive %1 cannot be made").arg(path));
    ZipHandle handle(archive);
    zip_source_t* source = zip_source_file(archive, QFile::encodeName(snapshot).constData(), 0, 0);
    const zip_int64_t index =
        source ? zip_file_add(archive, kArchivedDatabaseName, source, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
        // The source is freed only when the add fails; once added, it belongs to the archive.
        zip_source_free(source);
        FailBackup(QString::fromUtf8(zip_strerror(archive)));
    }
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                             kFastDeflate);
    // zip_close writes the archive and reads the snapshot. A failed close leaves a partial file,
    // which is removed.
    if (zip_close(archive) != 0) {
        const QString message = QString::fromUtf8(zip_strerror(archive));
        QFile::remove(path);
        FailBackup(message);
    }
    (void)handle.release(); // closed
}

} // namespace

QString BackupArchiveName(const QDateTime& when) {
    // The date is passed on as a day number counted from 30 December 1899.
    const double day = static_cast<double>(QDate(1899, 12, 30).daysTo(when.date()));
    const QString date = FromAnsi(PersianDateString(0, day)).remove(QLatin1Char('/'));
    const QTime time = when.time();
    // Hours 0 and 12 are written as 12 and hour 13 as 1; the part-of-day mark tells them apart.
    const int hour = time.hour() % kNoonHour == 0 ? kNoonHour : time.hour() % kNoonHour;
    return kArchivePrefix + date + QLatin1Char('-') +
           QStringLiteral("%1%2%3")
               .arg(hour, 2, 10, QLatin1Char('0'))
               .arg(time.minute(), 2, 10, QLatin1Char('0'))
               .arg(time.second(), 2, 10, QLatin1Char('0')) +
           QLatin1Char(' ') + (time.hour() < kNoonHour ? kMorning : kAfternoon) + kArchiveExtension;
}

QString ArchiveAnnouncement(const QString& fileName) {
    // The fields are cut from fixed places in the name and given separators: the date after digits
    // 4 and 6, the time after 2 and 4.
    const QString date = WithSeparators(fileName.mid(kDateAt, kDateLength), QLatin1Char('/'), 4, 6);
    const QString time = WithSeparators(fileName.mid(kTimeAt, kTimeLength), QLatin1Char(':'), 2, 4);
    const bool morning = fileName.mid(kPartOfDayAt, kPartOfDayLength).contains(kMorningMark);
    const std::string_view joiner = Spoken::kJoinerNoBlank;
    // The spoken date and time come first, then "&&&", then the file name.
    return FromAnsi(DateToWords(ToAnsi(date), Spoken::kYearFrom1300, true, joiner)) +
           Texts::ArchiveHour + FromAnsi(TimeToWords(ToAnsi(time), joiner)) + QLatin1Char(' ') +
           (morning ? Texts::Morning : Texts::Afternoon) + QStringLiteral("&&&") + fileName;
}

TArchiveCheck CheckArchive(const QString& path) {
    int error = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    // An archive that does not open, or fails the consistency check, gives a default check.
    if (archive == nullptr)
        return {};
    ZipHandle handle(archive);
    return CheckOpened(archive);
}

TArchiveCheck CheckArchiveBytes(const QByteArray& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The buffer source does not own the bytes, so bytes must outlive the archive.
    zip_source_t* source = zip_source_buffer_create(
        bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    zip_t* archive =
        source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    zip_error_fini(&error);
    if (archive == nullptr) {
        // When opening fails the source still belongs to the caller and is freed here.
        zip_source_free(source);
        return {};
    }
    ZipHandle handle(archive);
    return CheckOpened(archive);
}

QString WriteBackupArchive(const QSqlDatabase& connection, const QString& folder,
                           const QDateTime& when) {
    if (!QDir().mkpath(folder))
        FailBackup(QStringLiteral("the folder %1 cannot be made").arg(folder));
    // The temporary folder and the snapshot in it are deleted when the function returns, after
    // WriteZip has read the snapshot.
    QTemporaryDir temporary;
    if (!temporary.isValid())
        FailBackup(QStringLiteral("no room for the snapshot"));
    const QString snapshot = temporary.filePath(QStringLiteral("snapshot.db"));
    QSqlQuery vacuum(connection);
    // VACUUM INTO writes a compact, consistent copy while the connection stays open.
    vacuum.prepare(QStringLiteral("VACUUM INTO ?"));
    vacuum.addBindValue(snapshot);
    if (!vacuum.exec())
        FailBackup(vacuum.lastError().text());
    const QString path = UniqueArchivePath(folder, BackupArchiveName(when));
    WriteZip(snapshot, path);
    // The new archive must pass the same check a restore applies; otherwise it is removed and the
    // backup fails.
    if (CheckArchive(path).Problem != TArchiveProblem::None) {
        QFile::remove(path);
        FailBackup(QStringLiteral("the archive %1 does not read back").arg(path));
    }
    return path;
}

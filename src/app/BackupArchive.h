#pragma once
// Backup archives of the organizer's database: a ZIP file in the backup
// folder holding one consistent snapshot of the database, named after the
// Persian date and the time it was made ("Org13900517-103015 ق.ظ.ZIP").
//
// An archive is trusted only after a check: it opens as a ZIP file, holds
// exactly one file of a sensible size, and that file is an intact SQLite
// database with the organizer's three tables.

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <stdexcept>

// A backup could not be made; the message says why.
class TBackupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The largest database an archive may hold: far beyond any phone book, and
// small enough to check in memory.
inline constexpr qint64 kLargestArchivedDatabase = 256LL * 1024 * 1024;

// The name of the file inside every archive.
inline const char* const kArchivedDatabaseName = "Database/Pravate.db";

// "Org" + Persian date digits + "-" + hhmmss on a 12-hour clock + " " +
// "ق.ظ" (morning) or "ب.ظ" (afternoon) + ".ZIP".
QString BackupArchiveName(const QDateTime& when);

// What the archive list says for an archive: its date in words with the
// weekday, "ساعت", the time in words and the part of the day, then "&&&" and
// the name for braille. A name of another layout is read with whatever
// characters stand at the places of the date and the time.
QString ArchiveAnnouncement(const QString& fileName);

enum class TArchiveProblem {
    None,
    Unreadable,
    NotOneFile,
    TooLarge,
    NotOrganizerDatabase,
    Damaged
};

struct TArchiveCheck {
    TArchiveProblem Problem = TArchiveProblem::Unreadable;
    QByteArray Database; // the archived file, when Problem is None
};

// Checks the archive at path, or an archive held in memory.
TArchiveCheck CheckArchive(const QString& path);
TArchiveCheck CheckArchiveBytes(const QByteArray& archive);

// Makes a verified archive of the database open on connection in folder
// (created when missing) and returns its path. The snapshot is taken by
// the database itself, so rows written by others while it runs are either
// wholly in it (committed before) or not at all. An existing archive is
// never overwritten. Throws TBackupError and leaves no archive on failure.
QString WriteBackupArchive(const QSqlDatabase& connection, const QString& folder,
                           const QDateTime& when);

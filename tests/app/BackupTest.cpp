// Alt+B and Alt+R: archives made while the database stays open, checked
// before they are trusted, and put back only when sound.

#include "BackupArchive.h"
#include "Calendar.h"
#include "CommandTexts.h"
#include "Passwords.h"
#include "Restor.h"
#include "Spoken.h"
#include "Texts.h"
#include "WindowFixture.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtEndian>
#include <map>
#include <zip.h>

namespace {

// A ZIP file of the given files, written with the archive library.
void WriteZip(const QString& path, const std::map<std::string, QByteArray>& files) {
    // ZIP_TRUNCATE replaces any file already at the path. The ASSERT macros in this void helper
    // only return from it, so the calling test carries on after a failure here.
    int error = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, data] : files) {
        // With freep 0 libzip does not take the buffer and reads it only when zip_close writes the
        // archive. The caller's map must therefore outlive this call, which it does.
        zip_source_t* source = zip_source_buffer(archive, data.constData(), data.size(), 0);
        ASSERT_GE(zip_file_add(archive, name.c_str(), source, 0), 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

// An unopenable file gives an empty array, so a missing file compares as empty content.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The name is Org, the calendar date digits, a hyphen, the twelve-hour time and the part-of-day
// mark, then .ZIP. Worked cases: 14:05:09 becomes 020509 with the afternoon mark, midnight becomes
// 120000 with the morning mark, and 12:00:01 becomes 120001 with the afternoon mark.
TEST(BackupArchiveName, DateDigitsTwelveHourTimeAndPartOfDay) {
    const QDate day(2011, 8, 8); // 1390/05/17
    struct Case {
        QTime time;
        const char16_t* name;
    } cases[] = {
        {QTime(10, 30, 15), u"Org13900517-103015 ق.ظ.ZIP"},
        {QTime(14, 5, 9), u"Org13900517-020509 ب.ظ.ZIP"},
        {QTime(0, 0, 0), u"Org13900517-120000 ق.ظ.ZIP"},
        {QTime(12, 0, 1), u"Org13900517-120001 ب.ظ.ZIP"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BackupArchiveName(QDateTime(day, c.time)), QString::fromUtf16(c.name));
}

// The announcement is the spoken date, the hour text, the spoken time, a blank, the part of day,
// then "&&&" and the archive name unchanged.
TEST(ArchiveAnnouncement, SaysTheDateAndTimeAndShowsTheName) {
    const QString name = QString::fromUtf16(u"Org13900517-103015 ق.ظ.ZIP");
    const QString date = FromAnsi(DateToWords("1390/05/17", 1, true, Spoken::kJoinerNoBlank));
    const QString time = FromAnsi(TimeToWords("10:30:15", Spoken::kJoinerNoBlank));
    EXPECT_EQ(ArchiveAnnouncement(name),
              date + Texts::ArchiveHour + time + " " + Texts::Morning + "&&&" + name);
    const QString afternoon = QString::fromUtf16(u"Org13900517-020509 ب.ظ.ZIP");
    EXPECT_TRUE(ArchiveAnnouncement(afternoon).contains(Texts::Afternoon));
    // Names of another layout are read with whatever stands in those places.
    for (const QString& odd : {QString("Org.ZIP"), QString("OrgX"), QString(10000, 'O')})
        EXPECT_TRUE(ArchiveAnnouncement(odd).endsWith("&&&" + odd));
}

// Seeds user 1 with two contacts and one appointment, the counts every test below starts from.
// Archives lists the Org*.ZIP files in the backup folder, sorted by name.
class BackupFixture : public WindowFixture {
protected:
    void Seed(QSqlDatabase& db) override {
        QSqlQuery q(db);
        q.exec("INSERT INTO PrivTel (UserID, Name) VALUES (1, 'Reza'), (1, 'Mina')");
        q.exec("INSERT INTO PrivSarResid (UserID, Date, Name) VALUES (1, '1390/05/17', 'Bank')");
    }
    QString BackupFolder() const { return Folder() + "Backup/"; }
    QStringList Archives() const {
        return QDir(BackupFolder()).entryList({"Org*.ZIP"}, QDir::Files, QDir::Name);
    }
    // The archived database, opened on its own connection.
    int CountInArchive(const QString& archive, const QString& statement) {
        // The archive must pass CheckArchive. Its database bytes are then written to a temporary
        // file and opened on a separately named connection, so the window's own connection is
        // never touched.
        const TArchiveCheck check = CheckArchive(BackupFolder() + archive);
        EXPECT_EQ(check.Problem, TArchiveProblem::None);
        QTemporaryDir dir;
        QFile file(dir.filePath("copy.db"));
        file.open(QIODevice::WriteOnly);
        file.write(check.Database);
        file.close();
        int count = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "archived");
            db.setDatabaseName(file.fileName());
            db.open();
            QSqlQuery q(db);
            if (q.exec(statement) && q.next())
                count = q.value(0).toInt();
        }
        QSqlDatabase::removeDatabase("archived");
        return count;
    }
};

TEST_F(BackupFixture, AltBMakesAVerifiedArchiveAndTheDatabaseStaysOpen) {
    // Alt+B is pressed from page 2 with focus in the user grid; the test expects it to work there
    // and return to page 0.
    form_->Pages->setCurrentIndex(2);
    form_->GridUser->setFocus();
    Press(Qt::Key_B, Qt::AltModifier);
    EXPECT_EQ(messages_, QStringList{Texts::BackupDone});
    EXPECT_EQ(captions_, QStringList{Texts::NoticeCaption});
    EXPECT_EQ(form_->Pages->currentIndex(), 0);
    ASSERT_EQ(Archives().size(), 1);
    EXPECT_EQ(CountInArchive(Archives()[0], "SELECT Count(*) FROM PrivTel"), 2);
    // After the archive is made, the window's query is still open and still reads both seeded
    // rows.
    EXPECT_TRUE(form_->Database().qTel.Active());
    EXPECT_EQ(form_->Database().qTel.RecordCount(), 2);
    // A second archive in the same second gets a name of its own.
    Press(Qt::Key_B, Qt::AltModifier);
    EXPECT_EQ(Archives().size(), 2);
}

TEST_F(BackupFixture, EveryCommittedRowIsArchivedWhileAnotherWriteIsInFlight) {
    {
        // A second connection commits one row and then holds an IMMEDIATE transaction with a
        // written but uncommitted row while Alt+B runs.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
        other.setDatabaseName(QString::fromStdString(Path()));
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec("INSERT INTO PrivTel (UserID, Name) VALUES (1, 'Committed')"));
        ASSERT_TRUE(q.exec("BEGIN IMMEDIATE"));
        ASSERT_TRUE(q.exec("INSERT INTO PrivTel (UserID, Name) VALUES (1, 'In flight')"));
        Press(Qt::Key_B, Qt::AltModifier);
        // COMMIT runs only after the backup. The archive therefore holds 2 seeded + 1 committed =
        // 3 rows, and none named 'In flight'.
        ASSERT_TRUE(q.exec("COMMIT"));
    }
    // Called after the block has closed the connection, so the name is no longer in use.
    QSqlDatabase::removeDatabase("other");
    EXPECT_EQ(messages_, QStringList{Texts::BackupDone});
    ASSERT_EQ(Archives().size(), 1);
    EXPECT_EQ(CountInArchive(Archives()[0], "SELECT Count(*) FROM PrivTel"), 3);
    EXPECT_EQ(
        CountInArchive(Archives()[0], "SELECT Count(*) FROM PrivTel WHERE Name = 'In flight'"), 0);
}

TEST_F(BackupFixture, AnUnusableBackupFolderIsReportedAndNothingElseChanges) {
    // A plain file takes the folder's name without its trailing slash, so the Backup folder cannot
    // be created there.
    QFile blocker(BackupFolder().chopped(1)); // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Press(Qt::Key_B, Qt::AltModifier);
    EXPECT_EQ(messages_, QStringList{Texts::BackupFailed});
    EXPECT_EQ(captions_, QStringList{Texts::WarningCaption});
    // After the failure the window's data stays open with the two seeded rows.
    EXPECT_TRUE(form_->Database().qTel.Active());
    EXPECT_EQ(form_->Database().qTel.RecordCount(), 2);
}

TEST_F(BackupFixture, APendingRecordIsSavedFirstOnlyWhenTheUserAgrees) {
    // F6 starts a new record and a name is typed, leaving an unsaved record pending when Alt+B
    // asks to save first.
    Press(Qt::Key_F6);
    form_->EName->insert("Sara");
    AnswerTalking({kResultNo});
    // Answering No cancels the backup. Press returns what was spoken: a tab, then Texts::Cancelled
    // without its last character.
    EXPECT_EQ(Press(Qt::Key_B, Qt::AltModifier), "\t" + Texts::Cancelled.chopped(1));
    EXPECT_TRUE(form_->Database().qTel.Editing());
    EXPECT_EQ(form_->EName->text(), "Sara");
    EXPECT_TRUE(Archives().isEmpty());

    // Yes saves the record and Ok acknowledges. The save question then appears twice in messages_,
    // once for each Alt+B, before BackupDone.
    AnswerTalking({kResultYes, kResultOk});
    Press(Qt::Key_B, Qt::AltModifier);
    EXPECT_FALSE(form_->Database().qTel.Editing());
    EXPECT_EQ(messages_,
              (QStringList{Texts::SaveBeforeBackup, Texts::SaveBeforeBackup, Texts::BackupDone}));
    EXPECT_EQ(form_->Database().qTel.FieldByName("Name").toString(), "Sara");
    ASSERT_EQ(Archives().size(), 1);
    EXPECT_EQ(CountInArchive(Archives()[0], "SELECT Count(*) FROM PrivTel WHERE Name = 'Sara'"), 1);
}

TEST_F(BackupFixture, AltRPutsTheChosenArchiveBackAndKeepsACopyOfTheCurrentData) {
    // An archive from before passwords were hashed, with a second user active
    // who has a contact of his own.
    QSqlQuery(form_->Database().CnMain)
        .exec("INSERT INTO PrivUser (Name, Password, Active, Def) VALUES ('Ali', 'a', 1, 0)");
    QSqlQuery(form_->Database().CnMain)
        .exec("INSERT INTO PrivTel (UserID, Name) SELECT UserSN, 'Ali''s' FROM PrivUser"
              " WHERE Name = 'Ali'");
    // The archive made here holds 3 contacts (two seeded, one of Ali's) and 1 appointment. The two
    // rows added next exist only in the live database, making 5.
    Press(Qt::Key_B, Qt::AltModifier);
    ASSERT_EQ(Archives().size(), 1);
    QSqlQuery(form_->Database().CnMain)
        .exec("INSERT INTO PrivTel (UserID, Name) VALUES (1, 'Later'), (1, 'Later too')");
    form_->RefreshFilters({}, TRefreshTarget::Both);
    ASSERT_EQ(form_->Database().qTel.RecordCount(), 5); // both users' rows, the later ones too

    QString listed;
    // The list dialog is answered by moving down one item and pressing Return. The chosen name is
    // kept to tell it apart from the copy that restoring writes.
    AnswerModal([&listed](QDialog& dialog) {
        auto& list = static_cast<TfrmRestor&>(dialog);
        QTest::keyClick(list.FileListBox1, Qt::Key_Down);
        listed = list.FileListBox1->currentItem()->text();
        QTest::keyClick(list.FileListBox1, Qt::Key_Return);
    });
    // Yes answers the ConfirmRestore question.
    AnswerTalking({kResultYes});
    const QString said = Press(Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(messages_, (QStringList{Texts::BackupDone, Texts::ConfirmRestore}));
    // The spoken result counts the restored contacts and appointments, three and one.
    EXPECT_TRUE(said.contains(Texts::Restored + QString::fromUtf16(u"سه") + Texts::ContactsSuffix +
                              QString::fromUtf16(u"يك") + Texts::AppointmentsSuffix))
        << said.toStdString();
    EXPECT_EQ(Count("SELECT Count(*) FROM PrivTel"), 3);
    // No one's records show without their password, and no password stays in clear.
    EXPECT_EQ(form_->Database().qTel.RecordCount(), 2);
    EXPECT_EQ(Count("SELECT Count(*) FROM PrivUser WHERE Active = 1"), 1);
    QSqlQuery stored(form_->Database().CnMain);
    stored.exec("SELECT Password FROM PrivUser WHERE Name = 'Ali'");
    ASSERT_TRUE(stored.next());
    // Ali's password no longer matches the clear 'a', but VerifyPassword still accepts "a" against
    // what is stored.
    EXPECT_TRUE(VerifyPassword("a", stored.value(0).toString()));
    // The one archive other than the chosen one is the copy of the data as it stood before the
    // restore: all 5 rows.
    QStringList copies = Archives();
    copies.removeAll(listed);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(CountInArchive(copies[0], "SELECT Count(*) FROM PrivTel"), 5);
}

// Escape closes the list before any question is asked, so only BackupDone appears and the 3 rows
// (two seeded plus x) remain.
TEST_F(BackupFixture, EscapeInTheListRestoresNothing) {
    Press(Qt::Key_B, Qt::AltModifier);
    QSqlQuery(form_->Database().CnMain).exec("INSERT INTO PrivTel (UserID, Name) VALUES (1, 'x')");
    AnswerModal([](QDialog& dialog) {
        auto& list = static_cast<TfrmRestor&>(dialog);
        QTest::keyClick(list.FileListBox1, Qt::Key_Down);
        QTest::keyClick(list.FileListBox1, Qt::Key_Escape);
    });
    Press(Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(messages_, QStringList{Texts::BackupDone});
    EXPECT_EQ(Count("SELECT Count(*) FROM PrivTel"), 3);
}

// Another program holding the database keeps its log alive: the files are not
// swapped under it, and the window carries on with the data it had.
TEST_F(BackupFixture, RestoringIsRefusedWhileAnotherConnectionHoldsTheDatabase) {
    Press(Qt::Key_B, Qt::AltModifier);
    QSqlQuery(form_->Database().CnMain).exec("INSERT INTO PrivTel (UserID, Name) VALUES (1, 'x')");
    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
        other.setDatabaseName(QString::fromStdString(Path()));
        ASSERT_TRUE(other.open());
        // Running a query makes the second connection actually read the database file. With that
        // connection open, RestoreBackup returns false even after the user confirms.
        QSqlQuery(other).exec("SELECT Count(*) FROM PrivTel");
        AnswerTalking({kResultYes});
        EXPECT_FALSE(form_->RestoreBackup(BackupFolder() + Archives()[0]));
    }
    QSqlDatabase::removeDatabase("other");
    EXPECT_EQ(messages_,
              (QStringList{Texts::BackupDone, Texts::ConfirmRestore, Texts::RestoreFailed}));
    EXPECT_EQ(Count("SELECT Count(*) FROM PrivTel"), 3);
    // Both the file and the window still show the three rows from before.
    EXPECT_EQ(form_->Database().qTel.RecordCount(), 3);
}

// Answering No restores nothing and writes no copy, so the archive list keeps its single entry.
TEST_F(BackupFixture, RestoringIsCancelledByNo) {
    Press(Qt::Key_B, Qt::AltModifier);
    QSqlQuery(form_->Database().CnMain).exec("INSERT INTO PrivTel (UserID, Name) VALUES (1, 'x')");
    AnswerTalking({kResultNo});
    EXPECT_FALSE(form_->RestoreBackup(BackupFolder() + Archives()[0]));
    EXPECT_EQ(Count("SELECT Count(*) FROM PrivTel"), 3);
    EXPECT_EQ(Archives().size(), 1);
}

TEST_F(BackupFixture, ABadArchiveChangesNothingAndSaysWhy) {
    // The bad archives below are written straight into this folder, which Alt+B has not yet
    // created.
    QDir().mkpath(BackupFolder());
    // A real SQLite file holding only a Notes table: a database, but not one with this program's
    // tables.
    QByteArray sqliteWithoutOurTables;
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("other.db");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "foreign");
            db.setDatabaseName(path);
            db.open();
            QSqlQuery(db).exec("CREATE TABLE Notes (Text VARCHAR(10))");
        }
        QSqlDatabase::removeDatabase("foreign");
        sqliteWithoutOurTables = ReadFile(path);
    }
    Press(Qt::Key_B, Qt::AltModifier);
    const QByteArray good = CheckArchive(BackupFolder() + Archives()[0]).Database;
    ASSERT_FALSE(good.isEmpty());
    QByteArray damaged = good;
    // Flips bits in every seventh byte from offset 100 to the end. The data stays in the archive
    // at the expected path but no longer reads as a sound database.
    for (qsizetype at = 100; at < damaged.size(); at += 7)
        damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);

    struct Case {
        const char* name;
        std::map<std::string, QByteArray> files; // empty: not a ZIP file at all
        QString message;
    } cases[] = {
        {"OrgText.ZIP", {}, Texts::ArchiveUnreadable},
        {"OrgTwo.ZIP", {{"a.db", good}, {"b.db", good}}, Texts::ArchiveNotOurs},
        {"OrgNotes.ZIP", {{"Database/Pravate.db", "just some notes"}}, Texts::ArchiveNotOurs},
        {"OrgForeign.ZIP",
         {{"Database/Pravate.db", sqliteWithoutOurTables}},
         Texts::ArchiveNotOurs},
        {"OrgDamaged.ZIP", {{"Database/Pravate.db", damaged}}, Texts::ArchiveDamaged},
    };
    // The live database file is compared byte for byte after all the cases, so no refused archive
    // may have altered it.
    const QByteArray before = ReadFile(QString::fromStdString(Path()));
    for (const Case& c : cases) {
        const QString path = BackupFolder() + c.name;
        if (c.files.empty()) {
            QFile text(path);
            text.open(QIODevice::WriteOnly);
            text.write("not an archive");
        } else {
            WriteZip(path, c.files);
        }
        // Cleared per case so each refusal must produce exactly one message, the one matching its
        // cause.
        messages_.clear();
        EXPECT_FALSE(form_->RestoreBackup(path)) << c.name;
        EXPECT_EQ(messages_, QStringList{c.message}) << c.name;
    }
    EXPECT_EQ(ReadFile(QString::fromStdString(Path())), before);
    EXPECT_EQ(Count("SELECT Count(*) FROM PrivTel"), 2);
    EXPECT_TRUE(form_->Database().qTel.Active());
}

// An archive whose one file claims to be larger than any database is refused
// before a byte of it is read.
TEST(CheckArchive, AnOversizedFileIsRefusedUnread) {
    QTemporaryDir dir;
    const QString path = dir.filePath("big.zip");
    WriteZip(path, {{"Database/Pravate.db", QByteArray(1000, 'x')}});
    QByteArray zip = ReadFile(path);
    // The uncompressed size in the local header (offset 22) and in the
    // central directory entry (offset 24 after its signature).
    const quint32 huge = 0x7FFFFFFF;
    // Both the local header and the central directory entry are patched, so the two size fields
    // agree on the huge value. The check must refuse on size rather than read the 1000 real bytes.
    qToLittleEndian(huge, zip.data() + 22);
    // The central directory entry is found by searching for its signature.
    const qsizetype central = zip.indexOf(QByteArray("PK\x01\x02", 4));
    ASSERT_GT(central, 0);
    qToLittleEndian(huge, zip.data() + central + 24);
    EXPECT_EQ(CheckArchiveBytes(zip).Problem, TArchiveProblem::TooLarge);
}

// A stored file whose bytes no longer match its checksum is refused as unreadable,
// whatever the bytes look like.
TEST(CheckArchive, AChecksumMismatchIsRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath("crc.zip");
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE, &error);
    const QByteArray text(4000, 'x');
    const zip_int64_t index =
        zip_file_add(archive, "Database/Pravate.db",
                     zip_source_buffer(archive, text.constData(), text.size(), 0), 0);
    // ZIP_CM_STORE keeps the 4000 x bytes uncompressed in the file, so they can be found and
    // altered in place.
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    ASSERT_EQ(zip_close(archive), 0);
    QByteArray zip = ReadFile(path);
    const qsizetype at = zip.indexOf(QByteArray(100, 'x'));
    ASSERT_GT(at, 0);
    // Changing one byte inside the stored run leaves every size intact, but the CRC no longer
    // matches.
    zip[at + 50] = 'y';
    EXPECT_EQ(CheckArchiveBytes(zip).Problem, TArchiveProblem::Unreadable);
    // An empty byte array must not be accepted either.
    EXPECT_NE(CheckArchiveBytes(QByteArray()).Problem, TArchiveProblem::None);
}

} // namespace

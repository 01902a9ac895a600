#include "OrganizerDatabase.h"

#include "TempHome.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads the whole file as raw bytes, so a test can compare a file before and after the constructor
// has seen it.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class OrganizerDatabaseFixture : public testing::Test {
protected:
    // Every test uses the same file name inside the fixture's own temporary home, so no two tests
    // share a database.
    std::string Path() const { return home_.Path() + "Database/Pravate.db"; }

    // Users: the default Guest (1), then "Ali" (2) and "Sara" (3), with the given activity.
    std::unique_ptr<TOrganizerDatabase> OpenWithUsers(bool aliActive, bool saraActive) {
        // Constructing on a new path creates the schema and the Guest row before the two inserts
        // run; the inserts use plain SQL on CnMain, past any dataset.
        auto db = std::make_unique<TOrganizerDatabase>(Path());
        QSqlQuery q(db->CnMain);
        q.exec(
            QString("INSERT INTO PrivUser (Name, Password, Active, Def) VALUES ('Ali', 'a', %1, 0)")
                .arg(aliActive));
        q.exec(QString(
                   "INSERT INTO PrivUser (Name, Password, Active, Def) VALUES ('Sara', 's', %1, 0)")
                   .arg(saraActive));
        return db;
    }

    TempHome home_;
};

TEST_F(OrganizerDatabaseFixture, AFreshFileHoldsTheSchemaAndTheDefaultUser) {
    TOrganizerDatabase db(Path());
    db.qUser.Open();
    // ASSERT, because the field checks below read the current record and mean nothing if the table
    // is empty.
    ASSERT_EQ(db.qUser.RecordCount(), 1);
    EXPECT_EQ(db.qUser.FieldByName("Name").toString(), "Guest");
    EXPECT_TRUE(db.qUser.FieldByName("Def").toBool());
    EXPECT_TRUE(db.qUser.FieldByName("Active").toBool());
    EXPECT_EQ(db.qUser.KeyField(), "UserSN");
    // An empty condition and an empty diary condition still open qTel and qSar, which must be open
    // before FieldNames reports their columns.
    db.RefreshFilters({}, TRefreshTarget::Both, {});
    EXPECT_EQ(db.qTel.FieldNames(),
              QStringList({"PrivTelSN", "UserID", "Name", "TelManzel", "TelKar", "Fax", "Mobile",
                           "Email", "WebSite", "AddressManzel", "AddressKar", "Doc"}));
    EXPECT_EQ(db.qSar.FieldNames(),
              QStringList({"PrivSarResidSn", "UserID", "Checked", "Date", "Time", "Name",
                           "DocGharar", "NatijehGharar", "Doc"}));
    QSqlQuery mode(db.CnMain);
    mode.exec("PRAGMA journal_mode");
    mode.next();
    // The journal mode is asked of the connection itself, so WAL is what SQLite really uses.
    EXPECT_EQ(mode.value(0).toString(), "wal");
}

TEST_F(OrganizerDatabaseFixture, ActiveUsersAndTheStartUpReset) {
    // With Ali inactive and Sara active the active ids are 1 and 3, giving "(1, 3, -1)"; the
    // trailing -1 keeps "In (...)" valid even when nobody is active, as "(-1)" shows below.
    auto db = OpenWithUsers(false, true);
    EXPECT_EQ(db->ActiveUserCount(), 2);
    EXPECT_EQ(db->ActiveUserList(), "(1, 3, -1)");
    // ResetUsers leaves only the default user active, so Sara's 3 drops out.
    db->ResetUsers();
    EXPECT_EQ(db->ActiveUserList(), "(1, -1)");
    EXPECT_EQ(db->FirstActiveUserID(), 1);
    // The counts below follow this direct UPDATE with no reopen of qUser in between.
    QSqlQuery(db->CnMain).exec("UPDATE PrivUser SET Active = 0");
    EXPECT_EQ(db->ActiveUserCount(), 0);
    EXPECT_EQ(db->ActiveUserList(), "(-1)");
    // FirstActiveUserID gives -1 when no user is active, the same sentinel the list uses.
    EXPECT_EQ(db->FirstActiveUserID(), -1);
}

TEST_F(OrganizerDatabaseFixture, RefreshFiltersBuildsTheStatementsOfBothPages) {
    auto db = OpenWithUsers(false, true);
    // Done selects Checked<>0; the two dates travel as :DiaryFrom and :DiaryTo parameters, never
    // inside the SQL text.
    const TSqlCondition diary =
        TOrganizerDatabase::DiaryCondition("1390/01/01", "1390/01/30", TDiaryState::Done);
    struct Case {
        QString condition;
        TRefreshTarget target;
        QString telWhere;
        QString sarWhere;
    };
    // Both statements always start with the active-user clause, here "(1, 3, -1)" because Ali is
    // inactive.
    const QString users = "Where (UserID In (1, 3, -1))";
    const QString range = " And ((Date>=:DiaryFrom) And (Date<=:DiaryTo) And (Checked<>0))";
    // The target decides where the extra condition goes: PhoneBook adds it to qTel only, Diary to
    // qSar only, Both to both, while qSar always keeps the diary range after it.
    const Case cases[] = {
        {"", TRefreshTarget::Both, users, users + range},
        {"Name Like '%a%'", TRefreshTarget::PhoneBook, users + " And (Name Like '%a%')",
         users + range},
        {"Name Like '%a%'", TRefreshTarget::Diary, users, users + " And (Name Like '%a%')" + range},
        {"Name Like '%a%'", TRefreshTarget::Both, users + " And (Name Like '%a%')",
         users + " And (Name Like '%a%')" + range},
    };
    for (const Case& c : cases) {
        db->RefreshFilters(c.condition, c.target, diary);
        // Whole statements are compared, so a condition left over from an earlier case would show
        // up as a mismatch.
        EXPECT_EQ(db->qTel.SQL(), "Select * From PrivTel\n" + c.telWhere);
        EXPECT_EQ(db->qSar.SQL(), "Select * From PrivSarResid\n" + c.sarWhere);
        // Both datasets are open after every call, including the one the target left out.
        EXPECT_TRUE(db->qTel.Active() && db->qSar.Active());
    }
    // NotDone turns the check into Checked=0, and All drops it entirely.
    EXPECT_EQ(TOrganizerDatabase::DiaryCondition("a", "b", TDiaryState::NotDone),
              (TSqlCondition{" And ((Date>=:DiaryFrom) And (Date<=:DiaryTo) And (Checked=0))",
                             {{":DiaryFrom", "a"}, {":DiaryTo", "b"}}}));
    EXPECT_EQ(TOrganizerDatabase::DiaryCondition("a", "b", TDiaryState::All),
              (TSqlCondition{" And ((Date>=:DiaryFrom) And (Date<=:DiaryTo))",
                             {{":DiaryFrom", "a"}, {":DiaryTo", "b"}}}));
}

// A quote or any other text in the range is a value to compare with, never SQL.
TEST_F(OrganizerDatabaseFixture, TheRangeIsComparedAsTextWhateverItHolds) {
    // Neither added user is active, so only Guest rows with UserID 1 can be listed.
    auto db = OpenWithUsers(false, false);
    QSqlQuery(db->CnMain)
        .exec("INSERT INTO PrivSarResid (UserID, Checked, Date, Name) VALUES (1, 0, '1390/01/05', "
              "'a')");
    // Each From value holds a quote; qSar still opening shows the statement stayed well formed
    // with it bound as a value.
    for (const QString& hostile : {QStringLiteral("1390/01/01'"), QStringLiteral("' OR 1=1 --"),
                                   QStringLiteral("1390/01/01') Or ('1'='1")}) {
        db->RefreshFilters(
            {}, TRefreshTarget::Both,
            TOrganizerDatabase::DiaryCondition(hostile, "1390/01/30", TDiaryState::All));
        EXPECT_TRUE(db->qSar.Active()) << hostile.toStdString();
    }
    // Compared as text, "1390/01/05'" sorts just after "1390/01/05", so the row dated 1390/01/05
    // falls inside the range and is the one record listed.
    db->RefreshFilters(
        {}, TRefreshTarget::Both,
        TOrganizerDatabase::DiaryCondition("1390/01/01", "1390/01/05'", TDiaryState::All));
    EXPECT_EQ(db->qSar.RecordCount(), 1);
    EXPECT_EQ(QSqlQuery(db->CnMain).exec("SELECT 1 FROM PrivSarResid"),
              true); // the table is still there
}

TEST_F(OrganizerDatabaseFixture, OnlyActiveUsersRowsInRangeAreListed) {
    auto db = OpenWithUsers(false, true);
    QSqlQuery q(db->CnMain);
    // Each row passes or fails one rule: guest done passes, guest open fails Done, ali belongs to
    // inactive user 2, and sara late is dated after To.
    q.exec("INSERT INTO PrivSarResid (UserID, Checked, Date, Name) VALUES"
           " (1, 1, '1390/01/05', 'guest done'), (1, 0, '1390/01/06', 'guest open'),"
           " (2, 1, '1390/01/05', 'ali'), (3, 1, '1390/02/01', 'sara late')");
    // Collects the Name of every row qSar holds, by row index.
    const auto names = [&] {
        QStringList list;
        for (int r = 0; r < db->qSar.RecordCount(); ++r)
            list << db->qSar.Value(r, db->qSar.FieldIndex("Name")).toString();
        return list;
    };
    db->RefreshFilters(
        {}, TRefreshTarget::Both,
        TOrganizerDatabase::DiaryCondition("1390/01/01", "1390/01/30", TDiaryState::Done));
    EXPECT_EQ(names(), QStringList({"guest done"}));
    // With From after To no date can satisfy both comparisons, so even All lists nothing.
    db->RefreshFilters(
        {}, TRefreshTarget::Both,
        TOrganizerDatabase::DiaryCondition("1390/01/30", "1390/01/01", TDiaryState::All));
    EXPECT_TRUE(names().isEmpty()); // From after To
}

TEST_F(OrganizerDatabaseFixture, SortOrderSurvivesRefresh) {
    auto db = OpenWithUsers(false, false);
    QSqlQuery(db->CnMain)
        .exec("INSERT INTO PrivTel (UserID, Name) VALUES (1, 'b'), (1, 'c'), (1, 'a')");
    db->RefreshFilters({}, TRefreshTarget::Both, {});
    // The sort is set on the already open dataset, and the refresh with a new filter must keep it.
    db->qTel.SetSort("Name DESC");
    db->RefreshFilters("Name <> 'b'", TRefreshTarget::PhoneBook, {});
    EXPECT_EQ(db->qTel.Sort(), "Name DESC");
    // The filter drops 'b'; under Name DESC, 'c' comes before 'a' and is the current record.
    ASSERT_EQ(db->qTel.RecordCount(), 2);
    EXPECT_EQ(db->qTel.FieldByName("Name").toString(), "c");
}

TEST_F(OrganizerDatabaseFixture, ShutDownActivatesTheFirstUser) {
    auto db = OpenWithUsers(false, false);
    // Every user, Guest included, is made inactive before ActivateFirstUser runs.
    QSqlQuery(db->CnMain).exec("UPDATE PrivUser SET Active = 0");
    // qUser is reopened so its rows match what the direct UPDATE left.
    db->qUser.Open();
    db->ActivateFirstUser();
    // Only user 1 comes back active.
    EXPECT_EQ(db->ActiveUserList(), "(1, -1)");
}

TEST_F(OrganizerDatabaseFixture, AFileThatIsNotOursIsLeftUntouched) {
    std::filesystem::create_directories(home_.Path() + "Database");
    const std::string garbage =
        "This is not a database at all, just text.\n" + std::string(5000, 'x');
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    // Three foreign files: plain text, a zero-byte file, and a valid SQLite file whose only table
    // is not the organizer's.
    const Case cases[] = {
        {"text", [&] { std::ofstream(Path(), std::ios::binary) << garbage; }},
        {"empty", [&] { std::ofstream(Path(), std::ios::binary); }},
        {"other database",
         [&] {
             {
                 // The inner block destroys this QSqlDatabase handle before removeDatabase, as Qt
                 // requires for the connection to be removed while not in use.
                 auto other = QSqlDatabase::addDatabase("QSQLITE", "other");
                 other.setDatabaseName(QString::fromStdString(Path()));
                 other.open();
                 QSqlQuery(other).exec("CREATE TABLE Something (x)");
                 other.close();
             }
             QSqlDatabase::removeDatabase("other");
         }},
    };
    for (const Case& c : cases) {
        // Each case starts with no file, so a file left by the previous case cannot decide this
        // one.
        std::filesystem::remove(Path());
        c.make();
        const std::string before = ReadBytes(Path());
        try {
            // The constructor must throw TStartupError; reaching the next line means it accepted
            // the file.
            TOrganizerDatabase db(Path());
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const TStartupError& error) {
            // The error text must name the file's path.
            EXPECT_NE(std::string(error.what()).find(Path()), std::string::npos) << error.what();
        }
        // The bytes must be identical: a refused open writes nothing into the file.
        EXPECT_EQ(ReadBytes(Path()), before) << c.what;
    }
}

int Synchronous(const QSqlDatabase& connection) {
    QSqlQuery query(connection);
    query.exec("PRAGMA synchronous");
    return query.next() ? query.value(0).toInt() : -1;
}

// Every connection the organizer makes syncs the log at each commit.
TEST_F(OrganizerDatabaseFixture, CommitsAreSyncedToTheDisk) {
    // SQLite reports the FULL level as 2.
    constexpr int kFull = 2;
    TOrganizerDatabase db(Path());
    EXPECT_EQ(Synchronous(db.CnMain), kFull);
    // After Reconnect, CnMain must still report FULL.
    db.Reconnect();
    EXPECT_EQ(Synchronous(db.CnMain), kFull);
}

// The process dies when the connection's next transaction is about to commit.
void KillAtCommit(const QSqlDatabase& connection) {
    // The Qt SQLite driver's handle is a QVariant holding a sqlite3 pointer; constData exposes
    // that storage, which is read as the pointer.
    sqlite3* handle = *static_cast<sqlite3* const*>(connection.driver()->handle().constData());
    // SQLite calls the commit hook just before a transaction commits; SIGKILL ends the process
    // there, so the return value that would let the commit go on is never used.
    sqlite3_commit_hook(
        handle,
        [](void*) {
            raise(SIGKILL);
            return 0;
        },
        nullptr);
}

// A process killed while it posts keeps every record it posted before and
// nothing of the one it was posting: killed between two posts, and inside a
// post, after its statement ran and before its commit.
TEST_F(OrganizerDatabaseFixture, RecordsPostedBeforeAKillSurviveIt) {
    constexpr int kPosted = 40;
    const struct {
        const char* where;
        bool insidePost;
    } cases[] = {{"between posts", false}, {"inside a post", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // A fresh Database folder for each case, so the second case never counts rows left by the
        // first.
        std::filesystem::remove_all(home_.Path() + "Database");
        std::filesystem::create_directories(home_.Path() + "Database");
        { TOrganizerDatabase create(Path()); }
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child never returns into gtest: every path ends in SIGKILL, which also skips
        // destructors, so no connection is closed cleanly.
        if (child == 0) {
            TOrganizerDatabase db(Path());
            db.RefreshFilters({}, TRefreshTarget::Both, {});
            for (int i = 0; i < kPosted; ++i) {
                db.qTel.Append();
                db.qTel.SetFieldByName("UserID", 1);
                db.qTel.SetFieldByName("Name", QString("contact %1").arg(i));
                db.qTel.Post();
            }
            // A further appended record: between posts it is still unposted at the kill, and
            // inside a post the hook kills at its commit.
            db.qTel.Append();
            db.qTel.SetFieldByName("UserID", 1);
            db.qTel.SetFieldByName("Name", "never committed");
            if (c.insidePost) {
                KillAtCommit(db.CnMain);
                db.qTel.Post();
            }
            raise(SIGKILL);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // The child must have died by a signal and not by exiting normally.
        ASSERT_TRUE(WIFSIGNALED(status));
        // Reopening in the parent has to cope with whatever the killed child left in the file and
        // its log.
        TOrganizerDatabase db(Path());
        QSqlQuery names(db.CnMain);
        names.exec("SELECT Name FROM PrivTel ORDER BY PrivTelSN");
        QStringList stored;
        while (names.next())
            stored << names.value(0).toString();
        // Exactly kPosted rows means no posted record was lost and "never committed" did not get
        // in.
        ASSERT_EQ(stored.size(), kPosted) << stored.join(", ").toStdString();
        EXPECT_EQ(stored.front(), "contact 0");
        EXPECT_EQ(stored.back(), QString("contact %1").arg(kPosted - 1));
    }
}

} // namespace

/*
 * Checks TDataSet against an in-memory SQLite table: sorting, the browse, insert and edit states,
 * posting and cancelling, deleting, its event hooks and the errors it throws when misused. Each
 * test gets a fresh named connection and a table of three rows inserted as "b", "a", "C" (Ids 1 to
 * 3, Flag 0), opened through a data set over "Select * From T". Names() reads the rows in the data
 * set's current order, while StoredRows() counts what the table itself holds, so the two show
 * apart what the data set displays and what reached the database.
 */
#include "DataSet.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// An in-memory table with a key, a text and a NOT NULL flag.
class DataSetFixture : public testing::Test {
protected:
    void SetUp() override {
        db_ = QSqlDatabase::addDatabase("QSQLITE", "dataset-test");
        db_.setDatabaseName(":memory:");
        ASSERT_TRUE(db_.open());
        QSqlQuery q(db_);
        ASSERT_TRUE(q.exec("CREATE TABLE T (Id INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT,"
                           " Flag BOOLEAN NOT NULL DEFAULT 0)"));
        // The rows go in out of alphabetical order so a sort visibly reorders them; AUTOINCREMENT
        // gives them Ids 1, 2 and 3.
        for (const char* name : {"b", "a", "C"})
            ASSERT_TRUE(q.exec(QString("INSERT INTO T (Name) VALUES ('%1')").arg(name)));
        data_ = std::make_unique<TDataSet>(db_, "qT");
        data_->SetSQL("Select * From T");
        data_->Open();
    }
    void TearDown() override {
        data_.reset();
        db_.close();
        // The copy held here is dropped before removeDatabase so no handle to the connection is
        // still in use when it is removed.
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase("dataset-test");
    }
    QStringList Names() const {
        QStringList names;
        for (int r = 0; r < data_->RecordCount(); ++r)
            names << data_->Value(r, data_->FieldIndex("Name")).toString();
        return names;
    }
    int StoredRows() {
        QSqlQuery q(db_);
        q.exec("SELECT COUNT(*) FROM T");
        q.next();
        return q.value(0).toInt();
    }

    QSqlDatabase db_;
    std::unique_ptr<TDataSet> data_;
};

TEST_F(DataSetFixture, SortsByOneOrMoreKeysAndKeepsTheCurrentRecord) {
    // Row 1 in insertion order is "a"; after sorting by Name DESC it sits at row 2, yet it stays
    // the current record.
    data_->MoveTo(1); // "a"
    data_->SetSort("Name DESC");
    // "C" sorts above "b" here and after "b" in the next sort, so names compare without regard to
    // case.
    EXPECT_EQ(Names(), QStringList({"C", "b", "a"}));
    EXPECT_EQ(data_->FieldByName("Name").toString(), "a");
    data_->SetSort("Flag ASC, Name");
    EXPECT_EQ(Names(), QStringList({"a", "b", "C"}));
    // A sort on an unknown field keeps all three rows rather than losing them.
    data_->SetSort("NoSuchField DESC");
    EXPECT_EQ(data_->RecordCount(), 3);
}

TEST_F(DataSetFixture, InsertThenCancelLeavesNothingBehind) {
    data_->MoveTo(1);
    data_->Insert();
    EXPECT_EQ(data_->State(), TDataSetState::Insert);
    // The pending row counts in RecordCount before it is posted.
    EXPECT_EQ(data_->RecordCount(), 4);
    data_->Cancel();
    EXPECT_EQ(data_->State(), TDataSetState::Browse);
    EXPECT_EQ(Names(), QStringList({"b", "a", "C"}));
    EXPECT_EQ(StoredRows(), 3);
}

TEST_F(DataSetFixture, PostedInsertGetsItsKeyAndTheTableDefaults) {
    data_->Append();
    data_->SetFieldByName("Name", "d");
    data_->Post();
    // Id 4 follows Ids 1 to 3, and Flag reads back as the table default of 0, so the posted record
    // is read back from the table.
    EXPECT_EQ(data_->FieldByName("Id").toInt(), 4);
    EXPECT_EQ(data_->FieldByName("Flag").toInt(), 0);
    EXPECT_EQ(StoredRows(), 4);
}

TEST_F(DataSetFixture, EditThenCancelRestoresTheRecord) {
    data_->Edit();
    data_->SetFieldByName("Name", "changed");
    data_->Cancel();
    EXPECT_EQ(data_->FieldByName("Name").toString(), "b");
}

TEST_F(DataSetFixture, AFailedPostKeepsTheEditAndItsBuffer) {
    data_->Edit();
    data_->SetFieldByName("Name", "kept");
    // A null Flag makes the database refuse the post.
    data_->SetFieldByName("Flag", QVariant()); // violates NOT NULL
    EXPECT_THROW(data_->Post(), TDatabaseError);
    EXPECT_EQ(data_->State(), TDataSetState::Edit);
    EXPECT_EQ(data_->FieldByName("Name").toString(), "kept");
}

TEST_F(DataSetFixture, DeleteRemovesTheRowAndScrolls) {
    int scrolls = 0;
    data_->AfterScroll = [&](TDataSet&) { ++scrolls; };
    data_->Last();
    // Deleting the last of three rows leaves row 1 current; the two scrolls are the one from Last
    // and the one from Delete.
    data_->Delete();
    EXPECT_EQ(StoredRows(), 2);
    EXPECT_EQ(data_->RecNo(), 1);
    EXPECT_EQ(scrolls, 2);
}

TEST_F(DataSetFixture, EventsFireInTheirOrder) {
    QStringList log;
    data_->AfterInsert = [&](TDataSet&) { log << "insert"; };
    data_->AfterEdit = [&](TDataSet&) { log << "edit"; };
    data_->BeforePost = [&](TDataSet& ds) {
        log << "before-post";
        ds.SetFieldByName("Name", "stamped");
    };
    data_->AfterPost = [&](TDataSet&) { log << "post"; };
    data_->AfterCancel = [&](TDataSet&) { log << "cancel"; };
    data_->Insert();
    data_->Post();
    data_->Edit();
    data_->Cancel();
    EXPECT_EQ(log, QStringList({"insert", "before-post", "post", "edit", "cancel"}));
    // The name set in BeforePost is the one that gets stored.
    EXPECT_EQ(data_->FieldByName("Name").toString(), "stamped");
}

TEST_F(DataSetFixture, MisuseIsReportedNotCrashed) {
    EXPECT_THROW(data_->SetFieldByName("Name", "x"), TDatabaseError); // browsing
    EXPECT_THROW(data_->FieldByName("Missing"), TDatabaseError);
    EXPECT_THROW(data_->SetSQL("Select 1"), TDatabaseError); // open
    data_->Close();
    EXPECT_THROW(data_->Next(), TDatabaseError);
    // A closed data set reports -1 as its record number.
    EXPECT_EQ(data_->RecNo(), -1);
}

} // namespace

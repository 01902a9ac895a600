// The users page driven by keys: adding, renaming, deleting and activating
// users, with passwords kept only as hashes.

#include "CommandTexts.h"
#include "GetPassword.h"
#include "Passwords.h"
#include "Texts.h"
#include "WindowFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

namespace {

// HashPassword gives a different string each time for the same text, so a password is checked by
// VerifyPassword against the stored hash, never by hashing again and comparing strings.
TEST(Passwords, OnlyTheExactTextVerifies) {
    const QString hash = HashPassword(QStringLiteral(u"Pa55 رمز"));
    EXPECT_TRUE(IsPasswordHash(hash));
    EXPECT_NE(hash, HashPassword(QStringLiteral(u"Pa55 رمز"))) << "each hash has its own salt";
    // Only the exact text passes: a changed letter case, a prefix of the password and an empty
    // string are each refused.
    struct Case {
        const char16_t* typed;
        bool verifies;
    } cases[] = {{u"Pa55 رمز", true}, {u"pa55 رمز", false}, {u"Pa55", false}, {u"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(VerifyPassword(QString::fromUtf16(c.typed), hash), c.verifies)
            << QString::fromUtf16(c.typed).toStdString();
    // An empty password still makes a verifiable hash, which lets a user without a password, such
    // as Guest below, verify with empty text.
    EXPECT_TRUE(VerifyPassword(QString(), HashPassword(QString())));
    // A clear password in the table proves nothing, not even when typed.
    EXPECT_FALSE(VerifyPassword(QStringLiteral("abc"), QStringLiteral("abc")));
    EXPECT_FALSE(IsPasswordHash(QStringLiteral("$argon2id$not a hash")));
}

// Seeds Ali as user 7, inactive, with a password in clear, beside the Guest row the database holds
// as user 1. It opens the window on the users page with the user grid focused, so key presses act
// on users.
class UsersFixture : public WindowFixture {
protected:
    void Seed(QSqlDatabase& db) override {
        QSqlQuery q(db);
        // Stored in clear, as a database from before passwords were hashed.
        q.exec("INSERT INTO PrivUser (UserSN, Name, Password, Active, Def) VALUES"
               " (7, 'Ali', 'Pa55', 0, 0)");
        // There is one record for each owner, so counting qTel shows whose records are visible: 1
        // for Guest's alone, 2 for Guest's and Ali's. The doubled quote is SQL's escape for an
        // apostrophe.
        q.exec("INSERT INTO PrivTel (UserID, Name) VALUES (1, 'Reza'), (7, 'Ali''s friend')");
    }
    void SetUp() override {
        WindowFixture::SetUp();
        form_->Pages->setCurrentIndex(2);
        form_->GridUser->setFocus();
    }
    TDataSet& Users() { return form_->Database().qUser; }
    QString StoredPassword(const QString& name) {
        QSqlQuery q(form_->Database().CnMain);
        q.prepare("SELECT Password FROM PrivUser WHERE Name = ?");
        q.addBindValue(name);
        q.exec();
        return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }
    bool IsActive(const QString& name) {
        QSqlQuery q(form_->Database().CnMain);
        q.prepare("SELECT Active FROM PrivUser WHERE Name = ?");
        q.addBindValue(name);
        q.exec();
        return q.next() && q.value(0).toBool();
    }
    // Answers the password dialog: types each text in turn, noting whether OK
    // was enabled after it, then presses OK when it is enabled, else Cancel.
    void AnswerPassword(QStringList attempts, std::vector<bool>* okStates = nullptr) {
        // The attempts are captured by value because the answer runs later, when the program shows
        // the dialog. Clearing before each attempt keeps attempts from running together.
        AnswerModal([attempts, okStates](QDialog& dialog) {
            auto& password = static_cast<TfrmGetPassword&>(dialog);
            for (const QString& attempt : attempts) {
                password.txtPassword->clear();
                QTest::keyClicks(password.txtPassword, attempt);
                if (okStates)
                    okStates->push_back(password.btnOK->isEnabled());
            }
            (password.btnOK->isEnabled() ? password.btnOK : password.btnCancel)->click();
        });
    }
    // Locate moves the dataset's current row, and focus goes back to the grid so the next key acts
    // on that user.
    void SelectUser(const QString& name) {
        Users().Locate("Name", name);
        form_->GridUser->setFocus();
    }
};

// SetUp opened the database once before the window, and that is when Ali's clear Pa55 became a
// hash. Since every hash has its own salt, an equal string after two more opens proves the hash
// was not made again.
TEST_F(UsersFixture, ClearPasswordsAreHashedWhenTheDatabaseIsFirstOpened) {
    const QString ali = StoredPassword("Ali");
    EXPECT_TRUE(VerifyPassword("Pa55", ali));
    EXPECT_TRUE(VerifyPassword("", StoredPassword("Guest")));
    form_.reset();
    { TOrganizerDatabase again(Path()); } // a second open changes nothing
    TOrganizerDatabase db(Path());
    QSqlQuery q(db.CnMain);
    q.exec("SELECT Password FROM PrivUser WHERE Name = 'Ali'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), ali);
}

TEST_F(UsersFixture, ANewUserIsSavedWithAHashAndThePasswordIsNeverShown) {
    // F6 starts a new user with the caret in the name, and F2 saves the row.
    Press(Qt::Key_F6);
    ASSERT_TRUE(Users().Editing());
    EXPECT_EQ(QApplication::focusWidget(), form_->EUserName);
    Type("Sara");
    form_->EPassWord->setFocus();
    Type("s3cret");
    form_->EVerfiyPassword->setFocus();
    Type("s3cret");
    Press(Qt::Key_F2);
    EXPECT_FALSE(Users().Editing());
    EXPECT_TRUE(VerifyPassword("s3cret", StoredPassword("Sara")));
    EXPECT_EQ(Users().FieldByName("Name").toString(), "Sara");
    // After saving, the password box is empty and the grid has a single column, so neither the
    // typed text nor the hash is on screen.
    EXPECT_EQ(form_->EPassWord->text(), "");
    EXPECT_EQ(form_->GridUser->model()->columnCount(), 1);
}

TEST_F(UsersFixture, APasswordAndADifferentRepetitionAreNotSaved) {
    Press(Qt::Key_F6);
    Type("Sara");
    form_->EPassWord->setText("one");
    form_->EVerfiyPassword->setText("two");
    // Saving with two different texts is refused with an error caption and leaves the row in edit.
    // Escape then cancels it, and nothing reaches the table.
    Press(Qt::Key_F2);
    EXPECT_EQ(messages_, QStringList{Texts::PasswordMismatch});
    EXPECT_EQ(captions_, QStringList{Texts::ErrorCaption});
    EXPECT_TRUE(Users().Editing());
    EXPECT_TRUE(Press(Qt::Key_Escape).contains(Texts::BtnCancel));
    EXPECT_FALSE(Users().Editing());
    EXPECT_EQ(StoredPassword("Sara"), "<none>");
}

TEST_F(UsersFixture, GuestCanBeNeitherEditedNorDeleted) {
    SelectUser("Guest");
    // F7 and F8 on Guest each only speak a message, and the table keeps its two rows, Guest and
    // Ali.
    Press(Qt::Key_F7);
    Press(Qt::Key_F8);
    EXPECT_EQ(messages_, (QStringList{Texts::GuestNotEditable, Texts::GuestNotDeletable}));
    EXPECT_EQ(captions_, (QStringList{Texts::MessageCaption, Texts::MessageCaption}));
    EXPECT_FALSE(Users().Editing());
    EXPECT_EQ(Count("SELECT Count(*) FROM PrivUser"), 2);
}

TEST_F(UsersFixture, ActivatingNeedsThePasswordAndShowsTheUsersRecords) {
    SelectUser("Ali");
    std::vector<bool> okStates;
    // The answer is queued before Space opens the dialog. OK stays disabled for "pa55" and "Pa5"
    // and is enabled only for the exact "Pa55", so the dialog checks the text as it is typed.
    AnswerPassword({"pa55", "Pa5", "Pa55"}, &okStates);
    EXPECT_EQ(Press(Qt::Key_Space), "\tAli Active");
    EXPECT_EQ(okStates, (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(IsActive("Ali"));
    // Ali's UserSN 7 becomes the owner of new records, and both seeded records are shown because
    // Guest stays active.
    EXPECT_EQ(form_->FCurrentUserID, 7);
    EXPECT_EQ(form_->Database().qTel.RecordCount(), 2);

    // Deactivating needs no password; with only Guest left active, Guest
    // owns new records again.
    EXPECT_EQ(Press(Qt::Key_Space), "\tAli Not Active");
    EXPECT_FALSE(IsActive("Ali"));
    EXPECT_EQ(form_->FCurrentUserID, 1);
    EXPECT_EQ(form_->Database().qTel.RecordCount(), 1);
}

TEST_F(UsersFixture, AWrongPasswordChangesNothing) {
    SelectUser("Ali");
    // OK is disabled after the wrong text, so the answer presses Cancel: Ali stays inactive and
    // Guest keeps ownership.
    AnswerPassword({"wrong"});
    EXPECT_EQ(Press(Qt::Key_Space), "\tAli Not Active");
    EXPECT_FALSE(IsActive("Ali"));
    EXPECT_EQ(form_->FCurrentUserID, 1);

    AnswerPassword({"wrong"});
    // F8 on Ali also asks for the password. After Cancel the program says the Cancelled text
    // without its last character and deletes nothing.
    Press(Qt::Key_F8);
    EXPECT_EQ(Said(), "\t" + Texts::Cancelled.chopped(1));
    EXPECT_EQ(Count("SELECT Count(*) FROM PrivUser"), 2);
}

TEST_F(UsersFixture, SpaceOnGuestTogglesWithoutAPassword) {
    SelectUser("Guest");
    EXPECT_EQ(Press(Qt::Key_Space), "\tGuest Not Active");
    // With Guest and Ali both inactive, no record is shown.
    EXPECT_EQ(form_->Database().qTel.RecordCount(), 0);
    EXPECT_EQ(Press(Qt::Key_Space), "\tGuest Active");
    EXPECT_TRUE(modalAnswers_.empty());
    EXPECT_EQ(form_->Database().qTel.RecordCount(), 1);
}

TEST_F(UsersFixture, EditingStartsWithTheProvenPasswordSoARenameKeepsIt) {
    SelectUser("Ali");
    // F7 on Ali first asks for the password, and the proven text fills the password box. So only
    // the repetition is typed, and the rename saves without a message with the hash still
    // verifying Pa55.
    AnswerPassword({"Pa55"});
    Press(Qt::Key_F7);
    ASSERT_TRUE(Users().Editing());
    Reactivate();
    EXPECT_EQ(QApplication::focusWidget(), form_->EUserName);
    form_->EUserName->selectAll();
    Type("Ali Reza");
    form_->EVerfiyPassword->setText("Pa55");
    Press(Qt::Key_F2);
    EXPECT_TRUE(messages_.isEmpty());
    EXPECT_TRUE(VerifyPassword("Pa55", StoredPassword("Ali Reza")));
}

TEST_F(UsersFixture, DeletingTheOwnerOfNewRecordsHandsThemToAnActiveUser) {
    SelectUser("Ali");
    AnswerPassword({"Pa55"});
    // Activating makes user 7 the owner of new records. Deleting then asks for the password and a
    // spoken confirmation, which is answered yes.
    Press(Qt::Key_Space);
    ASSERT_EQ(form_->FCurrentUserID, 7);
    AnswerPassword({"Pa55"});
    AnswerTalking({kResultYes});
    Press(Qt::Key_F8);
    EXPECT_EQ(messages_, QStringList{Texts::ConfirmDelete});
    EXPECT_EQ(Said(), "\t" + Texts::Deleted.chopped(1));
    EXPECT_EQ(StoredPassword("Ali"), "<none>");
    // With Ali gone, ownership passes to Guest, the active user left.
    EXPECT_EQ(form_->FCurrentUserID, 1);
}

} // namespace

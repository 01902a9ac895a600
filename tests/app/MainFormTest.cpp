/*
 * Tests TfrmMain on a temporary home whose database holds a user and two phone rows. They cover
 * start-up state, the rules Announce applies to speech and braille, swallowing of the edit echo, a
 * page change discarding a pending insert, stamping the owner on post, and failures of the voice
 * database. The fixture fills the database through a TOrganizerDatabase that is closed before the
 * form opens, and it collects errors instead of showing them. Most tests call Activate first,
 * since braille gets nothing while the form is still starting.
 */
#include "MainForm.h"

#include "Dialog.h"
#include "FirstStart.h"
#include "TempHome.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <fstream>
#include <gtest/gtest.h>

namespace {

class MainFormFixture : public testing::Test {
protected:
    void SetUp() override {
        SeedProgramFolder(); // the settings name the built voice database
        {
            TOrganizerDatabase db(Path());
            QSqlQuery q(db.CnMain);
            q.exec("INSERT INTO PrivUser (Name, Password, Active, Def) VALUES ('Ali', 'a', 1, 0)");
            q.exec(
                "INSERT INTO PrivTel (UserID, Name, Fax) VALUES (1, 'Reza', ''), (1, 'Mina', '')");
        }
        form_ = std::make_unique<TfrmMain>(Path());
        // Errors are collected in errors_ rather than shown in a dialog.
        form_->ShowError = [this](const QString& message) { errors_ << message; };
    }
    std::string Path() const { return home_.Path() + "Database/Pravate.db"; }
    // What the speech manager was given since the last Stop, TAB-separated, as Unicode.
    QString Spoken() const { return FromAnsi(form_->StrMan().SpokenText); }
    QString Shown() const { return FromAnsi(form_->StrMan().DisplayText); }
    // Clears the start-up flags directly instead of activating the window.
    void Activate() {
        form_->FStarting = false;
        form_->FScrollMuted = false;
    }

    TempHome home_;
    std::unique_ptr<TfrmMain> form_;
    QStringList errors_;
};

TEST_F(MainFormFixture, StartUpResetsUsersAndListsOnlyTheDefaultUsersRecords) {
    EXPECT_EQ(form_->FCurrentUserID, 1);
    // At start user 1 is the current user, and the active list holds it and -1.
    EXPECT_EQ(form_->Database().ActiveUserList(), "(1, -1)");
    EXPECT_EQ(form_->Database().qTel.RecordCount(), 2);
    EXPECT_EQ(form_->windowTitle(), "Sevra 5 Organizer          ");
    EXPECT_EQ(form_->Pages->count(), 3);
    for (const TPageButtons* buttons :
         {&form_->TelButtons, &form_->SarButtons, &form_->UserButtons}) {
        // On every page Ok starts disabled and Insert enabled.
        EXPECT_FALSE(buttons->Ok->isEnabled());
        EXPECT_TRUE(buttons->Insert->isEnabled());
    }
}

TEST_F(MainFormFixture, AnnounceRules) {
    Activate();
    struct Step {
        QString text;
        bool interrupt;
        bool toBraille;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        QString spoken;
        QString shown;
        QString last;
    };
    // A trailing ~ protects a text from being cut and is not spoken. "&&&" splits the spoken part
    // from the braille part. A text with no "&&&" is shown whole when braille is asked.
    // LastSpokenText keeps the last spoken part, and blank texts leave it untouched.
    const Case cases[] = {
        {"blank texts are ignored",
         {{" ~ ", true, true}, {"~", true, true}, {" ", true, true}},
         "",
         "",
         "before"},
        {"the braille part follows &&&",
         {{"words&&&0912", true, true}},
         "\twords",
         "0912",
         "words"},
        {"no braille when not asked", {{"words&&&0912", true, false}}, "\twords", "", "words"},
        {"~ protects from interruption",
         {{"first~", true, false}, {"second", true, true}},
         "\tfirst\tsecond",
         "second",
         "second"},
        {"an unprotected text is cut",
         {{"first", true, false}, {"second", true, false}},
         "\tsecond",
         "",
         "second"},
        {"without interrupt both queue",
         {{"first", true, false}, {"second", false, false}},
         "\tfirst\tsecond",
         "",
         "second"},
    };
    for (const Case& c : cases) {
        // Speech, braille and LastSpokenText are reset for each case, so the cases do not leak
        // into one another.
        form_->StrMan().Stop();
        form_->StrMan().DisplayText.clear();
        form_->LastSpokenText = "before";
        for (const Step& step : c.steps)
            form_->Announce(step.text, step.interrupt, step.toBraille);
        EXPECT_EQ(Spoken(), c.spoken) << c.what;
        EXPECT_EQ(Shown(), c.shown) << c.what;
        EXPECT_EQ(form_->LastSpokenText, c.last) << c.what;
    }
}

TEST_F(MainFormFixture, NothingReachesBrailleBeforeTheFirstActivation) {
    ASSERT_TRUE(form_->FStarting);
    form_->Announce("hello&&&braille", true, true);
    form_->EditReaderNotify("line", 2, "x");
    EXPECT_TRUE(form_->StrMan().DisplayText.empty());
    Activate();
    // The caret given as 2 is shown as 1.
    form_->EditReaderNotify("line", 2, "x");
    EXPECT_EQ(Shown(), "line");
    EXPECT_EQ(form_->StrMan().DisplayCaret, 1);
}

TEST_F(MainFormFixture, EditReaderEchoIsSwallowedOnceAfterEnteringAControl) {
    Activate();
    // The flag swallows exactly one echo and clears itself, so the next echo is said, as the typed
    // character and a space.
    form_->FSkipEditEcho = true;
    form_->StrMan().Stop();
    form_->EditReaderNotify("ab", 3, "b");
    EXPECT_EQ(Spoken(), "");
    EXPECT_FALSE(form_->FSkipEditEcho);
    form_->EditReaderNotify("abc", 4, "c");
    EXPECT_EQ(Spoken(), "\tc ");
}

TEST_F(MainFormFixture, LeavingAPageDiscardsItsPendingInsert) {
    TDataSet& tel = form_->Database().qTel;
    // A pending insert disables Insert, enables Ok and makes the name edit writable.
    tel.Insert();
    EXPECT_FALSE(form_->TelButtons.Insert->isEnabled());
    EXPECT_TRUE(form_->TelButtons.Ok->isEnabled());
    EXPECT_FALSE(form_->EName->isReadOnly());
    // The answer is posted with a zero-delay timer, so it runs once the dialog's event loop is up.
    // The hook is cleared afterwards so later dialogs are not answered.
    OnTalkingDialogShown = [](TfrmDialog& dialog) { // "save the changes?" No
        QTimer::singleShot(0, &dialog,
                           [&dialog] { static_cast<QDialog&>(dialog).done(kResultNo); });
    };
    form_->Pages->setCurrentIndex(1);
    OnTalkingDialogShown = nullptr;
    // Answering No discards the insert: the record count stays 2, the page's buttons and edits
    // return to browsing, and the new page's name is said last.
    EXPECT_FALSE(tel.Editing());
    EXPECT_EQ(tel.RecordCount(), 2);
    EXPECT_TRUE(form_->TelButtons.Insert->isEnabled());
    EXPECT_TRUE(form_->EName->isReadOnly());
    EXPECT_EQ(form_->FCurrentGrid, form_->GridSarResid);
    EXPECT_TRUE(Spoken().endsWith(QStringLiteral(u"\tسر رسيد")));
}

TEST_F(MainFormFixture, PostStampsTheOwnerAndAnnouncesTheCurrentCell) {
    Activate();
    TDataSet& tel = form_->Database().qTel;
    tel.First();
    tel.Edit();
    // Posting replaces the planted UserID 99 with the current user.
    tel.SetFieldByName("UserID", 99);
    tel.Post();
    EXPECT_EQ(tel.FieldByName("UserID").toInt(), form_->FCurrentUserID);
    EXPECT_TRUE(Spoken().endsWith(QStringLiteral(u"نام ") + tel.FieldByName("Name").toString()));
}

TEST_F(MainFormFixture, AnEmptyCellIsAnnouncedAsEmpty) {
    Activate();
    // GridTelColEnter is called directly after setting the index, and column 3 (fax) is empty in
    // the seeded rows.
    form_->GridTel->setCurrentIndex(form_->GridTel->model()->index(0, 3)); // Fax
    form_->GridTelColEnter();
    EXPECT_TRUE(Spoken().endsWith(QStringLiteral(u"فكس خالي")));
    EXPECT_EQ(Shown(), QStringLiteral(u"فكس خالي"));
}

TEST_F(MainFormFixture, DiaryAppointmentsGetTheirDoneMarkCleared) {
    form_->Pages->setCurrentIndex(1);
    TDataSet& sar = form_->Database().qSar;
    sar.Insert();
    EXPECT_EQ(sar.FieldByName("Checked").toBool(), false);
    // The date is taken from the range's start edit, so the new row falls inside the listed range
    // after the refresh.
    sar.SetFieldByName("Date", form_->EFromDate->text());
    sar.Post();
    form_->RefreshFilters({}, TRefreshTarget::Both);
    EXPECT_EQ(sar.RecordCount(), 1);
    EXPECT_EQ(sar.FieldByName("UserID").toInt(), 1);
}

TEST(MainFormStart, AMissingVoiceDatabaseEndsTheStart) {
    TempHome home;
    try {
        // Without SeedProgramFolder, construction must throw TTactileError naming the missing
        // voice file.
        TfrmMain form(home.Path() + "Database/Pravate.db");
        FAIL() << "started without a voice database";
    } catch (const TTactileError& error) {
        EXPECT_STREQ(error.what(), "Data.STM Not Find!!!");
    }
}

TEST_F(MainFormFixture, ShutDownReactivatesTheFirstUser) {
    // Destroying the form runs its shutdown, and a fresh database object then reads the active
    // user list.
    form_.reset();
    TOrganizerDatabase db(Path());
    EXPECT_EQ(db.ActiveUserList(), "(1, -1)");
}

// A voice file cut short leaves the Farsi words silent: that is told once on
// the error output with the file's path, and said once, in words the English
// voice still reads, at the first activation.
TEST(DamagedVoice, IsReportedOnceAndSaidWithTheVoiceThatStillSpeaks) {
    TempHome home;
    const std::string voice = home.Path() + "cut.stm";
    {
        // The first 1000 bytes of the installed voice file become a cut copy, and the settings
        // file points the speech data at it.
        std::ifstream whole(InstalledDataFolder() + "Data.stm", std::ios::binary);
        std::string head(1000, '\0');
        whole.read(head.data(), static_cast<std::streamsize>(head.size()));
        std::ofstream(voice, std::ios::binary) << head;
    }
    std::ofstream(home.Path() + "Zozevar.ini") << "[Speech]\nData=" << voice << "\n";
    SeedProgramFolder();
    testing::internal::CaptureStderr();
    auto form = std::make_unique<TfrmMain>(home.Path() + "Database/Pravate.db");
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find(voice), std::string::npos) << errors;
    // find equal to rfind means the path appears exactly once on the error output.
    EXPECT_EQ(errors.find(voice), errors.rfind(voice)) << errors;
    form->show();
    for (int activation = 0; activation < 2; ++activation) {
        form->StrMan().Stop();
        // Each pass deactivates and reactivates the window, processing events, so the activation
        // handler runs. The damage message must be said on the first activation only.
        QApplication::setActiveWindow(nullptr);
        QApplication::processEvents();
        QApplication::setActiveWindow(form.get());
        QApplication::processEvents();
        EXPECT_EQ(
            FromAnsi(form->StrMan().SpokenText).contains("The Farsi voice file cannot be read"),
            activation == 0)
            << activation;
    }
}

} // namespace

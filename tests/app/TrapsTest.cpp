// The keyboard never traps the user and nothing typed is lost or stored
// where it can no longer be found.

#include "AudioLayer.h"
#include "ModalDialog.h"
#include "PagesFixture.h"
#include "Texts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace {

class TrapsFixture : public PagesFixture {
protected:
    TDataSet& Sar() { return form_->Database().qSar; }
    TDataSet& Tel() { return form_->Database().qTel; }
    void GoToDiary() {
        form_->Pages->setCurrentIndex(kDiaryPage);
        form_->GridSarResid->setFocus();
    }
    // Types into the focused widget and presses F2.
    void TypeAndSave(const QString& text) {
        QTest::keyClicks(QApplication::focusWidget(), text);
        Press(Qt::Key_F2);
    }
    int StoredAppointments() { return Stored("PrivSarResid"); }
    int Stored(const QString& table) {
        QSqlQuery q(form_->Database().CnMain);
        q.exec("SELECT Count(*) FROM " + table);
        q.next();
        return q.value(0).toInt();
    }
    static constexpr int kDiaryPage = 1;
};

// After a confirmation closes, the window may have no focused widget until the
// desktop gives it back; the key that opened it must not act a second time.
TEST_F(TrapsFixture, ACommandKeyActsOnceWhenItsDialogTookTheFocusAway) {
    OnTalkingDialogShown = [this](TfrmDialog& dialog) {
        QTimer::singleShot(0, &dialog, [this, &dialog] {
            ++dialogCount_;
            static_cast<QDialog&>(dialog).done(kResultYes);
            QApplication::setActiveWindow(nullptr);
        });
    };
    Press(Qt::Key_F8);
    QApplication::setActiveWindow(form_.get());
    EXPECT_EQ(dialogCount_, 1);
    EXPECT_EQ(Tel().RecordCount(), 2);
}

// Without a window manager nobody hands the activation back when a dialog
// closes: the keys still reach the window, but no control it then enters
// would be announced. The window takes the activation back itself.
TEST_F(TrapsFixture, TheWindowIsActiveAgainWhenItsDialogCloses) {
    const auto answerAndLeaveNothingActive = [](std::function<void(QDialog&)> answer) {
        return [answer](QDialog& dialog) {
            QTimer::singleShot(0, &dialog, [&dialog, answer] {
                answer(dialog);
                QApplication::setActiveWindow(nullptr);
            });
        };
    };
    struct Case {
        const char* dialog;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"talking", [this] { QTest::keyClick(form_->GridTel, Qt::Key_F8); }},
        {"modal", [this] { QTest::keyClick(form_->GridTel, Qt::Key_F3); }},
    };
    OnTalkingDialogShown = answerAndLeaveNothingActive([](QDialog& d) { d.done(kResultYes); });
    OnModalDialogShown = answerAndLeaveNothingActive([](QDialog& d) { d.reject(); });
    for (const Case& c : cases) {
        form_->GridTel->setFocus();
        c.open();
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), form_.get()) << c.dialog;
        ASSERT_EQ(QApplication::focusWidget(), form_->GridTel) << c.dialog;
        form_->StrMan().Stop();
        QTest::keyClick(form_->GridTel, Qt::Key_F9);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        form_->StrMan().Stop();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(FromAnsi(form_->StrMan().SpokenText).contains(QStringLiteral(u"ساعت")))
            << c.dialog << ": " << FromAnsi(form_->StrMan().SpokenText).toStdString();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        form_->Pages->setCurrentIndex(0);
    }
    OnModalDialogShown = nullptr;
}

// Nor does anybody activate a dialog when it is shown: the window it came
// from keeps the keys, which that window then drops while the dialog blocks
// it. The dialog takes the keys itself: its first keys move between its
// buttons, each said, and Enter answers it.
TEST_F(TrapsFixture, ADialogTakesTheKeysWhenItOpens) {
    QStringList heard;
    const auto pressWhereTheKeysAre = [this, &heard](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        form_->StrMan().Stop();
        QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
        heard << FromAnsi(form_->StrMan().SpokenText).trimmed();
    };
    OnTalkingDialogShown = [this, pressWhereTheKeysAre](TfrmDialog& dialog) {
        QTimer::singleShot(0, &dialog, [this, &dialog, pressWhereTheKeysAre] {
            form_->activateWindow(); // the activation stays where it was
            QTimer::singleShot(0, &dialog, [&dialog, pressWhereTheKeysAre] {
                QCoreApplication::processEvents();
                pressWhereTheKeysAre(Qt::Key_Tab, Qt::NoModifier);
                pressWhereTheKeysAre(Qt::Key_Tab, Qt::ShiftModifier);
                pressWhereTheKeysAre(Qt::Key_Return, Qt::NoModifier);
                if (dialog.isVisible()) // the keys went nowhere
                    static_cast<QDialog&>(dialog).done(kResultNo);
            });
        });
    };
    const int before = Tel().RecordCount();
    Press(Qt::Key_F8);
    const auto yesNo = DialogButtons(kButtonsYesNo);
    ASSERT_EQ(heard.size(), 3);
    EXPECT_EQ(heard[0], yesNo[1].Caption) << heard[0].toStdString();
    EXPECT_EQ(heard[1], yesNo[0].Caption) << heard[1].toStdString();
    EXPECT_EQ(before - Tel().RecordCount(), 1);
}

TEST_F(TrapsFixture, TabAndShiftTabAlwaysMoveOnThroughTheDateEdits) {
    GoToDiary();
    Press(Qt::Key_F6);
    ASSERT_EQ(QApplication::focusWidget(), form_->EDate);
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "ETime");
    Press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), form_->EDate);
    Press(Qt::Key_Escape);
    form_->EFromDate->setFocus();
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form_->EToDate);
    Press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), form_->EFromDate);
}

// A line edit entered by Tab selects its text; a date typed there would
// replace the whole date with its first digit.
TEST_F(TrapsFixture, TabbingIntoADateEditKeepsTheDateAndTypesOverTheYear) {
    GoToDiary();
    const QString to = form_->EToDate->text();
    form_->EFromDate->setFocus();
    Press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form_->EToDate);
    EXPECT_FALSE(form_->EToDate->hasSelectedText());
    QTest::keyClicks(form_->EToDate, "1");
    EXPECT_EQ(form_->EToDate->text(), "1" + to.mid(1));
}

// The range keys, the status keys, the page keys and typing in a range edit
// all close the diary's rows: a pending appointment is never dropped unasked.
TEST_F(TrapsFixture, APendingAppointmentIsSettledBeforeTheListChanges) {
    struct Trigger {
        const char* what;
        std::function<void()> act;
    };
    const Trigger triggers[] = {
        {"Ctrl+Left", [this] { Press(Qt::Key_Left, Qt::ControlModifier); }},
        {"Alt+Right", [this] { Press(Qt::Key_Right, Qt::AltModifier); }},
        {"Ctrl+Alt+Left", [this] { Press(Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier); }},
        {"Ctrl+2", [this] { Press(Qt::Key_2, Qt::ControlModifier); }},
        {"F9", [this] { Press(Qt::Key_F9); }},
        {"Shift+F9", [this] { Press(Qt::Key_F9, Qt::ShiftModifier); }},
        {"typing a from-date",
         [this] {
             form_->EFromDate->setFocus();
             QTest::keyClick(form_->EFromDate, Qt::Key_0);
         }},
    };
    GoToDiary();
    for (const Trigger& trigger : triggers) {
        const QString from = form_->EFromDate->text();
        const QString to = form_->EToDate->text();
        form_->GridSarResid->setFocus();
        Press(Qt::Key_F6);
        QTest::keyClicks(form_->EDate, "01");
        ASSERT_EQ(Sar().State(), TDataSetState::Insert) << trigger.what;

        Answer(kResultCancel); // stay with the appointment
        dialogMessage_.clear();
        trigger.act();
        EXPECT_EQ(dialogMessage_, Texts::SaveChanges) << trigger.what;
        EXPECT_EQ(Sar().State(), TDataSetState::Insert) << trigger.what;
        EXPECT_EQ(form_->EDate->text(), Today().left(8) + "01") << trigger.what;
        EXPECT_EQ(form_->EFromDate->text(), from) << trigger.what;
        EXPECT_EQ(form_->EToDate->text(), to) << trigger.what;
        EXPECT_EQ(form_->Pages->currentIndex(), kDiaryPage) << trigger.what;
        EXPECT_TRUE(form_->SarButtons.Ok->isEnabled()) << trigger.what;

        Answer(kResultNo); // drop it, and the key does what it says
        trigger.act();
        EXPECT_FALSE(Sar().Editing()) << trigger.what;
        EXPECT_FALSE(form_->SarButtons.Ok->isEnabled()) << trigger.what;
        EXPECT_EQ(StoredAppointments(), 0) << trigger.what;
        GoToDiary();
        form_->EFromDate->setText(Today());
        form_->EToDate->setText(Today());
        Press(Qt::Key_1, Qt::ControlModifier);
    }
}

// Insert or edit pressed during a pending change asks about it, as the keys
// that would drop it do, and starts the new change once it is settled.
TEST_F(TrapsFixture, InsertOrEditDuringAPendingChangeAsksFirst) {
    struct Case {
        const char* what;
        Qt::Key key;
        int answer;
        int saved;        // contacts stored by the answer
        const char* name; // in the name field afterwards
        const QString& heard;
    };
    const QString nothing;
    const Case cases[] = {
        {"F6, stay with it", Qt::Key_F6, kResultCancel, 0, "Sara", nothing},
        {"F6, drop it", Qt::Key_F6, kResultNo, 0, "", Texts::BtnInsert},
        {"F6, save it", Qt::Key_F6, kResultYes, 1, "", Texts::BtnInsert},
        {"F7, save it", Qt::Key_F7, kResultYes, 1, "Sara", Texts::BtnEdit},
    };
    for (const Case& c : cases) {
        form_->GridTel->setFocus();
        Press(Qt::Key_F6);
        form_->EName->insert("Sara");
        const int stored = Stored("PrivTel");
        Answer(c.answer);
        dialogCount_ = 0;
        const QString heard = Press(c.key);
        EXPECT_EQ(dialogCount_, 1) << c.what;
        EXPECT_EQ(dialogMessage_, Texts::SaveChanges) << c.what;
        EXPECT_EQ(Stored("PrivTel") - stored, c.saved) << c.what;
        EXPECT_TRUE(Tel().Editing()) << c.what;
        EXPECT_EQ(form_->EName->text(), c.name) << c.what;
        if (c.heard.isEmpty())
            EXPECT_EQ(heard, "") << c.what;
        else
            EXPECT_TRUE(heard.startsWith(QLatin1Char('\t') + c.heard))
                << c.what << ": " << heard.toStdString();
        Answer(kResultNo);
        Press(Qt::Key_Escape);
        ASSERT_FALSE(Tel().Editing()) << c.what;
    }
}

TEST_F(TrapsFixture, APendingChangeSavedOnLeavingIsStored) {
    GoToDiary();
    Press(Qt::Key_F6);
    QTest::keyClicks(form_->EDate, "01");
    Answer(kResultYes);
    Press(Qt::Key_F9);
    EXPECT_EQ(form_->Pages->currentIndex(), 2);
    EXPECT_EQ(StoredAppointments(), 1);
}

TEST_F(TrapsFixture, ClosingTheWindowAsksForAPendingChange) {
    Press(Qt::Key_F7);
    Answer(kResultCancel);
    EXPECT_FALSE(form_->close());
    EXPECT_TRUE(Tel().Editing());
    Answer(kResultNo);
    EXPECT_TRUE(form_->close());
    EXPECT_FALSE(Tel().Editing());
}

TEST_F(TrapsFixture, ClosingTheWindowPlaysTheClosingSound) {
    bool playing = false;
    QTimer::singleShot(0, [&playing] { playing = audio::SystemSoundBusy(); });
    EXPECT_TRUE(form_->close());
    EXPECT_TRUE(playing);
}

// An appointment whose date is not a whole, existing date would drop out of
// every range: it is refused with a word, and the user stays in the date.
TEST_F(TrapsFixture, OnlyWholeExistingDatesAreSaved) {
    struct Case {
        const char* typed; // over this month's "yyyy/mm/__"
        bool whole;
    };
    const Case cases[] = {
        {"", false},           // the day left blank
        {"\b\b\b\b\b", false}, // nothing left of the date
        {"14040731", false},   // Mehr has 30 days
        {"14041230", false},   // 1404 is a common year
        {"00000101", false},   // no year 0
        {"14031230", true},    // 1403 is a leap year
    };
    GoToDiary();
    for (const Case& c : cases) {
        form_->GridSarResid->setFocus();
        Press(Qt::Key_F6);
        const QString typed = QString::fromUtf8(c.typed);
        if (typed.size() == 8)
            form_->EDate->setCursorPosition(0);
        QTest::keyClicks(form_->EDate, typed);
        const QString date = form_->EDate->text();
        Answer(kResultOk);
        dialogMessage_.clear();
        Press(Qt::Key_F2);
        EXPECT_EQ(Sar().Editing(), !c.whole) << date.toStdString();
        if (c.whole) {
            EXPECT_EQ(dialogMessage_, "") << date.toStdString();
            continue;
        }
        EXPECT_EQ(dialogMessage_, Texts::IncompleteDate) << date.toStdString();
        EXPECT_EQ(form_->focusWidget(), form_->EDate) << date.toStdString();
        Press(Qt::Key_Escape);
    }
    EXPECT_EQ(StoredAppointments(), 1);
}

TEST_F(TrapsFixture, AContactWithNothingInItIsNotSaved) {
    Press(Qt::Key_F6);
    Answer(kResultOk);
    Press(Qt::Key_F2);
    EXPECT_EQ(dialogMessage_, Texts::EmptyRecord);
    EXPECT_TRUE(Tel().Editing());
    EXPECT_EQ(form_->focusWidget(), form_->EName);
    QTest::keyClicks(form_->EName, "a");
    Press(Qt::Key_F2);
    EXPECT_FALSE(Tel().Editing());
    EXPECT_EQ(Tel().RecordCount(), 4);
}

// A Persian keyboard layout types Persian digits; dates are kept in ASCII
// digits, or the appointment would compare outside every range.
TEST_F(TrapsFixture, PersianDigitsInADateAreStoredAsAsciiDigits) {
    GoToDiary();
    Press(Qt::Key_F6);
    form_->EDate->setCursorPosition(0);
    for (QChar digit : QStringLiteral(u"۱۴۰۳۱۲۳۰")) // keys of a Persian layout
        QTest::sendKeyEvent(QTest::Click, form_->EDate, static_cast<Qt::Key>(digit.unicode()),
                            QString(digit), Qt::NoModifier);
    EXPECT_EQ(form_->EDate->text(), "1403/12/30");
    Press(Qt::Key_F2);
    ASSERT_FALSE(Sar().Editing());
    QSqlQuery q(form_->Database().CnMain);
    q.exec("SELECT Date FROM PrivSarResid");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "1403/12/30");
    form_->EFromDate->setText(QStringLiteral(u"١٤٠٣/١٢/٠١")); // Arabic-Indic, as pasted
    EXPECT_EQ(form_->EFromDate->text(), "1403/12/01");
}

// The range's from-date moves only when the user moves it.
TEST_F(TrapsFixture, TheRangeKeepsWhatTheUserSet) {
    GoToDiary();
    Press(Qt::Key_Left, Qt::ControlModifier);
    Press(Qt::Key_Left, Qt::ControlModifier);
    const QString from = form_->EFromDate->text();
    ASSERT_NE(from, Today());
    Press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), form_->EFromDate);
    Press(Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), form_->EToDate);
    EXPECT_EQ(form_->EFromDate->text(), from);
    EXPECT_EQ(form_->EToDate->text(), Today());
    Press(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(form_->EToDate->text(), FromAnsi(DecDate(ToAnsi(Today()))));
    EXPECT_EQ(form_->EFromDate->text(), from);
}

TEST_F(TrapsFixture, TheGridKeepsItsColumnWhenItsRowsAreReadAgain) {
    GoToColumn(form_->GridTel, 4);
    Answer(kResultYes);
    Press(Qt::Key_F8);
    EXPECT_EQ(form_->GridTel->currentIndex().column(), 4);
    Press(Qt::Key_F6);
    Press(Qt::Key_Escape);
    EXPECT_EQ(form_->GridTel->currentIndex().column(), 4);
    form_->RefreshFilters({}, TRefreshTarget::Both);
    EXPECT_EQ(form_->GridTel->currentIndex().column(), 4);
    EXPECT_TRUE(Press(Qt::Key_Down).contains(QStringLiteral(u"صفر")));
}

// Shift+F9 changes the page without a word, but the keys act on the page shown.
TEST_F(TrapsFixture, ShiftF9MovesTheKeyboardToThePageItShows) {
    Press(Qt::Key_F9, Qt::ShiftModifier);
    ASSERT_EQ(form_->Pages->currentIndex(), 2);
    EXPECT_EQ(form_->FCurrentGrid, form_->GridUser);
    EXPECT_EQ(QApplication::focusWidget(), form_->GridUser);
}

TEST_F(TrapsFixture, TheUserStartsOnThePhoneBooksRows) {
    form_.reset();
    form_ = std::make_unique<TfrmMain>(Path());
    form_->show();
    QApplication::setActiveWindow(form_.get());
    EXPECT_EQ(QApplication::focusWidget(), form_->GridTel);
    EXPECT_EQ(form_->Pages->tabBar()->focusPolicy(), Qt::NoFocus);
}

// Characters beyond what a column holds are never dropped without a word.
TEST_F(TrapsFixture, AFullFieldIsSaid) {
    Press(Qt::Key_F6);
    QLineEdit* name = form_->EName;
    name->setText(QString(name->maxLength(), QLatin1Char('a')));
    form_->StrMan().Stop();
    QTest::keyClick(name, Qt::Key_A);
    EXPECT_EQ(FromAnsi(form_->StrMan().SpokenText), "\t" + Texts::FieldFull);
    EXPECT_EQ(name->text().size(), name->maxLength());
    name->setText("a");
    form_->StrMan().Stop();
    QTest::keyClick(name, Qt::Key_B);
    EXPECT_FALSE(FromAnsi(form_->StrMan().SpokenText).contains(Texts::FieldFull));
}

} // namespace

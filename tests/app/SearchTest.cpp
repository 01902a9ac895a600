// F3: the search dialog over each page, with texts that look like SQL or
// like LIKE's own wildcards found literally.

#include "Search.h"

#include "CommandTexts.h"
#include "Texts.h"
#include "WindowFixture.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace {

// LikePattern wraps the text in % and puts a backslash before %, _ and the backslash itself, so
// "50%" becomes %50\%% and matches only a literal percent sign; quotes pass through unchanged, and
// the empty text gives %%, which matches every row.
TEST(LikePattern, WildcardsAndTheEscapeStandForThemselves) {
    struct Case {
        const char* text;
        const char* pattern;
    } cases[] = {{"Ali", "%Ali%"},       {"50%", "%50\\%%"},       {"a_b", "%a\\_b%"},
                 {"c:\\x", "%c:\\\\x%"}, {"O'Brien", "%O'Brien%"}, {"", "%%"}};
    for (const Case& c : cases)
        EXPECT_EQ(LikePattern(c.text), c.pattern) << c.text;
}

class SearchFixture : public WindowFixture {
protected:
    // Five contacts and two appointments, all for user 1. '100% Ali' and '100 Ali' differ only by
    // a percent sign, and 'a_b' and 'axb' differ only where an unescaped underscore would match
    // any character; 'axb' also holds 'a_b' in its Doc column.
    void Seed(QSqlDatabase& db) override {
        QSqlQuery q(db);
        q.exec("INSERT INTO PrivTel (UserID, Name, Mobile, Doc) VALUES"
               " (1, 'O''Brien', '0912', ''), (1, '100% Ali', '0935', ''),"
               " (1, '100 Ali', '0912', 'friend'), (1, 'a_b', '', ''), (1, 'axb', '', 'a_b')");
        q.exec("INSERT INTO PrivSarResid (UserID, Date, Name) VALUES"
               " (1, '1390/05/17', 'Dentist'), (1, '1390/05/17', 'Bank')");
    }
    // Searches through the dialog: F3, the kind chosen with Ctrl+1..3, OK.
    QString Search(const QString& text, int kind) {
        // The answer is registered before F3 opens the dialog, since the dialog is modal; the kind
        // is pressed as Ctrl with the key that many places past Key_1.
        AnswerModal([text, kind](QDialog& dialog) {
            auto& search = static_cast<TfrmSearch&>(dialog);
            search.txtSearch->setText(text);
            QTest::keyClick(search.txtSearch, static_cast<Qt::Key>(Qt::Key_1 + kind),
                            Qt::ControlModifier);
            search.btnOK->click();
        });
        return Press(Qt::Key_F3);
    }
    // The expected announcement is a tab, the count word, then Texts::FoundSuffix.
    QString Found(const char16_t* words) const {
        return QStringLiteral("\t") + QString::fromUtf16(words) + Texts::FoundSuffix;
    }
};

// "a_b" by name finds only the 'a_b' row, but across all columns it also finds 'axb' through its
// Doc, giving 2; "'" finds only O'Brien. The closing count of 5 shows that no SQL-like text
// removed a row.
TEST_F(SearchFixture, QuotesWildcardsAndSqlAreFoundLiterally) {
    struct Case {
        const char* text;
        int kind;
        int found;
    } cases[] = {
        {"'", kSearchName, 1},
        {"100%", kSearchName, 1},
        {"a_b", kSearchName, 1},
        {"a_b", kSearchAll, 2},
        {"friend", kSearchAll, 1},
        {"4", kSearchAll, 0}, // the fourth row's number is not text
        {"x') Or (1=1", kSearchName, 0},
        {"'; DROP TABLE PrivTel; --", kSearchAll, 0},
    };
    for (const Case& c : cases) {
        form_->ApplySearch(c.kind, c.text);
        EXPECT_EQ(form_->Database().qTel.RecordCount(), c.found) << c.text;
    }
    EXPECT_EQ(Count("SELECT Count(*) FROM PrivTel"), 5);
}

// "100" by name matches '100% Ali' and '100 Ali', hence the word for two, while "nobody" matches
// no row. An empty text shows every row again, so the count returns to 5. chopped(1) leaves the
// last character of each text constant out of the comparison.
TEST_F(SearchFixture, TheDialogSaysTheCountAndKeepsTheKindChosen) {
    // What the window says when its activation comes back follows the count.
    EXPECT_TRUE(Search("100", kSearchName).startsWith(Found(u"دو")));
    EXPECT_EQ(form_->FSearchKind, kSearchName);
    EXPECT_TRUE(Search("nobody", kSearchAll).startsWith(Found(u"صفر")));
    EXPECT_EQ(form_->FSearchKind, kSearchAll);
    EXPECT_TRUE(Search("", kSearchAll).startsWith("\t" + Texts::AllShown.chopped(1)));
    EXPECT_EQ(form_->Database().qTel.RecordCount(), 5);
    // Cancel and Escape change nothing, and say so.
    const std::function<void(QDialog&)> endings[] = {
        [](QDialog& dialog) { static_cast<TfrmSearch&>(dialog).btnCancel->click(); },
        [](QDialog& dialog) {
            QTest::keyClick(static_cast<TfrmSearch&>(dialog).txtSearch, Qt::Key_Escape);
        },
    };
    // Each ending is answered separately, and the record count staying at 5 shows the earlier
    // empty search is left in place.
    for (const auto& ending : endings) {
        AnswerModal(ending);
        EXPECT_EQ(Press(Qt::Key_F3), "\t" + Texts::Cancelled.chopped(1));
        EXPECT_EQ(form_->Database().qTel.RecordCount(), 5);
    }
}

// F3 asks at once: what was being said is cut.
TEST_F(SearchFixture, TheDialogCutsWhatWasBeingSaid) {
    // asked captures what is being spoken at the moment the dialog appears, so only the caption
    // being heard shows the long announcement was cut.
    QString asked;
    AnswerModal([this, &asked](QDialog& dialog) {
        asked = Said();
        dialog.reject();
    });
    form_->Announce("a long text", true, false);
    QTest::keyClick(form_->GridTel, Qt::Key_F3);
    EXPECT_EQ(asked, "\t" + Texts::SearchCaption);
}

TEST_F(SearchFixture, TheCurrentColumnIsTheGridsColumn) {
    // Column 4 is Mobile, and "0912" is the mobile of two seeded contacts.
    form_->GridTel->setCurrentIndex(form_->GridTel->model()->index(0, 4)); // Mobile
    EXPECT_TRUE(Search("0912", kSearchColumn).startsWith(Found(u"دو")));
}

// Both seeded appointments are dated 1390/05/17, inside the range. Narrowing the to-date reads the
// rows again and still finds only Bank, so the search outlives the range change; an empty search
// clears FDiaryFilter and brings both back.
TEST_F(SearchFixture, TheDiaryKeepsItsSearchForLaterRangeChanges) {
    form_->Pages->setCurrentIndex(1);
    form_->EFromDate->setText("1390/05/01");
    form_->EToDate->setText("1390/05/30");
    ASSERT_EQ(form_->Database().qSar.RecordCount(), 2);
    form_->ApplySearch(kSearchName, "Bank");
    EXPECT_EQ(form_->Database().qSar.RecordCount(), 1);
    form_->EToDate->setText("1390/05/29");
    EXPECT_EQ(form_->Database().qSar.RecordCount(), 1);
    form_->ApplySearch(kSearchName, "");
    EXPECT_TRUE(form_->FDiaryFilter.isEmpty());
    EXPECT_EQ(form_->Database().qSar.RecordCount(), 2);
}

// "argon2" finds no user across all columns, while "Gue", part of a name, finds one.
TEST_F(SearchFixture, PasswordsAreNeverSearched) {
    form_->Pages->setCurrentIndex(2);
    form_->ApplySearch(kSearchAll, "argon2");
    EXPECT_EQ(form_->Database().qUser.RecordCount(), 0);
    form_->ApplySearch(kSearchAll, "Gue");
    EXPECT_EQ(form_->Database().qUser.RecordCount(), 1);
}

// Ten thousand quotes are escaped like any other text: no row matches, and zero is announced.
TEST_F(SearchFixture, AVeryLongTextIsSearchedLikeAnyOther) {
    form_->ApplySearch(kSearchAll, QString(10000, QLatin1Char('\'')));
    EXPECT_EQ(form_->Database().qTel.RecordCount(), 0);
    EXPECT_EQ(Said(), Found(u"صفر"));
}

} // namespace

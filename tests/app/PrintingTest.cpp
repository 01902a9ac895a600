// Ctrl+P and Ctrl+Alt+P on the phone book: with no printer installed the
// printout becomes a PDF in the documents folder, read back here.

#include "Printing.h"

#include "CommandTexts.h"
#include "Search.h"
#include "Texts.h"
#include "WindowFixture.h"

#include <QDir>
#include <QFontDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

// Each case holds done, total, elapsed ms, the quarter last said, and the expected quarter. 300 of
// 1000 after 1500 ms says 25, after 900 ms says nothing, and says nothing once 25 was said. 999 of
// 1000 with 50 said gives 75, a finished report gives 0, and a zero total gives 0.
TEST(ProgressToSay, QuartersOnlyOnceAndOnlyForLongReports) {
    struct Case {
        int done, total;
        qint64 elapsed;
        int last, said;
    } cases[] = {
        {300, 1000, 1500, 0, 25},  {300, 1000, 900, 0, 0},    {300, 1000, 1500, 25, 0},
        {500, 1000, 1500, 25, 50}, {999, 1000, 5000, 50, 75}, {1000, 1000, 5000, 75, 0},
        {0, 0, 5000, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressToSay(c.done, c.total, c.elapsed, c.last), c.said)
            << c.done << "/" << c.total << " after " << c.elapsed;
}

class PrintingFixture : public WindowFixture {
protected:
    // Reza fills every field, Mina none and Ali only a mobile, giving one full contact and two
    // sparse ones.
    void Seed(QSqlDatabase& db) override {
        QSqlQuery q(db);
        q.exec("INSERT INTO PrivTel (UserID, Name, TelManzel, TelKar, Mobile, Fax, Email, WebSite,"
               " AddressManzel, AddressKar, Doc) VALUES"
               " (1, 'Reza', '021-111', '021-222', '0912', '021-333', 'reza@example.com',"
               "  'example.com', 'Home street', 'Work street', 'Old friend'),"
               " (1, 'Mina', '', '', '', '', '', '', '', '', ''),"
               " (1, 'Ali', '', '', '0935', '', '', '', '', '', '')");
    }
    // HOME and XDG_CONFIG_HOME point at the temporary folder before the window is built, so the
    // PDF lands in its Documents folder.
    void SetUp() override {
        // The documents folder of a user of our own.
        qputenv("HOME", QFile::encodeName(home_.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.path()));
        WindowFixture::SetUp();
    }
    void TearDown() override {
        WindowFixture::TearDown();
        qputenv("HOME", oldHome_);
        qputenv("XDG_CONFIG_HOME", oldConfig_);
    }
    QStringList Pdfs() const {
        // Sorted by name, so the single PDF is always at index 0.
        return QDir(home_.path() + "/Documents").entryList({"*.pdf"}, QDir::Files, QDir::Name);
    }
    // The PDF's text, line by line, without empty lines: Arabic letters in
    // their plain forms and without the direction marks of the PDF's text.
    QStringList PdfLines(const QString& name) {
        QProcess pdftotext;
        // Given "-", pdftotext writes the text to standard output; the tool must be installed.
        pdftotext.start("pdftotext", {home_.path() + "/Documents/" + name, "-"});
        EXPECT_TRUE(pdftotext.waitForFinished());
        QStringList lines;
        for (const QString& line :
             QString::fromUtf8(pdftotext.readAllStandardOutput()).split('\n')) {
            // NFKC folds Arabic presentation forms into plain letters so the labels match the
            // source strings; the marks U+200E, U+200F and U+202A to U+202E are then removed.
            QString plain = line.normalized(QString::NormalizationForm_KC);
            plain.remove(QRegularExpression(QStringLiteral(u"[\u200e\u200f\u202a-\u202e]")));
            if (!plain.trimmed().isEmpty())
                lines << plain.trimmed();
        }
        return lines;
    }
    void PrintAndWait(int key, Qt::KeyboardModifiers modifiers) {
        said_ = Press(key, modifiers);
        // Runs the event loop while printing lasts, capped at 100000 turns so a stuck job cannot
        // hang the test; speech made meanwhile is appended.
        for (int turn = 0; form_->Printing() && turn < 100000; ++turn)
            QCoreApplication::processEvents();
        said_ += Said();
    }

    QTemporaryDir home_;
    // Read when the fixture is constructed, before SetUp replaces them, so TearDown can restore
    // them.
    QByteArray oldHome_ = qgetenv("HOME");
    QByteArray oldConfig_ = qgetenv("XDG_CONFIG_HOME");
    QString said_;
};

TEST_F(PrintingFixture, CtrlPPrintsTheCurrentContactsLinesInOrder) {
    form_->Database().qTel.Locate("Name", "Reza");
    // The font dialog is accepted and the talking question answered Yes, so after the no-printer
    // message the printout goes to a PDF.
    AnswerModal([](QDialog& dialog) { static_cast<QFontDialog&>(dialog).accept(); });
    AnswerTalking({kResultYes});
    PrintAndWait(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(messages_, QStringList{Texts::NoPrinter});
    ASSERT_EQ(Pdfs().size(), 1);
    EXPECT_TRUE(said_.contains(Texts::SavedAs + home_.path() + "/Documents/" + Pdfs()[0]))
        << said_.toStdString();
    // Each line holds its label and the contact's value, in the order of the printout.
    const QStringList lines = PdfLines(Pdfs()[0]);
    // Each label shares a line with its value, in this order; contains lets "111" match the stored
    // "021-111".
    const char16_t* labels[] = {u"نام",          u"تلفن منزل", u"تلفن محل كار", u"همراه",
                                u"فكس",          u"EMail",     u"Web Site",     u"آدرس منزل",
                                u"آدرس محل كار", u"توضيحات"};
    const char* values[] = {
        "Reza",        "111",         "222",         "0912",      "333", "reza@example.com",
        "example.com", "Home street", "Work street", "Old friend"};
    ASSERT_GE(lines.size(), 10) << lines.join('\n').toStdString();
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(lines[i].contains(QString::fromUtf16(labels[i]))) << lines[i].toStdString();
        EXPECT_TRUE(lines[i].contains(values[i])) << lines[i].toStdString();
    }
}

TEST_F(PrintingFixture, TheFontDialogCancelledStillPrintsAndNoToThePdfPrintsNothing) {
    // Cancelling the font dialog still prints when the question is answered Yes.
    AnswerModal([](QDialog& dialog) { dialog.reject(); });
    AnswerTalking({kResultYes});
    PrintAndWait(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(Pdfs().size(), 1);
    AnswerModal([](QDialog& dialog) { dialog.accept(); });
    // Answering No writes no second PDF.
    AnswerTalking({kResultNo});
    PrintAndWait(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(Pdfs().size(), 1);
    // chopped(1) drops the last character of the text; speech and display must both show the rest.
    EXPECT_TRUE(said_.contains(Texts::Cancelled.chopped(1)));
    EXPECT_EQ(FromAnsi(form_->StrMan().DisplayText), Texts::Cancelled.chopped(1)); // braille too
}

TEST_F(PrintingFixture, PrintingKeysDoNothingOffThePhoneBook) {
    // Pages 1 and 2 are not the phone book; neither key prints or raises a message there.
    for (int page : {1, 2}) {
        form_->Pages->setCurrentIndex(page);
        PrintAndWait(Qt::Key_P, Qt::ControlModifier);
        PrintAndWait(Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    }
    EXPECT_TRUE(messages_.isEmpty());
    EXPECT_TRUE(Pdfs().isEmpty());
}

TEST_F(PrintingFixture, CtrlAltPPrintsTheListedContacts) {
    // A name search on "i" keeps Mina and Ali.
    form_->ApplySearch(kSearchName, "i"); // Reza is left out
    AnswerTalking({kResultYes});
    PrintAndWait(Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_EQ(Pdfs().size(), 1);
    const QStringList lines = PdfLines(Pdfs()[0]);
    ASSERT_FALSE(lines.isEmpty());
    // The first PDF line is the title, and the next eleven hold one block's labels.
    EXPECT_EQ(lines[0], Texts::ReportTitle);
    // A block's labels in order, then its values: the running number and the
    // contact's fields; Reza does not match the search and is not printed.
    const char16_t* labels[] = {u"شماره",     u"نام",          u"تلفن",   u"تلفن محل كار",
                                u"فكس",       u"همراه",        u"EMail",  u"Web",
                                u"آدرس منزل", u"آدرس محل كار", u"توضيحات"};
    qsizetype at = 1;
    for (const char16_t* label : labels) {
        ASSERT_LT(at, lines.size());
        EXPECT_TRUE(lines[at].contains(QString::fromUtf16(label))) << lines[at].toStdString();
        ++at;
    }
    const QString text = lines.join('\n');
    // Blocks are numbered from 1 in list order, each number followed by the contact's fields;
    // Ali's block shows his mobile.
    EXPECT_TRUE(text.contains("1\nMina\n"));
    EXPECT_TRUE(text.contains("2\nAli\n0935"));
    EXPECT_FALSE(text.contains("Reza"));
    EXPECT_TRUE(said_.contains(Texts::SavedAs));
    // Two blocks fit on one A4 page.
    QProcess pdfinfo;
    pdfinfo.start("pdfinfo", {home_.path() + "/Documents/" + Pdfs()[0]});
    ASSERT_TRUE(pdfinfo.waitForFinished());
    const QString info = QString::fromUtf8(pdfinfo.readAllStandardOutput());
    // pdfinfo must report a single page of A4 size.
    EXPECT_TRUE(info.contains(QRegularExpression("Pages: +1\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains("(A4)")) << info.toStdString();
}

} // namespace

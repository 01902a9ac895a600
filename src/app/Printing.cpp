/*
 * Produces two printouts. The current record is printed as right-to-left plain text through
 * QTextDocument, and the report is painted by TPhoneBookReport as one framed block per contact.
 * The report copies every row and prepares its labels in the constructor, and PrintNext then lays
 * out one batch at a time. PrintPhoneBook drives it from a step that reschedules itself on the
 * event loop and announces progress through ProgressToSay. OpenPrinter picks the default printer
 * or, with the user's consent, a new PDF file, and AnnouncePrinted reports the outcome either way.
 */
#include "Printing.h"

#include "CommandTexts.h"
#include "Dialog.h"
#include "EventLoop.h"
#include "MainForm.h"
#include "ModalDialog.h"
#include "NumberWords.h"
#include "Spoken.h"
#include "Texts.h"

#include <QDateTime>
#include <QDir>
#include <QFontDialog>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QStaticText>
#include <QTextDocument>
#include <QTextOption>

using namespace Spoken;

namespace {

// The current-contact printout: format and field of each line, in order.
struct TLine {
    const char16_t* Format;
    const char* Field;
};
constexpr TLine kContactLines[] = {
    {u"نام: %1", "Name"},
    {u"تلفن منزل: %1", "TelManzel"},
    {u"تلفن محل كار :%1", "TelKar"},
    {u"همراه :%1", "Mobile"},
    {u"فكس: %1", "Fax"},
    {u"EMail: %1", "Email"},
    {u"Web Site: %1", "WebSite"},
    {u"آدرس منزل: %1", "AddressManzel"},
    {u"آدرس محل كار :%1", "AddressKar"},
    {u"توضيحات: %1", "Doc"},
};

// The report's block: label and field of each line after the running number.
const char16_t* const kNumberLabel = u": شماره";
constexpr TLine kReportLines[] = {
    {u": نام", "Name"},
    {u": تلفن", "TelManzel"},
    {u": تلفن محل كار", "TelKar"},
    {u": فكس", "Fax"},
    {u": همراه", "Mobile"},
    {u": EMail", "Email"},
    {u": Web", "WebSite"},
    {u": آدرس منزل", "AddressManzel"},
    {u": آدرس محل كار", "AddressKar"},
    {u": توضيحات", "Doc"},
};
// One line holds the running number and one line each report field, 11 in all. PrintContact adds
// half a line above and below, so a block is 12 line heights tall.
constexpr int kBlockLines = 1 + std::size(kReportLines);

constexpr double kSideMarginMm = 5;
constexpr double kTopMarginMm = 10;
const QColor kBlockFrame(0, 128, 128); // teal
constexpr double kLabelShare = 0.3;    // of the width, for the labels on the right
constexpr double kGap = 0.5;           // of a line, around and between blocks
constexpr int kReportPointSize = 10;
constexpr int kTitlePointSize = 16;
constexpr int kContactsPerStep = 200;
constexpr qint64 kQuietMs = 1000; // reports that finish sooner say no progress
constexpr int kQuarter = 25;
constexpr int kWhole = 100;

QString FieldText(const TDataSet& tel, const char* field) {
    // A negative RecNo means there is no current record, so every field reads as empty and its
    // label prints alone.
    return tel.RecNo() >= 0 ? tel.FieldByName(QString::fromLatin1(field)).toString() : QString();
}

void SetUpPage(QPrinter& printer) {
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(kSideMarginMm, kTopMarginMm, kSideMarginMm, kTopMarginMm),
                           QPageLayout::Millimeter);
    printer.setCopyCount(1);
    printer.setDocName(QString());
}

// Where a PDF goes when there is no printer: the documents folder, under a
// name that is not taken yet.
QString PdfPath(const QString& stem) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    QDir().mkpath(folder);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = QDir(folder).filePath(stem + QLatin1Char('-') + stamp + QStringLiteral(".pdf"));
    // When the name is taken, "-2", then "-3" and so on is appended after the stamp until a free
    // name is found. Two printouts in the same second therefore never overwrite each other.
    for (int copy = 2; QFile::exists(path); ++copy)
        path = QDir(folder).filePath(stem + QLatin1Char('-') + stamp +
                                     QStringLiteral("-%1.pdf").arg(copy));
    return path;
}

} // namespace

QStringList CurrentContactLines(const TDataSet& tel) {
    QStringList lines;
    for (const TLine& line : kContactLines)
        lines << QString::fromUtf16(line.Format).arg(FieldText(tel, line.Field));
    return lines;
}

int ProgressToSay(int done, int total, qint64 elapsedMs, int last) {
    // Nothing is said for an empty list or during the first second. Example: 210 done of 400 gives
    // 52, cut down to 50; with last 25 this returns 50, and with last 50 it returns 0. When done
    // equals total the result is 100, which is never said.
    if (total <= 0 || elapsedMs <= kQuietMs)
        return 0;
    const int quarter =
        static_cast<int>(static_cast<qint64>(done) * kWhole / total) / kQuarter * kQuarter;
    return quarter > last && quarter < kWhole ? quarter : 0;
}

// ---------------------------------------------------------------------------
// The report

TPhoneBookReport::TPhoneBookReport(QPrinter& printer, const TDataSet& tel) : printer_(printer) {
    // Values are copied per row in kReportLines order, which is the order PrintContact draws them
    // against labels_[1] onward.
    for (int row = 0; row < tel.RecordCount(); ++row) {
        QStringList values;
        for (const TLine& line : kReportLines)
            values << tel.Value(row, tel.FieldIndex(QString::fromLatin1(line.Field))).toString();
        rows_.push_back(std::move(values));
    }
    SetUpPage(printer_);
    painter_ = std::make_unique<QPainter>();
    // When the printer cannot start, painter_ is cleared. Started then reports false, and
    // PrintNext finishes at once without drawing.
    if (!painter_->begin(&printer_)) {
        painter_.reset();
        return;
    }
    painter_->setLayoutDirection(Qt::RightToLeft);
    // width_ and height_ are the area inside the margins, in the printer's device pixels, which is
    // the unit all later drawing uses.
    const QRect area = printer_.pageLayout().paintRectPixels(printer_.resolution());
    width_ = area.width();
    height_ = area.height();
    QFont title = painter_->font();
    title.setPointSize(kTitlePointSize);
    title.setBold(true);
    painter_->setFont(title);
    const double titleHeight = painter_->fontMetrics().height();
    painter_->drawText(QRectF(0, 0, width_, titleHeight), Qt::AlignCenter, Texts::ReportTitle);
    QFont body = painter_->font();
    body.setPointSize(kReportPointSize);
    body.setBold(false);
    painter_->setFont(body);
    // line_ is measured after the body font is set, so every block height and offset follows the
    // 10-point font, not the title's.
    line_ = painter_->fontMetrics().height();
    QTextOption direction;
    direction.setTextDirection(Qt::RightToLeft);
    labels_.emplace_back(QString::fromUtf16(kNumberLabel));
    for (const TLine& line : kReportLines)
        labels_.emplace_back(QString::fromUtf16(line.Format));
    for (QStaticText& label : labels_) {
        label.setTextOption(direction);
        label.setPerformanceHint(QStaticText::AggressiveCaching);
        // Preparing each label with the current transform and the body font lets it be drawn many
        // times without being laid out again. This must come after the font change above.
        label.prepare(painter_->transform(), painter_->font());
    }
    // Blocks on the first page start half a line below the title; on later pages they start at the
    // top, through StartPage.
    top_ = titleHeight + line_ * kGap;
}

TPhoneBookReport::~TPhoneBookReport() {
    // PrintNext may already have ended the painter, so end is called here only while the painter
    // is still active.
    if (painter_ && painter_->isActive())
        painter_->end();
}

bool TPhoneBookReport::Started() const {
    return painter_ != nullptr;
}

void TPhoneBookReport::StartPage() {
    printer_.newPage();
    top_ = 0;
}

void TPhoneBookReport::PrintContact(int index) {
    const double blockHeight = (kBlockLines + 2 * kGap) * line_;
    // A block that would run past the bottom moves to a new page, unless the page is still empty.
    // A block taller than a page is then drawn once, instead of new pages being started without
    // end.
    if (top_ + blockHeight > height_ && top_ > 0)
        StartPage();
    QPainter& painter = *painter_;
    painter.setPen(QPen(kBlockFrame, 0));
    // A pen width of 0 draws a one-pixel line. Taking one off the width keeps the right side of
    // the frame inside the area.
    painter.drawRect(QRectF(0, top_, width_ - 1, blockHeight));
    painter.setPen(Qt::black);
    // Values get the left 70% of the width, less one line at each side. Example: a width of 4000
    // and a line of 100 give 4000 × 0.7 − 200 = 2600.
    const double valueWidth = width_ * (1 - kLabelShare) - 2 * line_;
    double y = top_ + kGap * line_;
    // The labels are laid out once; each is drawn against the right edge.
    const auto printLine = [&](const QStaticText& label, const QString& value) {
        painter.drawStaticText(QPointF(width_ - line_ - label.size().width(), y), label);
        if (!value.isEmpty())
            painter.drawText(QRectF(line_, y, valueWidth, line_),
                             Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, value);
        y += line_;
    };
    // The running number counts from 1 across the whole report, not per page.
    printLine(labels_.front(), QString::number(index + 1));
    const QStringList& values = rows_[static_cast<size_t>(index)];
    for (size_t i = 0; i < std::size(kReportLines); ++i)
        printLine(labels_[i + 1], values[static_cast<qsizetype>(i)]);
    top_ += blockHeight + kGap * line_;
}

bool TPhoneBookReport::PrintNext(int count) {
    if (!painter_)
        return true;
    // A count of zero or less draws nothing, but it still ends the printout when every contact is
    // already done.
    for (; count > 0 && next_ < Total(); --count, ++next_)
        PrintContact(next_);
    if (next_ < Total())
        return false;
    // Ending the painter completes the document, so the printer's state can be checked afterwards.
    painter_->end();
    return true;
}

// ---------------------------------------------------------------------------
// The window's side: Ctrl+P and Ctrl+Alt+P

// The default printer, or, when none is installed, a PDF in the documents
// folder if the user agrees; nullptr when nothing is to be printed.
std::unique_ptr<QPrinter> TfrmMain::OpenPrinter(const QString& pdfStem, QString& pdfPath) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    pdfPath.clear();
    // When a default printer is installed, pdfPath stays empty, and AnnouncePrinted reads that as
    // printed on paper.
    if (!QPrinterInfo::defaultPrinter().isNull())
        return printer;
    const int answer = ShowTalkingDialog(Texts::NoPrinter, Texts::WarningCaption, FStrMan.get(),
                                         kDialogRightToLeft, TDialogIcon::Question, kButtonsYesNo);
    if (answer != kResultYes) {
        Announce(Texts::Cancelled, true, true);
        return nullptr;
    }
    pdfPath = PdfPath(pdfStem);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdfPath);
    return printer;
}

void TfrmMain::AnnouncePrinted(const QString& pdfPath, bool ok) {
    if (!ok)
        ShowErrorMessage(Texts::PrintFailed);
    else if (pdfPath.isEmpty())
        Announce(Texts::Printed, true, true);
    else
        Announce(Texts::SavedAs + QDir::toNativeSeparators(pdfPath), true, true);
}

void TfrmMain::PrintCurrentRecord() {
    QTextDocument document;
    QTextOption direction = document.defaultTextOption();
    direction.setTextDirection(Qt::RightToLeft);
    document.setDefaultTextOption(direction);
    document.setPlainText(CurrentContactLines(db_->qTel).join(QLatin1Char('\n')));
    QFontDialog fonts(document.defaultFont(), this);
    fonts.setOption(QFontDialog::DontUseNativeDialog);
    Announce(Texts::ChooseFont, true, false);
    // A rejected font dialog keeps the document's default font; the record is printed either way.
    if (ExecModal(fonts) == QDialog::Accepted)
        document.setDefaultFont(fonts.selectedFont());
    QString pdfPath;
    const std::unique_ptr<QPrinter> printer = OpenPrinter(QStringLiteral("Contact"), pdfPath);
    if (!printer)
        return;
    // The page is set up after OpenPrinter, so the PDF output and the A4 layout both apply.
    SetUpPage(*printer);
    document.print(printer.get());
    // The printer's Error state after printing is the only failure test; any other state counts as
    // done.
    AnnouncePrinted(pdfPath, printer->printerState() != QPrinter::Error);
}

// The report is laid out a step at a time on the event loop; a long one says
// how far it has got at every quarter.
void TfrmMain::PrintPhoneBook() {
    QString pdfPath;
    // The printer becomes shared so the step can keep it alive as long as the report, which holds
    // a reference to it.
    std::shared_ptr<QPrinter> printer = OpenPrinter(QStringLiteral("PhoneBook"), pdfPath);
    if (!printer)
        return;
    auto report = std::make_shared<TPhoneBookReport>(*printer, db_->qTel);
    if (!report->Started()) {
        AnnouncePrinted(pdfPath, false);
        return;
    }
    const qint64 start = EventLoop::Main().NowMs();
    // said holds the last quarter announced and is shared by every run of the step.
    auto said = std::make_shared<int>(0);
    // The step holds a shared pointer to itself so that each CallLater can queue a copy of it;
    // this cycle keeps the lambda alive between runs.
    auto step = std::make_shared<std::function<void()>>();
    *step = [this, guard = QPointer<TfrmMain>(this), printer, report, pdfPath, start, said, step] {
        if (!guard)
            return; // the window has gone: the printout is dropped with it
        const bool done = report->PrintNext(kContactsPerStep);
        if (done) {
            AnnouncePrinted(pdfPath, printer->printerState() != QPrinter::Error);
            printingDone_ = true;
            *step = nullptr; // ends the cycle that keeps this step alive
            return;
        }
        const int quarter = ProgressToSay(report->Done(), report->Total(),
                                          EventLoop::Main().NowMs() - start, *said);
        if (quarter > 0) {
            *said = quarter;
            Announce(FromAnsi(NumberToWords(std::to_string(quarter), kJoiner)).trimmed() +
                         Texts::Percent,
                     true, true);
        }
        // A zero delay hands control back to the event loop before the next batch of
        // kContactsPerStep contacts.
        EventLoop::Main().CallLater(0, *step);
    };
    printingDone_ = false;
    // printingDone_ is cleared before the first step is queued, so it reads false while any batch
    // remains.
    EventLoop::Main().CallLater(0, *step);
}

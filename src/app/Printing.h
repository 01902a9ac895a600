#pragma once
// Phone-book printouts: the current contact as ten labelled lines (Ctrl+P),
// and the report of every listed contact, one framed block each (Ctrl+Alt+P),
// on A4 with margins of 10 mm above and below and 5 mm at the sides.

#include "DataSet.h"

#include <QStaticText>
#include <QStringList>
#include <memory>
#include <vector>

class QPainter;
class QPrinter;

// The lines of the current-contact printout, filled from the current record
// (labels with nothing after them when there is none).
QStringList CurrentContactLines(const TDataSet& tel);

// Lays the report out on a printer in steps, so that a long report leaves
// the event loop free between them. The rows are copied when it starts: the
// list may change while it prints without changing the report.
class TPhoneBookReport {
public:
    TPhoneBookReport(QPrinter& printer, const TDataSet& tel);
    ~TPhoneBookReport();
    TPhoneBookReport(const TPhoneBookReport&) = delete;
    TPhoneBookReport& operator=(const TPhoneBookReport&) = delete;

    // False when the printer could not be started.
    bool Started() const;
    // Lays out up to count more contacts; true when every contact is done
    // and the printout is finished.
    bool PrintNext(int count);
    // Contacts done so far, out of Total().
    int Done() const { return next_; }
    int Total() const { return static_cast<int>(rows_.size()); }

private:
    void StartPage();
    void PrintContact(int index);

    std::unique_ptr<QPainter> painter_;
    QPrinter& printer_;
    std::vector<QStringList> rows_;
    std::vector<QStaticText> labels_; // ": شماره" and the field labels, laid out once
    int next_ = 0;
    double top_ = 0;    // where the next block starts on the page
    double height_ = 0; // of the printable area
    double width_ = 0;
    double line_ = 0; // height of one line
};

// A quarter (25, 50, 75) newly reached when done of total are finished and
// more than the quiet time has passed since the start; 0 otherwise. last is
// the quarter said before.
int ProgressToSay(int done, int total, qint64 elapsedMs, int last);

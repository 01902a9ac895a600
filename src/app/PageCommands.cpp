// The commands of the phone book and diary pages, what is said on entering
// their controls, the grids' keys and the window's key map.

#include "Calendar.h"
#include "Dialog.h"
#include "Help.h"
#include "KeyboardLayout.h"
#include "MainForm.h"
#include "NumberWords.h"
#include "Spoken.h"
#include "SystemUtils.h"
#include "TTS.h"
#include "Texts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDate>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

using namespace Spoken;

namespace {

constexpr int kWidestColumnInCharacters = 30;
const QColor kHighContrastText = Qt::yellow;
const QColor kHighContrastSecondText = Qt::white;
const QColor kHighContrastDisabledText(192, 192, 192);
const char* const kSettingsProgram = "Sv5_Setting";
// Yes, No and Cancel ("انصراف"): save, discard or stay with a pending change.
constexpr std::uint16_t kButtonsYesNoCancel = kButtonsYesNo | 0x8;

Qt::KeyboardModifiers ExactModifiers(const QKeyEvent& key) {
    return key.modifiers() &
           (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

QString WordsOf(const AnsiString& words) {
    return FromAnsi(words);
}

// A date read for the range edits: weekday, day, month and year from 1300.
QString RangeDateWords(const QString& date) {
    return WordsOf(DateToWords(ToAnsi(date), kYearFrom1300, true, kJoinerNoBlank));
}

} // namespace

// ---------------------------------------------------------------------------
// Pages

QTableView* TfrmMain::GridOfPage(int page) const {
    QTableView* grids[] = {GridTel, GridSarResid, GridUser};
    return grids[std::clamp(page, 0, kPageCount - 1)];
}

const TPageButtons& TfrmMain::ButtonsOfPage(int page) const {
    const TPageButtons* buttons[] = {&TelButtons, &SarButtons, &UserButtons};
    return *buttons[std::clamp(page, 0, kPageCount - 1)];
}

void TfrmMain::FocusGrid(int page) {
    GridOfPage(page)->setFocus();
}

// The users page changes its records under the rules of the users and their
// passwords (ConnectUserButtons, UserPage.cpp): only its moves are connected here.
void TfrmMain::ConnectButtons(const TPageButtons& buttons, int page) {
    if (page != kUserPage) {
        connect(buttons.Ok, &QPushButton::clicked, this, [this, page] { SaveCommand(page); });
        connect(buttons.Cancel, &QPushButton::clicked, this, [this, page] { CancelCommand(page); });
        connect(buttons.Insert, &QPushButton::clicked, this, [this, page] { InsertCommand(page); });
        connect(buttons.Edit, &QPushButton::clicked, this, [this, page] { EditCommand(page); });
        connect(buttons.Delete, &QPushButton::clicked, this, [this, page] { DeleteCommand(page); });
    }
    connect(buttons.Back, &QPushButton::clicked, this,
            [this, page] { MoveCommand(page, &TDataSet::Prior); });
    connect(buttons.Next, &QPushButton::clicked, this,
            [this, page] { MoveCommand(page, &TDataSet::Next); });
    connect(buttons.First, &QPushButton::clicked, this,
            [this, page] { MoveCommand(page, &TDataSet::First); });
    connect(buttons.Last, &QPushButton::clicked, this,
            [this, page] { MoveCommand(page, &TDataSet::Last); });
}

void TfrmMain::ShowErrorMessage(const QString& message) {
    ShowTalkingDialog(message, Texts::ErrorCaption, FStrMan.get(), kDialogRightToLeft,
                      TDialogIcon::Error, kButtonsOk);
}

// Changing records needs an active user; without one the user is told so.
bool TfrmMain::RequireActiveUser() {
    if (db_->ActiveUserCount() >= 1)
        return true;
    ShowErrorMessage(Texts::NoActiveUser);
    return false;
}

// ---------------------------------------------------------------------------
// Commands. On the diary Save and Cancel act before they speak.

void TfrmMain::SaveCommand(int page) {
    const QString caption = ButtonsOfPage(page).Ok->text() + QLatin1Char('~');
    if (page != kDiaryPage)
        Announce(caption, true, false);
    if (!PostPage(page))
        return;
    if (page == kDiaryPage)
        Announce(caption, true, false);
    // The post said the grid's cell already: entering it again would cut the caption off.
    quietEntry_ = true;
    FocusGrid(page);
    quietEntry_ = false;
}

// A contact with nothing in any of its fields.
bool TfrmMain::IsBlankRecord(int page) const {
    const auto* model = static_cast<const TDataSetModel*>(GridOfPage(page)->model());
    const TDataSet& dataSet = model->DataSet();
    for (int column = 0; column < model->columnCount(); ++column)
        if (!dataSet.FieldByName(model->FieldOfColumn(column)).toString().trimmed().isEmpty())
            return false;
    return true;
}

// A record is refused when it could not be found again once stored: an
// appointment whose date is not a whole, existing date drops out of every
// range, and an empty contact is nothing but a blank row. The user hears why
// and is put back in the field to mend. True when the record was posted.
bool TfrmMain::PostPage(int page) {
    TDataSet& dataSet = DataSetOfPage(page);
    if (page == kUserPage) { // a user's password is checked and stored hashed
        UserSaveCommand();
        return !dataSet.Editing();
    }
    if (page == kDiaryPage &&
        !IsCompletePersianDate(ToAnsi(dataSet.FieldByName(QStringLiteral("Date")).toString()))) {
        ShowErrorMessage(Texts::IncompleteDate);
        EDate->setFocus();
        return false;
    }
    if (page == kPhonePage && IsBlankRecord(page)) {
        ShowErrorMessage(Texts::EmptyRecord);
        EName->setFocus();
        return false;
    }
    dataSet.Post();
    return true;
}

// A pending insert or edit is never dropped without a word: before anything
// would close its data set, the user saves it, discards it or stays with it.
// True when nothing is pending any more.
bool TfrmMain::SettlePendingChange(int page) {
    TDataSet& dataSet = DataSetOfPage(page);
    if (!dataSet.Editing())
        return true;
    const int answer = ShowTalkingDialog(Texts::SaveChanges, Texts::WarningCaption, FStrMan.get(),
                                         kDialogRightToLeft | kDialogStayOnTop,
                                         TDialogIcon::Question, kButtonsYesNoCancel);
    StopSpeech();
    if (answer == kResultYes)
        return PostPage(page);
    if (answer == kResultNo) {
        dataSet.Cancel();
        return true;
    }
    return false;
}

// Insert or edit while a change is pending: the pending one is settled first,
// as the keys that would drop it do, and the command runs once it is.
void TfrmMain::RunStartingCommand(int page, QPushButton* command) {
    if (!command->isEnabled() && !SettlePendingChange(page))
        return;
    if (command->isEnabled())
        command->click();
}

void TfrmMain::CancelCommand(int page) {
    const QString caption = ButtonsOfPage(page).Cancel->text() + QLatin1Char('~');
    if (page != kDiaryPage)
        Announce(caption, true, false);
    DataSetOfPage(page).Cancel();
    if (page == kDiaryPage)
        Announce(caption, true, false);
    FocusGrid(page);
}

void TfrmMain::InsertCommand(int page) {
    Announce(ButtonsOfPage(page).Insert->text() + QLatin1Char('~'), true, false);
    if (!RequireActiveUser())
        return;
    if (page == kDiaryPage) {
        db_->qSar.Insert();
        EDate->setFocus();
        const QString date = FromAnsi(DateEdit->DefaultText());
        db_->qSar.SetFieldByName(QStringLiteral("Date"), date);
        EDate->setText(date);
        EDate->setCursorPosition(std::max(static_cast<int>(date.indexOf(QLatin1Char('_'))), 0));
        return;
    }
    DataSetOfPage(page).Insert();
    (page == kPhonePage ? EName : EUserName)->setFocus();
}

void TfrmMain::EditCommand(int page) {
    Announce(ButtonsOfPage(page).Edit->text() + QLatin1Char('~'), true, false);
    if (!RequireActiveUser())
        return;
    if (DataSetOfPage(page).IsEmpty()) {
        ShowErrorMessage(Texts::NothingToEdit);
        return;
    }
    if (page == kDiaryPage) {
        db_->qSar.Edit();
        EDate->setFocus();
        return;
    }
    (page == kPhonePage ? EName : EUserName)->setFocus();
    DataSetOfPage(page).Edit();
}

void TfrmMain::DeleteCommand(int page) {
    Announce(ButtonsOfPage(page).Delete->text() + QLatin1Char('~'), true, false);
    TDataSet& dataSet = DataSetOfPage(page);
    if (db_->ActiveUserCount() < 1) {
        ShowErrorMessage(Texts::NoActiveUser);
        return;
    }
    if (dataSet.IsEmpty()) {
        ShowErrorMessage(Texts::NothingToDelete);
        return;
    }
    const int answer = ShowTalkingDialog(Texts::ConfirmDelete, Texts::WarningCaption, FStrMan.get(),
                                         kDialogRightToLeft | kDialogStayOnTop,
                                         TDialogIcon::Question, kButtonsYesNo);
    StopSpeech();
    if (answer == kResultYes) {
        dataSet.Delete();
        Announce(Texts::Deleted, true, true);
        FocusGrid(page);
        return;
    }
    Announce(Texts::Cancelled, true, true);
}

void TfrmMain::MoveCommand(int page, void (TDataSet::*move)()) {
    const TPageButtons& buttons = ButtonsOfPage(page);
    QPushButton* pressed = move == &TDataSet::Prior   ? buttons.Back
                           : move == &TDataSet::Next  ? buttons.Next
                           : move == &TDataSet::First ? buttons.First
                                                      : buttons.Last;
    FInterruptOnScroll = false;
    Announce(pressed->text() + QLatin1Char('~'), true, false);
    (DataSetOfPage(page).*move)();
}

// ---------------------------------------------------------------------------
// Entering controls

void TfrmMain::ENameEnter(QLineEdit* edit) {
    SwitchKeyboardLayout(edit->property("Tag").toInt() == kTagFarsi ? kLayoutFarsi
                                                                    : kLayoutEnglish);
    const QString hint = edit->property("Hint").toString();
    const QString announcement =
        edit->echoMode() == QLineEdit::Password
            ? hint
            : hint + QLatin1Char(' ') + SpokenForm(edit->objectName(), edit->text());
    Announce(announcement, true, false);
    FSkipEditEcho = true;
}

// While browsing, the date is read with its name; while typing, the typing
// itself is spoken.
void TfrmMain::EDateEnter() {
    const QString hint = EDate->property("Hint").toString();
    if (!EDate->isReadOnly()) {
        Announce(hint + QLatin1Char('~'), true, true);
        return;
    }
    const QString date = EDate->text();
    Announce(hint + QLatin1Char(' ') +
                 WordsOf(DateToWords(ToAnsi(date), kYearFrom1300, true, kJoiner)) +
                 QStringLiteral("~&&&") + date,
             true, true);
}

// A digit the date control refused is said instead of the date, which is as
// it was: the user stays on the same place and types again. True when said.
bool TfrmMain::SayRefusedDigit(const std::unique_ptr<TDateControl>& control) {
    if (!control || control->RefusedPart() == TDatePart::None)
        return false;
    Announce(control->RefusedPart() == TDatePart::Month ? Texts::MonthRefused : Texts::DayRefused,
             true, true);
    return true;
}

// Typing in the appointment's date speaks what the date holds so far.
void TfrmMain::EDateChange() {
    if (Pages->currentIndex() != kDiaryPage)
        return;
    FSkipEditEcho = true;
    if (SayRefusedDigit(DateEdit))
        return;
    const AnsiString text = ToAnsi(EDate->text());
    const int year = DateYear(text, 0);
    const int month = DateMonth(text, 0);
    const int day = DateDay(text, 0);
    QString announcement;
    if (day > 0)
        announcement += WordsOf(WeekdayName(text, "")) + QLatin1Char(' ') +
                        WordsOf(NumberToWords(std::to_string(day), kJoinerNoBlank)) +
                        QLatin1Char(' ');
    if (month > 0)
        announcement += WordsOf(MonthName(month)) + Texts::MonthSuffix + QLatin1Char(' ');
    if (year > 0)
        announcement += WordsOf(YearToWords(year, kYearFrom1300, kJoiner)) + QLatin1Char(' ');
    if (IsHoliday(EDate->text()))
        announcement.prepend(Texts::HolidayPrefix);
    if (DateEdit->ValueReplaced())
        announcement.prepend(Texts::DateCorrected);
    Announce(announcement, true, true);
}

void TfrmMain::EDateCtrlEnter() {
    TStateDay state;
    GetDayState(ToAnsi(EDate->text()), HolidayFile(), state);
    const QString announcement = (state.Holiday ? Texts::HolidayPrefix : QString()) +
                                 QLatin1Char(' ') + FromAnsi(state.Occasion);
    if (announcement != QStringLiteral(" "))
        Announce(announcement, true, true);
}

QString TfrmMain::DoneMark(bool checked) const {
    return checked ? Texts::NotActive : Texts::Active;
}

void TfrmMain::ECheckedEnter() {
    Announce(EChecked->text() + DoneMark(EChecked->isChecked()), true, true);
}

void TfrmMain::EFromDateEnter(QLineEdit* edit) {
    Announce(RangeDateWords(edit->text()) + QStringLiteral("&&&") + edit->text(), true, true);
    FSkipEditEcho = true;
}

// Typing in a range edit lists another range, which would close a pending
// appointment: unless the user settles it, the edit shows its range again.
void TfrmMain::EFromDateChange(QLineEdit* edit) {
    if (!rangeFilled_ || restoringRange_)
        return; // the controls filling themselves with today's date at start
    if (SayRefusedDigit(edit == EFromDate ? FromDateEdit : ToDateEdit)) {
        FSkipEditEcho = true;
        return;
    }
    QString& applied = edit == EFromDate ? appliedFrom_ : appliedTo_;
    if (!SettlePendingChange(kDiaryPage)) {
        const int caret = edit->cursorPosition();
        restoringRange_ = true;
        edit->setText(applied);
        edit->setCursorPosition(caret);
        restoringRange_ = false;
        return;
    }
    applied = edit->text();
    RefreshFilters(FDiaryFilter, TRefreshTarget::Diary);
    EFromDateEnter(edit);
}

void TfrmMain::rgGhararStateClick() {
    if (!SettlePendingChange(kDiaryPage)) {
        stateButtons_->button(appliedState_)->setChecked(true);
        return;
    }
    appliedState_ = GhararState();
    RefreshFilters(FDiaryFilter, TRefreshTarget::Diary);
    Announce(stateButtons_->checkedButton()->text() + QLatin1Char('~'), true, true);
}

void TfrmMain::rgGhararStateEnter() {
    Announce(QStringLiteral("%1  %2").arg(rgGhararState->title(),
                                          stateButtons_->checkedButton()->text()),
             true, true);
}

// ---------------------------------------------------------------------------
// Grids

// The new order is said: the column's caption and its direction.
void TfrmMain::SortGrid(QTableView* grid, const QString& direction, bool addKey) {
    auto* model = static_cast<TDataSetModel*>(grid->model());
    TDataSet& dataSet = model->DataSet();
    const int column = std::max(grid->currentIndex().column(), 0);
    const QString field = model->FieldOfColumn(column) + QLatin1Char(' ') + direction;
    const QString sort =
        addKey && !dataSet.Sort().isEmpty() ? dataSet.Sort() + QStringLiteral(", ") + field : field;
    dataSet.SetSort(sort);
    if (dataSet.RecNo() >= 0)
        grid->setCurrentIndex(model->index(dataSet.RecNo(), column));
    AnnounceSort(model->CaptionOfColumn(column), direction == QStringLiteral("DESC"));
}

void TfrmMain::AnnounceSort(const QString& caption, bool descending) {
    Announce(caption + QLatin1Char(' ') +
                 (descending ? Texts::SortDescending : Texts::SortAscending),
             true, true);
}

void TfrmMain::GridTelTitleClick(int column) {
    auto* model = static_cast<TDataSetModel*>(GridTel->model());
    model->DataSet().SetSort(model->FieldOfColumn(column));
    AnnounceSort(model->CaptionOfColumn(column), false);
}

// Up on the first row and Down on the last move nowhere: the user hears that
// the list ends there. True when it was said.
bool TfrmMain::SayEmpty(const TDataSet& dataSet) {
    if (dataSet.IsEmpty())
        Announce(Texts::Empty, true, true);
    return dataSet.IsEmpty();
}

bool TfrmMain::SayListEnd(const TDataSet& dataSet, bool up) {
    if (SayEmpty(dataSet))
        return true;
    const bool atEnd = up ? dataSet.RecNo() == 0 : dataSet.RecNo() == dataSet.RecordCount() - 1;
    if (atEnd)
        Announce(up ? Texts::ListStart : Texts::ListEnd, true, true);
    return atEnd;
}

// Left and Right at the first or the last column say so, as Up and Down do at
// the list's ends. In a right-to-left grid Right goes back.
bool TfrmMain::SayRowEnd(const QTableView* grid, bool right) {
    if (SayEmpty(static_cast<const TDataSetModel*>(grid->model())->DataSet()))
        return true;
    const bool back = right == grid->isRightToLeft();
    const int column = grid->currentIndex().column();
    const bool atEnd = back ? column <= 0 : column >= grid->model()->columnCount() - 1;
    if (atEnd)
        Announce(back ? Texts::ListStart : Texts::ListEnd, true, true);
    return atEnd;
}

void TfrmMain::ToggleDone() {
    TDataSet& sar = db_->qSar;
    sar.Edit();
    const bool checked = !sar.FieldByName(QStringLiteral("Checked")).toBool();
    sar.SetFieldByName(QStringLiteral("Checked"), checked);
    sar.Post();
    Announce(DoneMark(checked), true, true);
}

void TfrmMain::SayDayState(const QString& date) {
    TStateDay state;
    GetDayState(ToAnsi(date), HolidayFile(), state);
    Announce((state.Holiday ? Texts::HolidayPrefix : QString()) + FromAnsi(state.Occasion), true,
             true);
}

// The appointment's date in the Gregorian calendar, in English.
void TfrmMain::SayGregorianDate(const QString& date) {
    const double days = PersianDateToDateTime(ToAnsi(date));
    if (date.isEmpty() || days == 0)
        return;
    const QDate gregorian = QDate(1899, 12, 30).addDays(static_cast<qint64>(days));
    Announce(QStringLiteral("%1; %2; %3; %4")
                 .arg(Texts::EnglishWeekdays[gregorian.dayOfWeek() - 1])
                 .arg(gregorian.day())
                 .arg(Texts::EnglishMonths[gregorian.month() - 1])
                 .arg(gregorian.year()),
             true, true);
}

bool TfrmMain::GridTelKeyDown(QTableView* grid, const QKeyEvent& key) {
    TDataSet& dataSet = static_cast<TDataSetModel*>(grid->model())->DataSet();
    const Qt::KeyboardModifiers modifiers = ExactModifiers(key);
    const bool ctrl = modifiers == Qt::ControlModifier;
    const bool diary = grid == GridSarResid;
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (modifiers == Qt::NoModifier) {
            const auto* model = static_cast<TDataSetModel*>(grid->model());
            const QString field = model->FieldOfColumn(std::max(grid->currentIndex().column(), 0));
            const QString stored =
                dataSet.RecNo() >= 0 ? dataSet.FieldByName(field).toString() : QString();
            Announce(HasNothingToSay(stored) ? Texts::Empty : stored, true, true);
            FSkipEditEcho = true;
            return true;
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (ctrl || modifiers == (Qt::ControlModifier | Qt::AltModifier)) {
            SortGrid(grid, key.key() == Qt::Key_Up ? QStringLiteral("DESC") : QStringLiteral("ASC"),
                     modifiers & Qt::AltModifier);
            return true;
        }
        if (modifiers == Qt::NoModifier && SayListEnd(dataSet, key.key() == Qt::Key_Up))
            return true;
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (ctrl) {
            dataSet.SetSort(QString());
            Announce(Texts::SortRemoved, true, true);
            return true;
        }
        if (modifiers == Qt::NoModifier && SayRowEnd(grid, key.key() == Qt::Key_Right))
            return true;
        break;
    case Qt::Key_Space:
        if (modifiers != Qt::NoModifier && !ctrl)
            break;
        if (grid == GridUser && !ctrl) {
            ToggleUserActive();
            return true;
        }
        if (diary && !dataSet.IsEmpty()) {
            if (ctrl)
                Announce(DoneMark(dataSet.FieldByName(QStringLiteral("Checked")).toBool()), true,
                         true);
            else
                ToggleDone();
        }
        return diary; // the diary's keys: on the other grids they do nothing
    case Qt::Key_D:
    case Qt::Key_J:
        if (!ctrl)
            break;
        if (diary && !dataSet.IsEmpty()) {
            const QString date = dataSet.FieldByName(QStringLiteral("Date")).toString();
            key.key() == Qt::Key_D ? SayDayState(date) : SayGregorianDate(date);
        }
        return diary;
    case Qt::Key_Control:
        return false;
    default:
        break;
    }
    if (modifiers & Qt::ControlModifier)
        PlayKeySound(true);
    return false;
}

// ---------------------------------------------------------------------------
// The window's keys

void TfrmMain::AnnounceRangeEnd(const QString& prefix, const QString& date, bool withBraille) {
    Announce(prefix + RangeDateWords(date) + QLatin1Char('~') +
                 (withBraille ? QStringLiteral("&&&") + date : QString()),
             true, true);
}

// The diary's range keys move one end of the date range by a day.
bool TfrmMain::DiaryRangeKey(int key, Qt::KeyboardModifiers modifiers) {
    if (key != Qt::Key_Left && key != Qt::Key_Right)
        return false;
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    if (modifiers != Qt::ControlModifier && modifiers != Qt::AltModifier && modifiers != ctrlAlt)
        return false;
    if (!SettlePendingChange(kDiaryPage))
        return true;
    const bool later = key == Qt::Key_Right;
    const QString from = EFromDate->text();
    const QString to = EToDate->text();
    const auto shifted = [later](const QString& date) {
        return FromAnsi(later ? IncDate(ToAnsi(date)) : DecDate(ToAnsi(date)));
    };
    if (modifiers == Qt::ControlModifier) {
        if (!later || from < to)
            EFromDate->setText(shifted(from));
        AnnounceRangeEnd(Texts::RangeFrom, EFromDate->text(), true);
    } else if (modifiers == Qt::AltModifier) {
        if (later || to > from)
            EToDate->setText(shifted(to));
        AnnounceRangeEnd(Texts::RangeTo, EToDate->text(), true);
    } else {
        EFromDate->setText(shifted(from));
        EToDate->setText(EFromDate->text());
        AnnounceRangeEnd(Texts::RangeOnly, EFromDate->text(), false);
    }
    return true;
}

// High contrast: light text on black for the whole window, disabled text a
// light grey; the grids' text is yellow the first time, white after that.
void TfrmMain::SetHighContrast(bool on) {
    const QPalette standard = QApplication::palette();
    highContrast_ = on;
    if (!on) {
        setPalette(standard);
        for (QTableView* grid : {GridTel, GridSarResid, GridUser}) {
            QPalette colours = standard;
            colours.setColor(QPalette::Base, standard.color(QPalette::Button));
            colours.setColor(QPalette::Text, standard.color(QPalette::ButtonText));
            grid->setPalette(colours);
        }
        return;
    }
    const bool defaultText =
        GridTel->palette().color(QPalette::Text) == standard.color(QPalette::ButtonText);
    const QColor text = defaultText ? kHighContrastText : kHighContrastSecondText;
    QPalette colours = standard;
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button})
        colours.setColor(role, Qt::black);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                      QPalette::Highlight, QPalette::ToolTipText})
        colours.setColor(role, text);
    colours.setColor(QPalette::HighlightedText, Qt::black);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        colours.setColor(QPalette::Disabled, role, kHighContrastDisabledText);
    setPalette(colours);
    for (QTableView* grid : {GridTel, GridSarResid, GridUser})
        grid->setPalette(colours);
}

// Larger (step > 0) or smaller text for the whole window, within bounds;
// the columns follow their content.
void TfrmMain::ScaleFonts(int step) {
    const bool change =
        step > 0 ? fontPixels_ < kLargestFont : fontPixels_ > kSmallestShrinkableFont;
    if (change) {
        fontPixels_ += step;
        ApplyFontSize();
    }
}

void TfrmMain::ApplyFontSize() {
    QFont font = Pages->font();
    font.setPixelSize(fontPixels_);
    Pages->setFont(font);
    QFont phone = GridTel->font();
    phone.setPixelSize(fontPixels_);
    GridTel->setFont(phone);
    for (QTableView* grid : {GridTel, GridSarResid, GridUser})
        SizeColumnsToContent(grid);
}

// Columns as wide as what they show, up to a width that leaves room for others.
void TfrmMain::SizeColumnsToContent(QTableView* grid) {
    grid->horizontalHeader()->setMaximumSectionSize(fontPixels_ * kWidestColumnInCharacters);
    grid->resizeColumnsToContents();
}

void TfrmMain::ReloadSpeechSettings() {
    FStrMan = std::make_unique<TStrMan>();
    if (FStrMan->Tts() != nullptr)
        FStrMan->Tts()->ReloadSettings("Organizer");
    Announce(Texts::SoundRestored, true, true);
}

void TfrmMain::StartSettingsProgram() {
    const std::string program = FindPathIgnoringCase(ProgramFolder(), kSettingsProgram);
    RunProgram(program, "Organizer");
}

bool TfrmMain::FormKeyDown(const QKeyEvent& key) {
    const Qt::KeyboardModifiers modifiers = ExactModifiers(key);
    const int page = Pages->currentIndex();
    const TPageButtons& buttons = ButtonsOfPage(page);
    const auto run = [](QPushButton* button) {
        if (button->isEnabled())
            button->click();
    };
    const bool plain = modifiers == Qt::NoModifier;
    const bool ctrl = modifiers == Qt::ControlModifier;
    const bool ctrlAlt = modifiers == (Qt::ControlModifier | Qt::AltModifier);
    if (page == kDiaryPage && DiaryRangeKey(key.key(), modifiers))
        return true;
    switch (key.key()) {
    case Qt::Key_Escape:
        if (plain)
            run(buttons.Cancel);
        break;
    case Qt::Key_F2:
        if (plain)
            run(buttons.Ok);
        else if (ctrl || ctrlAlt)
            SetHighContrast(ctrl);
        break;
    case Qt::Key_F3:
        if (ctrl)
            ScaleFonts(kFontStep);
        else if (plain)
            ShowSearch();
        break;
    case Qt::Key_F4:
        if (ctrl)
            ScaleFonts(-kFontStep);
        break;
    case Qt::Key_F6:
        if (plain)
            RunStartingCommand(page, buttons.Insert);
        break;
    case Qt::Key_F7:
        if (plain)
            RunStartingCommand(page, buttons.Edit);
        break;
    case Qt::Key_F8:
        if (plain)
            run(buttons.Delete);
        break;
    case Qt::Key_F9:
        if (plain) {
            Pages->setCurrentIndex((page + 1) % kPageCount);
        } else if (modifiers == Qt::ShiftModifier) {
            silentPageChange_ = true;
            Pages->setCurrentIndex((page + kPageCount - 1) % kPageCount);
            silentPageChange_ = false;
        } else if (ctrl) {
            ReloadSpeechSettings();
        } else if (ctrlAlt) {
            StartSettingsProgram();
        }
        break;
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
        if (ctrl && page == kDiaryPage && SettlePendingChange(kDiaryPage))
            stateButtons_->button(key.key() - Qt::Key_1)->click();
        break;
    case Qt::Key_B:
    case Qt::Key_R:
        if (modifiers != Qt::AltModifier)
            break;
        key.key() == Qt::Key_B ? MakeBackup() : ShowBackupList();
        return true; // an edit must not type the letter as well
    case Qt::Key_P:
        if ((ctrl || ctrlAlt) && page == kPhonePage)
            ctrl ? PrintCurrentRecord() : PrintPhoneBook();
        break;
    case Qt::Key_F:
    case Qt::Key_T:
        // Consumed: in the range edits Ctrl+T would otherwise also fill in today.
        // In the appointment's own date the date control keeps its keys.
        if (ctrl && page == kDiaryPage && !(EDate->hasFocus() && !EDate->isReadOnly())) {
            (key.key() == Qt::Key_F ? EFromDate : EToDate)->setFocus(Qt::ShortcutFocusReason);
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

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
#include "Texts.h"

#include <QAbstractButton>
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

constexpr int kLargestGridFont = 50;
constexpr int kSmallestShrinkableFont = 17;
constexpr int kFontStep = 4;
constexpr int kWideColumn = 730;
constexpr int kNarrowColumn = 250;
const QColor kHighContrastText = Qt::yellow;
const QColor kHighContrastSecondText = Qt::white;
const char* const kSettingsProgram = "Sv5_Setting";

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
    DataSetOfPage(page).Post();
    if (page == kDiaryPage)
        Announce(caption, true, false);
    FocusGrid(page);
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

void TfrmMain::EDateEnter() {
    Announce(EDate->property("Hint").toString() + QLatin1Char('~'), true, true);
}

// Typing in the appointment's date speaks what the date holds so far.
void TfrmMain::EDateChange() {
    if (Pages->currentIndex() != kDiaryPage)
        return;
    FSkipEditEcho = true;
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
        announcement +=
            WordsOf(NumberToWords(std::to_string(year - kYearOffset), kJoiner)) + QLatin1Char(' ');
    if (IsHoliday(EDate->text()))
        announcement.prepend(Texts::HolidayPrefix);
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

void TfrmMain::EFromDateChange(QLineEdit* edit) {
    if (!rangeFilled_)
        return; // the controls filling themselves with today's date at start
    RefreshFilters(FDiaryFilter, TRefreshTarget::Diary);
    EFromDateEnter(edit);
}

void TfrmMain::rgGhararStateClick() {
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

void TfrmMain::SortGrid(QTableView* grid, const QString& direction, bool addKey) {
    auto* model = static_cast<TDataSetModel*>(grid->model());
    TDataSet& dataSet = model->DataSet();
    const int column = grid->currentIndex().column();
    const QString field = model->FieldOfColumn(std::max(column, 0)) + QLatin1Char(' ') + direction;
    const QString sort =
        addKey && !dataSet.Sort().isEmpty() ? dataSet.Sort() + QStringLiteral(", ") + field : field;
    dataSet.SetSort(sort);
    if (dataSet.RecNo() >= 0)
        grid->setCurrentIndex(model->index(dataSet.RecNo(), std::max(column, 0)));
}

void TfrmMain::GridTelTitleClick(int column) {
    auto* model = static_cast<TDataSetModel*>(GridTel->model());
    model->DataSet().SetSort(model->FieldOfColumn(column));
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
            Announce(dataSet.RecNo() >= 0 ? dataSet.FieldByName(field).toString() : QString(), true,
                     true);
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
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (ctrl) {
            dataSet.SetSort(QString());
            return true;
        }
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
    } else if (modifiers == (Qt::ControlModifier | Qt::AltModifier)) {
        EFromDate->setText(shifted(from));
        EToDate->setText(EFromDate->text());
        AnnounceRangeEnd(Texts::RangeOnly, EFromDate->text(), false);
    } else {
        return false;
    }
    return true;
}

void TfrmMain::SetHighContrast(bool on) {
    const bool defaultText =
        GridTel->palette().color(QPalette::Text) == palette().color(QPalette::ButtonText);
    for (QTableView* grid : {GridTel, GridSarResid, GridUser}) {
        QPalette colours = grid->palette();
        colours.setColor(QPalette::Base, on ? Qt::black : palette().color(QPalette::Button));
        colours.setColor(QPalette::Text, !on           ? palette().color(QPalette::ButtonText)
                                         : defaultText ? kHighContrastText
                                                       : kHighContrastSecondText);
        grid->setPalette(colours);
    }
}

// Larger (step > 0) or smaller grid fonts; the diary grid follows the phone grid.
void TfrmMain::ChangeGridFonts(int step) {
    QFont phone = GridTel->font();
    const int size = phone.pixelSize();
    const bool change = step > 0 ? size < kLargestGridFont : size > kSmallestShrinkableFont;
    if (change) {
        phone.setPixelSize(size + step);
        GridTel->setFont(phone);
        QFont diary = GridSarResid->font();
        diary.setPixelSize(phone.pixelSize() + step);
        GridSarResid->setFont(diary);
        QFont users = GridUser->font();
        users.setPixelSize(std::max(users.pixelSize(), 1) + step);
        GridUser->setFont(users);
    }
    if (step > 0 ? change : !change)
        for (int column = 0; column < GridTel->model()->columnCount(); ++column)
            GridTel->setColumnWidth(column, step > 0 ? kWideColumn : kNarrowColumn);
}

void TfrmMain::ReloadSpeechSettings() {
    FStrMan = std::make_unique<TStrMan>();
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
            ChangeGridFonts(kFontStep);
        else if (plain)
            ShowSearch();
        break;
    case Qt::Key_F4:
        if (ctrl)
            ChangeGridFonts(-kFontStep);
        break;
    case Qt::Key_F6:
        if (plain)
            run(buttons.Insert);
        break;
    case Qt::Key_F7:
        if (plain)
            run(buttons.Edit);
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
        if (ctrl && page == kDiaryPage)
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
        if (ctrl && page == kDiaryPage)
            (key.key() == Qt::Key_F ? EFromDate : EToDate)->setFocus();
        break;
    default:
        break;
    }
    return false;
}

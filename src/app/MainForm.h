#pragma once
// The organizer's main window `TfrmMain`: three pages (phone book, appointment
// diary, users), each a read-only grid over one table, a detail panel of bound
// edits and nine buttons. Nothing is meant to be read from the screen: every
// focus change and command result is announced through `Announce`.

#include "DataSetModel.h"
#include "DateControl.h"
#include "DateEditAdapter.h"
#include "EditReader.h"
#include "OrganizerDatabase.h"
#include "StrMan.h"
#include "SystemUtils.h"

#include <QMainWindow>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class THelpWindow;
class QCheckBox;
class QGroupBox;
class QKeyEvent;
class QLineEdit;
class QPrinter;
class QPushButton;
class QTabWidget;
class QTableView;
class QWidget;

// The nine buttons of one page, in tab order.
struct TPageButtons {
    QPushButton* Ok = nullptr;
    QPushButton* Cancel = nullptr;
    QPushButton* Insert = nullptr;
    QPushButton* Edit = nullptr;
    QPushButton* Delete = nullptr;
    QPushButton* Back = nullptr;
    QPushButton* Next = nullptr;
    QPushButton* First = nullptr;
    QPushButton* Last = nullptr;

    std::array<QPushButton*, 9> All() const {
        return {Ok, Cancel, Insert, Edit, Delete, Back, Next, First, Last};
    }
};

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kFontPixels = 16; // the phone grid's text at start
    static constexpr int kFontStep = 4;
    static constexpr int kLargestFont = 50;            // Ctrl+F3 grows the text below this
    static constexpr int kSmallestShrinkableFont = 17; // Ctrl+F4 shrinks the text above this
    // Opens (or creates) the database at databasePath; TStartupError when it
    // cannot, TTactileError when the recorded-speech database is missing.
    explicit TfrmMain(const std::string& databasePath);
    ~TfrmMain() override;

    // The only output path of the organizer. Text before the first "&&&" is
    // spoken, text after it goes to the braille display; "~" protects the
    // announcement from being cut off by the next interrupting one.
    // Labels read from the screen may carry the Persian forms of yeh and kaf;
    // they are spoken and shown in braille with the Arabic forms.
    void Announce(const QString& text, bool interrupt, bool toBraille);
    void StopSpeech();
    void EditReaderNotify(const QString& lineText, int caretPos, const QString& item);

    // Shows an exception's message to the user; the program carries on.
    void ApplicationEvents1Exception(const QString& message);
    // Replaces how errors are shown (tests record them instead of a modal box).
    std::function<void(const QString&)> ShowError;

    TOrganizerDatabase& Database() { return *db_; }
    // The help window, once F1 found no desktop handler for the help page.
    THelpWindow* HelpWindow() const { return helpWindow_; }
    TStrMan& StrMan() { return *FStrMan; }
    TSqlCondition DiaryCondition() const;
    void RefreshFilters(const QString& condition, TRefreshTarget target);

    QString LastSpokenText;
    QString RowSuffix;
    int FCurrentUserID = -1;
    QTableView* FCurrentGrid = nullptr;
    QString FDiaryFilter;
    bool FStarting = true;
    bool FScrollMuted = true;
    bool FSkipEditEcho = false;
    bool FInterruptOnScroll = true;

    QTabWidget* Pages = nullptr;
    QWidget* TabTel = nullptr;
    QWidget* TabSar = nullptr;
    QWidget* TabUser = nullptr;
    QTableView* GridTel = nullptr;
    QTableView* GridSarResid = nullptr;
    QTableView* GridUser = nullptr;
    QWidget* PDetailTel = nullptr;
    QWidget* PDetailSar = nullptr;
    QWidget* PUser = nullptr;
    QLineEdit* EName = nullptr;
    QLineEdit* EDate = nullptr;
    QLineEdit* EFromDate = nullptr;
    QLineEdit* EToDate = nullptr;
    QCheckBox* EChecked = nullptr;
    QGroupBox* rgGhararState = nullptr;
    QLineEdit* EUserName = nullptr;
    QLineEdit* EPassWord = nullptr;
    QLineEdit* EVerfiyPassword = nullptr;
    TPageButtons TelButtons;
    TPageButtons SarButtons;
    TPageButtons UserButtons;

    int GhararState() const;
    void SetTelBrowseMode(bool browse);
    void SetDiaryBrowseMode(bool browse);
    void SetUserBrowseMode(bool browse);

    // The current cell of the current grid, announced with its column's caption.
    void GridTelColEnter(bool interrupt = true);

    // The commands of the page `page` (0 phone book, 1 diary, 2 users), as its
    // buttons run them.
    void SaveCommand(int page);
    void CancelCommand(int page);
    void InsertCommand(int page);
    void EditCommand(int page);
    void DeleteCommand(int page);
    void MoveCommand(int page, void (TDataSet::*move)());

    // The window's key handler; true when the key is consumed.
    bool FormKeyDown(const QKeyEvent& key);
    // The keys of the three grids; true when the key is consumed.
    bool GridTelKeyDown(QTableView* grid, const QKeyEvent& key);

    // The users page's commands and Space on its grid (UserPage.cpp).
    void UserSaveCommand();
    void UserCancelCommand();
    void UserInsertCommand();
    void UserEditCommand();
    void UserDeleteCommand();
    void ToggleUserActive();
    // F3: the search dialog over the current page (Search.cpp); the kind of
    // search chosen last is offered again.
    void ShowSearch();
    void ApplySearch(int kind, const QString& text);
    int FSearchKind = 0;
    // The program's Farsi key map, for the edits of its dialogs too.
    bool TypeFarsi(QObject* watched, const QKeyEvent& key);
    // Alt+B makes a backup archive, Alt+R lists the archives and puts the
    // chosen one back (Backup.cpp).
    void MakeBackup();
    void ShowBackupList();
    bool RestoreBackup(const QString& archive);
    // Ctrl+P and Ctrl+Alt+P on the phone book (Printing.cpp).
    void PrintCurrentRecord();
    void PrintPhoneBook();
    // True while the phone-book report is being laid out.
    bool Printing() const { return !printingDone_; }

private:
    // Before the date controls that hook into them, so the edits outlive the
    // controls however the window ends, also when its constructor throws.
    std::vector<std::unique_ptr<TDateEditAdapter>> dateEdits_;

public:
    std::unique_ptr<TDateControl> DateEdit;
    std::unique_ptr<TDateControl> FromDateEdit;
    std::unique_ptr<TDateControl> ToDateEdit;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildForm();
    QWidget* BuildTelPage();
    QWidget* BuildSarPage();
    QWidget* BuildUserPage();
    QTableView* BuildGrid(const QString& name, TDataSet& dataSet, std::vector<TGridColumn> columns);
    TPageButtons BuildButtons(QWidget* panel, const QString& suffix);
    QLineEdit* BuildEdit(QWidget* panel, const QString& name, const QString& hint, int tag,
                         int maxLength, TDataSet* dataSet, const QString& field);

    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormDestroy();
    void ApplicationEvents1Activate();
    void ApplicationEvents1Deactivate();
    void ApplicationEvents1ShortCut(const QKeyEvent& key);
    void ShowProgramHelp();
    bool PagesChanging(int leaving);
    void PagesChange();
    void btnLastEnter(QPushButton* button);
    void AttachDataSetEvents();
    void SetBrowseModeOf(const TDataSet& dataSet, bool browse);
    void SyncGridWithDataSet(QTableView* grid, TDataSetModel* model);
    QString SpokenForm(const QString& field, const QString& text) const;
    bool IsHoliday(const QString& date) const;
    std::string HolidayFile() const { return ProgramFolder() + "Taghvim.INI"; }
    void qTelAfterScroll(TDataSet& dataSet);
    void qUserAfterScroll(TDataSet& dataSet);
    TDataSet& DataSetOfPage(int page) const;
    QTableView* GridOfPage(int page) const;
    const TPageButtons& ButtonsOfPage(int page) const;
    void ConnectButtons(const TPageButtons& buttons, int page);
    bool IsFirstDelivery(QObject* watched) const;
    void SayWhenFull(QObject* watched, const QKeyEvent& key);
    bool IsDateEdit(const QWidget* widget) const;
    void ControlEntered(QWidget* widget);
    void AttachDateControls();
    bool RequireActiveUser();
    bool IsBlankRecord(int page) const;
    bool PostPage(int page);
    bool SettlePendingChange(int page);
    void RunStartingCommand(int page, QPushButton* command);
    void ShowErrorMessage(const QString& message);
    void FocusGrid(int page);

    void ENameEnter(QLineEdit* edit);
    void EDateEnter();
    void EDateChange();
    bool SayRefusedDigit(const std::unique_ptr<TDateControl>& control);
    void EDateCtrlEnter();
    void ECheckedEnter();
    void EFromDateEnter(QLineEdit* edit);
    void EFromDateChange(QLineEdit* edit);
    void rgGhararStateClick();
    void rgGhararStateEnter();
    QString DoneMark(bool checked) const;
    void SortGrid(QTableView* grid, const QString& direction, bool addKey);
    void GridTelTitleClick(int column);
    void AnnounceSort(const QString& caption, bool descending);
    bool SayEmpty(const TDataSet& dataSet);
    bool SayListEnd(const TDataSet& dataSet, bool up);
    bool SayRowEnd(const QTableView* grid, bool right);
    void ToggleDone();
    void SayDayState(const QString& date);
    void SayGregorianDate(const QString& date);
    bool DiaryRangeKey(int key, Qt::KeyboardModifiers modifiers);
    void AnnounceRangeEnd(const QString& prefix, const QString& date, bool withBraille);
    void SetHighContrast(bool on);
    void ScaleFonts(int step);
    void ApplyFontSize();
    void SizeColumnsToContent(QTableView* grid);
    void RestoreWindow();
    void SaveWindow() const;
    void ReloadSpeechSettings();
    void StartSettingsProgram();

    void ConnectUserButtons();
    void SayUserCommand(QPushButton* button);
    bool IsDefaultUser() const;
    void ShowUserMessage(const QString& message);
    std::optional<QString> AskUserPassword();
    bool SettlePendingChange();
    std::unique_ptr<QPrinter> OpenPrinter(const QString& pdfStem, QString& pdfPath);
    void AnnouncePrinted(const QString& pdfPath, bool ok);
    void ReopenRestoredDatabase();
    void ReportDamagedVoice();

    std::unique_ptr<TOrganizerDatabase> db_;
    std::unique_ptr<TStrMan> FStrMan;
    std::unique_ptr<TEditSource> editSource_;
    std::unique_ptr<TEditReader> FEditReader;
    QButtonGroup* stateButtons_ = nullptr;
    THelpWindow* helpWindow_ = nullptr; // made on the first F1 without a desktop handler
    int currentPage_ = 0;
    bool destroyed_ = false;
    bool startAnnounced_ = false;   // the first activation said where the keyboard is
    std::string voiceError_;        // why the voice file cannot be read; empty when it can
    bool silentPageChange_ = false; // Shift+F9 changes the page without a word
    bool highContrast_ = false;     // Ctrl+F2: light text on black
    int fontPixels_ = kFontPixels;  // the window's text size, Ctrl+F3 and Ctrl+F4
    bool quietEntry_ = false;       // the focus returns to a grid whose cell was just said
    bool rangeFilled_ = false;      // the range edits' own first fills are not announced
    bool restoringRange_ = false;   // a range edit shows its listed range again
    QString appliedFrom_;           // the range and status the diary lists
    QString appliedTo_;
    int appliedState_ = 0;
    bool printingDone_ = true;
    const QEvent* keyLeftWithoutFocus_ = nullptr; // handled already, on its way to the window
};

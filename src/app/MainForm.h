#pragma once
// The organizer's main window `TfrmMain`: three pages (phone book, appointment
// diary, users), each a read-only grid over one table, a detail panel of bound
// edits and nine buttons. Nothing is meant to be read from the screen: every
// focus change and command result is announced through `Announce`.

#include "DataSetModel.h"
#include "OrganizerDatabase.h"
#include "StrMan.h"

#include <QMainWindow>
#include <QString>
#include <array>
#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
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
    // Opens (or creates) the database at databasePath; TStartupError when it cannot.
    explicit TfrmMain(const std::string& databasePath);
    ~TfrmMain() override;

    // The only output path of the organizer. Text before the first "&&&" is
    // spoken, text after it goes to the braille display; "~" protects the
    // announcement from being cut off by the next interrupting one.
    void Announce(const QString& text, bool interrupt, bool toBraille);
    void StopSpeech();
    void EditReaderNotify(const QString& lineText, int caretPos, const QString& item);

    // Shows an exception's message to the user; the program carries on.
    void ApplicationEvents1Exception(const QString& message);
    // Replaces how errors are shown (tests record them instead of a modal box).
    std::function<void(const QString&)> ShowError;

    TOrganizerDatabase& Database() { return *db_; }
    TStrMan& StrMan() { return *FStrMan; }
    QString DiaryCondition() const;
    void RefreshFilters(const QString& condition, TRefreshTarget target);

    QString LastSpokenText;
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
    void GridTelColEnter();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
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
    void FormActivate();
    void FormDestroy();
    void ApplicationEvents1Activate();
    void ApplicationEvents1Deactivate();
    void PagesChanging(int leaving);
    void PagesChange();
    void btnLastEnter(QPushButton* button);
    void AttachDataSetEvents();
    void SetBrowseModeOf(const TDataSet& dataSet, bool browse);
    void SyncGridWithDataSet(QTableView* grid, TDataSetModel* model);
    QString SpokenForm(const QString& field, const QString& text) const;

    std::unique_ptr<TOrganizerDatabase> db_;
    std::unique_ptr<TStrMan> FStrMan;
    QButtonGroup* stateButtons_ = nullptr;
    int currentPage_ = 0;
    bool destroyed_ = false;
};

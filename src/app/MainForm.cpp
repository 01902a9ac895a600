#include "MainForm.h"

#include "Braille.h"
#include "Calendar.h"
#include "Dialog.h"
#include "FieldLink.h"
#include "Help.h"
#include "HelpWindow.h"
#include "KeyState.h"
#include "KeyboardLayout.h"
#include "NumberWords.h"
#include "ReadString.h"
#include "ReaderLink.h"
#include "Spoken.h"
#include "SystemUtils.h"
#include "Texts.h"
#include "WidgetEditSource.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <cstdio>

using namespace Spoken;

namespace {

constexpr QSize kStartSize(900, 640);
constexpr QSize kSmallestSize(400, 300);
// The window's size and text size, kept between runs beside the settings.
constexpr const char* kWindowFile = "Window.ini";
constexpr int kSampledRows = 200; // rows measured when columns are sized to their content
const QColor kActiveUserColour = Qt::red;
const QColor kDoneAppointmentColour = Qt::darkGreen;
const QColor kHighContrastActiveUser(255, 112, 112);
const QColor kHighContrastDone(96, 255, 96);

// The texts that are ignored entirely by Announce.
bool IsBlankAnnouncement(const QString& text) {
    static const QStringList blanks = {QString(),
                                       QStringLiteral(" "),
                                       QStringLiteral("~"),
                                       QStringLiteral(" ~"),
                                       QStringLiteral(" ~ "),
                                       QStringLiteral("~ ")};
    return blanks.contains(text);
}

// The suffix is both spoken and shown: it follows the spoken part, before
// the braille part, and the braille part too.
QString WithSuffix(const QString& text, const QString& suffix) {
    const int split = static_cast<int>(text.indexOf(QStringLiteral("&&&")));
    if (split < 0)
        return text + suffix;
    return text.left(split) + suffix + text.mid(split) + suffix;
}

// Rows whose boolean field is true are drawn in colour (a lighter one on the
// black of high contrast), the others in the grid's own text colour.
void ColourRowsBy(QTableView* grid, const QString& field, const QColor& colour,
                  const QColor& highContrastColour, const bool& highContrast) {
    static_cast<TDataSetModel*>(grid->model())
        ->SetRowColour(
            [field, colour, highContrastColour, &highContrast](const TDataSet& dataSet, int recNo) {
                const bool marked = dataSet.Value(recNo, dataSet.FieldIndex(field)).toBool();
                if (!marked)
                    return QColor();
                return highContrast ? highContrastColour : colour;
            });
}

// Browse mode enables the seven commands; edit mode enables Save and Cancel only.
void SetButtonsForMode(const TPageButtons& buttons, bool browse) {
    for (QPushButton* button : buttons.All())
        button->setEnabled(browse != (button == buttons.Ok || button == buttons.Cancel));
}

} // namespace

TfrmMain::TfrmMain(const std::string& databasePath) {
    setObjectName(QStringLiteral("frmMain"));
    db_ = std::make_unique<TOrganizerDatabase>(databasePath);
    BuildForm();
    FormCreate();
}

TfrmMain::~TfrmMain() {
    FormDestroy();
    // The controls hand their edits' events back before the adapters go.
    DateEdit.reset();
    FromDateEdit.reset();
    ToDateEdit.reset();
    dateEdits_.clear();
    // The pages' views read the data sets: they go before the database does.
    qApp->removeEventFilter(this);
    delete takeCentralWidget();
    // The speech objects run on the event loop: they end before it can.
    FEditReader.reset();
    FStrMan.reset();
    ReaderDone();
}

// ---------------------------------------------------------------------------
// The form

void TfrmMain::BuildForm() {
    setWindowTitle(Texts::MainCaption);
    setLayoutDirection(Qt::RightToLeft);
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    // The tabs take no focus: on them Left and Right would change the page
    // unasked. F9 and Shift+F9 change pages.
    Pages->tabBar()->setFocusPolicy(Qt::NoFocus);
    setCentralWidget(Pages);
    TabTel = BuildTelPage();
    TabSar = BuildSarPage();
    TabUser = BuildUserPage();
    Pages->addTab(TabTel, OnScreen(Texts::TabTel));
    Pages->addTab(TabSar, OnScreen(Texts::TabSar));
    Pages->addTab(TabUser, OnScreen(Texts::TabUser));
    // A page whose change the user chose to keep is shown again at once.
    connect(Pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == currentPage_)
            return;
        if (!PagesChanging(currentPage_)) {
            Pages->setCurrentIndex(currentPage_);
            return;
        }
        currentPage_ = index;
        FCurrentGrid = GridOfPage(index);
        if (silentPageChange_)
            FCurrentGrid->setFocus();
        else
            PagesChange();
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    ApplicationEvents1Activate();
                else
                    ApplicationEvents1Deactivate();
            });
    setMinimumSize(kSmallestSize);
    RestoreWindow();
}

void TfrmMain::RestoreWindow() {
    QSettings stored(QString::fromStdString(ProgramFolder() + kWindowFile), QSettings::IniFormat);
    resize(stored.value(QStringLiteral("Window/Size"), kStartSize).toSize());
    const int pixels = stored.value(QStringLiteral("Window/FontPixels"), kFontPixels).toInt();
    fontPixels_ = std::clamp(pixels, kFontPixels, kLargestFont + kFontStep);
    if (fontPixels_ != kFontPixels)
        ApplyFontSize();
}

void TfrmMain::SaveWindow() const {
    QSettings stored(QString::fromStdString(ProgramFolder() + kWindowFile), QSettings::IniFormat);
    stored.setValue(QStringLiteral("Window/Size"), size());
    stored.setValue(QStringLiteral("Window/FontPixels"), fontPixels_);
}

QTableView* TfrmMain::BuildGrid(const QString& name, TDataSet& dataSet,
                                std::vector<TGridColumn> columns) {
    auto* grid = new QTableView;
    grid->setObjectName(name);
    auto* model = new TDataSetModel(dataSet, std::move(columns), grid);
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setShowGrid(true);
    grid->setTabKeyNavigation(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->horizontalHeader()->setResizeContentsPrecision(kSampledRows);
    connect(model, &QAbstractItemModel::modelReset, grid,
            [this, grid] { SizeColumnsToContent(grid); });
    SyncGridWithDataSet(grid, model);
    return grid;
}

// The grid's current row follows the data set's current record and the other
// way round; entering another column announces it. The column the user chose
// stays chosen when the rows are read again (a post, delete, cancel or refresh).
void TfrmMain::SyncGridWithDataSet(QTableView* grid, TDataSetModel* model) {
    TDataSet& dataSet = model->DataSet();
    auto moving = std::make_shared<bool>(false);
    auto chosenColumn = std::make_shared<int>(0);
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, grid,
            [this, grid, &dataSet, moving, chosenColumn](const QModelIndex& current,
                                                         const QModelIndex& previous) {
                if (current.isValid())
                    *chosenColumn = current.column();
                if (*moving || !current.isValid())
                    return;
                if (current.row() != dataSet.RecNo())
                    dataSet.MoveTo(current.row());
                else if (previous.isValid() && current.column() != previous.column() &&
                         grid == FCurrentGrid)
                    GridTelColEnter();
            });
    connect(&dataSet, &TDataSet::CurrentChanged, grid,
            [grid, model, &dataSet, moving, chosenColumn] {
                if (dataSet.RecNo() < 0)
                    return;
                const int column =
                    grid->currentIndex().isValid() ? grid->currentIndex().column() : *chosenColumn;
                if (grid->currentIndex().row() == dataSet.RecNo())
                    return;
                *moving = true;
                grid->setCurrentIndex(model->index(dataSet.RecNo(), column));
                *moving = false;
            });
}

TPageButtons TfrmMain::BuildButtons(QWidget* panel, const QString& suffix) {
    auto* layout = new QHBoxLayout(panel);
    auto make = [&](const QString& role, const QString& caption) {
        auto* button = new QPushButton(OnScreen(caption), panel);
        button->setObjectName(QStringLiteral("btn") + role + suffix);
        button->setToolTip(caption);
        layout->addWidget(button);
        return button;
    };
    TPageButtons buttons;
    buttons.Ok = make(QStringLiteral("Ok"), Texts::BtnOk);
    buttons.Cancel = make(QStringLiteral("Cancel"), Texts::BtnCancel);
    buttons.Insert = make(QStringLiteral("Insert"), Texts::BtnInsert);
    buttons.Edit = make(QStringLiteral("Edit"), Texts::BtnEdit);
    buttons.Delete = make(QStringLiteral("Delete"), Texts::BtnDelete);
    buttons.Back = make(QStringLiteral("Back"), Texts::BtnBack);
    buttons.Next = make(QStringLiteral("Next"), Texts::BtnNext);
    buttons.First = make(QStringLiteral("First"), Texts::BtnFirst);
    buttons.Last = make(QStringLiteral("Last"), Texts::BtnLast);
    buttons.Ok->setEnabled(false);
    buttons.Cancel->setEnabled(false);
    return buttons;
}

// A detail edit: its hint is spoken as its label, its tag chooses the keyboard
// layout (0 Farsi, 1 English) and it shows the field of the current record.
QLineEdit* TfrmMain::BuildEdit(QWidget* panel, const QString& name, const QString& hint, int tag,
                               int maxLength, TDataSet* dataSet, const QString& field) {
    auto* edit = new QLineEdit(panel);
    edit->setObjectName(name);
    edit->setToolTip(hint);
    edit->setProperty("Hint", hint);
    edit->setProperty("Tag", tag);
    edit->setMaxLength(maxLength);
    edit->setReadOnly(true);
    if (tag == kTagEnglish)
        edit->setLayoutDirection(Qt::LeftToRight);
    static_cast<QFormLayout*>(panel->layout())->addRow(new QLabel(OnScreen(hint), panel), edit);
    if (dataSet)
        new TFieldLink(*dataSet, field, edit);
    return edit;
}

QWidget* TfrmMain::BuildTelPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabTel"));
    auto* layout = new QVBoxLayout(page);
    GridTel = BuildGrid(QStringLiteral("GridTel"), db_->qTel,
                        {{"Name", Texts::Name},
                         {"TelManzel", Texts::Tel},
                         {"TelKar", Texts::TelKar},
                         {"Fax", Texts::Fax},
                         {"Mobile", Texts::Mobile},
                         {"Email", Texts::Email},
                         {"WebSite", Texts::WebSite},
                         {"AddressManzel", Texts::AddressManzel},
                         {"AddressKar", Texts::AddressKar},
                         {"Doc", Texts::Doc}});
    QFont font(QStringLiteral("Traffic"));
    font.setPixelSize(kFontPixels);
    font.setBold(true);
    GridTel->setFont(font);
    layout->addWidget(GridTel, 1);

    PDetailTel = new QWidget(page);
    PDetailTel->setObjectName(QStringLiteral("PDetailTel"));
    new QFormLayout(PDetailTel);
    TDataSet* tel = &db_->qTel;
    EName = BuildEdit(PDetailTel, "EName", Texts::Name, kTagFarsi, 200, tel, "Name");
    BuildEdit(PDetailTel, "ETelManzel", Texts::Tel, kTagEnglish, 100, tel, "TelManzel");
    BuildEdit(PDetailTel, "ETelKar", Texts::TelKar, kTagEnglish, 100, tel, "TelKar");
    BuildEdit(PDetailTel, "EFaxTel", Texts::Fax, kTagEnglish, 50, tel, "Fax");
    BuildEdit(PDetailTel, "EMobileTel", Texts::Mobile, kTagEnglish, 50, tel, "Mobile");
    BuildEdit(PDetailTel, "EEmail", Texts::EmailHint, kTagEnglish, 100, tel, "Email");
    BuildEdit(PDetailTel, "EWebSite", Texts::WebHint, kTagEnglish, 50, tel, "WebSite");
    BuildEdit(PDetailTel, "EAddressManzel", Texts::AddressManzel, kTagFarsi, 200, tel,
              "AddressManzel");
    BuildEdit(PDetailTel, "EAddressKar", Texts::AddressKar, kTagFarsi, 200, tel, "AddressKar");
    BuildEdit(PDetailTel, "EDoc", Texts::Doc, kTagFarsi, 250, tel, "Doc");
    layout->addWidget(PDetailTel);

    auto* panel = new QWidget(page);
    panel->setObjectName(QStringLiteral("Panel1"));
    TelButtons = BuildButtons(panel, QString());
    layout->addWidget(panel);
    return page;
}

QWidget* TfrmMain::BuildSarPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSar"));
    auto* layout = new QVBoxLayout(page);

    auto* range = new QWidget(page);
    auto* rangeLayout = new QHBoxLayout(range);
    auto* rangeForm = new QWidget(range);
    new QFormLayout(rangeForm);
    EFromDate = BuildEdit(rangeForm, "EFromDate", Texts::FromDate, kTagEnglish, 10, nullptr, {});
    EToDate = BuildEdit(rangeForm, "EToDate", Texts::ToDate, kTagEnglish, 10, nullptr, {});
    EFromDate->setReadOnly(false);
    EToDate->setReadOnly(false);
    rangeLayout->addWidget(rangeForm);
    rgGhararState = new QGroupBox(OnScreen(Texts::StateCaption), range);
    rgGhararState->setObjectName(QStringLiteral("rgGhararState"));
    auto* stateLayout = new QHBoxLayout(rgGhararState);
    stateButtons_ = new QButtonGroup(rgGhararState);
    const QString items[] = {Texts::StateAll, Texts::StateDone, Texts::StateNotDone};
    for (int i = 0; i < 3; ++i) {
        auto* item = new QRadioButton(OnScreen(items[i]), rgGhararState);
        stateButtons_->addButton(item, i);
        stateLayout->addWidget(item);
    }
    stateButtons_->button(static_cast<int>(TDiaryState::All))->setChecked(true);
    rangeLayout->addWidget(rgGhararState);
    layout->addWidget(range);

    GridSarResid = BuildGrid(QStringLiteral("GridSarResid"), db_->qSar,
                             {{"Date", Texts::Date},
                              {"Name", Texts::Name},
                              {"Time", Texts::Time},
                              {"DocGharar", Texts::DocGharar},
                              {"NatijehGharar", Texts::NatijehGharar},
                              {"Doc", Texts::Doc}});
    ColourRowsBy(GridSarResid, QStringLiteral("Checked"), kDoneAppointmentColour, kHighContrastDone,
                 highContrast_);
    layout->addWidget(GridSarResid, 1);

    PDetailSar = new QWidget(page);
    PDetailSar->setObjectName(QStringLiteral("PDetailSar"));
    auto* form = new QFormLayout(PDetailSar);
    TDataSet* sar = &db_->qSar;
    EDate = BuildEdit(PDetailSar, "EDate", Texts::Date, kTagEnglish, 10, sar, "Date");
    BuildEdit(PDetailSar, "ETime", Texts::Time, kTagEnglish, 12, sar, "Time");
    BuildEdit(PDetailSar, "ESarName", Texts::Name, kTagFarsi, 200, sar, "Name");
    EChecked = new QCheckBox(OnScreen(Texts::Checked), PDetailSar);
    EChecked->setObjectName(QStringLiteral("EChecked"));
    EChecked->setToolTip(Texts::Checked);
    new TFieldLink(*sar, QStringLiteral("Checked"), EChecked);
    form->addRow(EChecked);
    BuildEdit(PDetailSar, "EDocGharar", Texts::DocGharar, kTagFarsi, 250, sar, "DocGharar");
    BuildEdit(PDetailSar, "ENatijehGharar", Texts::NatijehGharar, kTagFarsi, 250, sar,
              "NatijehGharar");
    BuildEdit(PDetailSar, "ESarDoc", Texts::Doc, kTagFarsi, 250, sar, "Doc");
    layout->addWidget(PDetailSar);

    auto* panel = new QWidget(page);
    panel->setObjectName(QStringLiteral("Panel3"));
    SarButtons = BuildButtons(panel, QStringLiteral("3"));
    layout->addWidget(panel);
    return page;
}

QWidget* TfrmMain::BuildUserPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabUser"));
    auto* layout = new QVBoxLayout(page);
    GridUser = BuildGrid(QStringLiteral("GridUser"), db_->qUser, {{"Name", Texts::Name}});
    ColourRowsBy(GridUser, QStringLiteral("Active"), kActiveUserColour, kHighContrastActiveUser,
                 highContrast_);
    layout->addWidget(GridUser, 1);

    PUser = new QWidget(page);
    PUser->setObjectName(QStringLiteral("PUser"));
    new QFormLayout(PUser);
    EUserName = BuildEdit(PUser, "EUserName", Texts::Name, kTagEnglish, 100, &db_->qUser, "Name");
    // Not bound: the table holds only the password's hash, never shown.
    EPassWord = BuildEdit(PUser, "EPassWord", Texts::Password, kTagEnglish, 200, nullptr, {});
    EPassWord->setEchoMode(QLineEdit::Password);
    EVerfiyPassword =
        BuildEdit(PUser, "EVerfiyPassword", Texts::VerifyPassword, kTagEnglish, 200, nullptr, {});
    EVerfiyPassword->setEchoMode(QLineEdit::Password);
    EUserName->setReadOnly(false);
    EPassWord->setReadOnly(false);
    EVerfiyPassword->setReadOnly(false);
    PUser->setEnabled(false);
    layout->addWidget(PUser);

    auto* panel = new QWidget(page);
    panel->setObjectName(QStringLiteral("Panel2"));
    UserButtons = BuildButtons(panel, QStringLiteral("2"));
    layout->addWidget(panel);
    return page;
}

// ---------------------------------------------------------------------------
// Creation, activation and destruction

void TfrmMain::FormCreate() {
    FStarting = true;
    FScrollMuted = true;
    Pages->setCurrentIndex(0);
    FCurrentGrid = GridTel;
    const TTactileSettings settings = LoadTactileSettings();
    ReaderInit(settings.DataPath);
    ReportDamagedVoice();
    FStrMan = std::make_unique<TStrMan>();
    editSource_ = std::make_unique<TWidgetEditSource>();
    FEditReader = std::make_unique<TEditReader>(*editSource_, TEditReader::kFocusedOfThisProgram);
    FEditReader->WndReader().OnNotify = [this](const QString& line, int caret,
                                               const QString& item) {
        EditReaderNotify(line, caret, item);
    };
    AttachDateControls();
    db_->ResetUsers();
    FCurrentUserID = db_->FirstActiveUserID();
    FSkipEditEcho = false;
    AttachDataSetEvents();
    db_->qUser.Open();
    RefreshFilters(QString(), TRefreshTarget::Both);
    Pages->setCurrentIndex(0);
    ConnectButtons(TelButtons, 0);
    ConnectButtons(SarButtons, 1);
    ConnectButtons(UserButtons, 2);
    ConnectUserButtons();
    connect(stateButtons_, &QButtonGroup::idClicked, this, [this] { rgGhararStateClick(); });
    connect(GridTel->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { GridTelTitleClick(column); });
    connect(EChecked, &QCheckBox::clicked, this, [this] {
        if (EChecked->hasFocus())
            ECheckedEnter();
    });
    rangeFilled_ = true;
    appliedFrom_ = EFromDate->text();
    appliedTo_ = EToDate->text();
    GridTel->setFocus(); // the user starts on the phone book's rows
    qApp->installEventFilter(this);
    SetBrailleOutputFlag(kBrailleOutputOurs);
}

// The reader bridge is started when none answers; the program registers
// with whatever reader there is (with none, nothing is sent).
void TfrmMain::FormShow() {
    StartReaderBridge();
    TReaderLink& link = ReaderLink();
    link.AppTitle = ToAnsi(Texts::MainCaption);
    const auto window = static_cast<std::int32_t>(winId());
    link.MainWindow = [window] { return window; };
    link.ReadReaderWindow();
    link.Register(ReaderRecord::kModeActive, 0);
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// The date controls take over the edits' events and hand them on to the
// window's own handlers, which are set first.
void TfrmMain::AttachDateControls() {
    auto adapt = [this](QLineEdit* edit) {
        dateEdits_.push_back(std::make_unique<TDateEditAdapter>(edit));
        return dateEdits_.back().get();
    };
    TDateEditAdapter* date = adapt(EDate);
    date->OnEnter = [this] { EDateEnter(); };
    date->OnChange = [this] { EDateChange(); };
    date->OnKeyDown = [this](int& key, TShiftState shift) {
        if (key == DateKey::Enter && shift == ssCtrl)
            EDateCtrlEnter();
    };
    DateEdit = std::make_unique<TDateControl>(*date, DateFlags::Year | DateFlags::Month);
    for (QLineEdit* edit : {EFromDate, EToDate}) {
        TDateEditAdapter* range = adapt(edit);
        range->OnEnter = [this, edit] { EFromDateEnter(edit); };
        range->OnChange = [this, edit] { EFromDateChange(edit); };
        (edit == EFromDate ? FromDateEdit : ToDateEdit) =
            std::make_unique<TDateControl>(*range, DateFlags::WholeDate);
    }
}

void TfrmMain::FormActivate() {
    if (FStarting && !voiceError_.empty())
        Announce(Texts::VoiceDamaged + QLatin1Char('~'), false, true);
    FScrollMuted = false;
    FStarting = false;
}

void TfrmMain::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    QMainWindow::changeEvent(event);
}

// Closing keeps no pending change from the user's choice; the closing sound
// plays once the window is sure to close.
void TfrmMain::closeEvent(QCloseEvent* event) {
    for (int page = 0; page < kPageCount; ++page)
        if (!SettlePendingChange(page)) {
            event->ignore();
            return;
        }
    event->accept();
    SaveWindow();
    PlayClosingSound();
}

// The first user of the list becomes active again for the next run. An error
// here must not keep the program from ending, so it is reported and passed over.
void TfrmMain::FormDestroy() {
    if (destroyed_)
        return;
    destroyed_ = true;
    try {
        db_->ActivateFirstUser();
    } catch (const std::exception& error) {
        qWarning("%s", error.what());
    }
    qApp->removeEventFilter(this);
    SetBrailleOutputFlag(kBrailleOutputOthers);
    ReaderLink().Unregister();
    StartCompanion(Texts::MainCaption);
}

// The first activation also says where the keyboard is, after "Organizer":
// the focus that the window's activation gives its control is not announced
// on its own (see eventFilter), or it would cut "Organizer" off.
// A voice file that cannot be read leaves every Farsi word silent: that is
// told once on the error output with the file's path, and once aloud when the
// window is first activated.
void TfrmMain::ReportDamagedVoice() {
    voiceError_ = Reader() ? Reader()->Stream().Error() : std::string();
    if (!voiceError_.empty())
        std::fprintf(stderr, "sevra-organizer: %s: Farsi words stay silent\n", voiceError_.c_str());
}

void TfrmMain::ApplicationEvents1Activate() {
    ReaderLink().SendMode(ReaderRecord::kModeActive);
    SetBrailleOutputFlag(kBrailleOutputOurs);
    Announce(Texts::Organizer, true, true);
    if (!startAnnounced_ && FCurrentGrid && FCurrentGrid->hasFocus())
        GridTelColEnter(false);
    startAnnounced_ = true;
}

void TfrmMain::ApplicationEvents1Deactivate() {
    ReaderLink().SendDeactivated();
    SetBrailleOutputFlag(kBrailleOutputOthers);
    KeyState::ReleaseAll();
}

void TfrmMain::ApplicationEvents1Exception(const QString& message) {
    if (ShowError)
        ShowError(message);
    else
        ShowTalkingDialog(message, Texts::ErrorCaption, FStrMan.get(), kDialogRightToLeft,
                          TDialogIcon::Error, kButtonsOk);
}

// ---------------------------------------------------------------------------
// Speech

void TfrmMain::Announce(const QString& shownText, bool interrupt, bool toBraille) {
    const QString text = ForSpeech(shownText);
    if (IsBlankAnnouncement(text))
        return;
    QString spoken = text;
    QString shown;
    const int split = text.indexOf(QStringLiteral("&&&"));
    if (split >= 0) {
        shown = text.mid(split + 3);
        spoken = text.left(split);
    }
    const QString remembered = spoken;
    spoken.remove(QLatin1Char('~'));
    if (interrupt && !LastSpokenText.contains(QLatin1Char('~')))
        StopSpeech();
    FStrMan->Speak(ToAnsi(spoken), false);
    if (toBraille && !FStarting)
        FStrMan->SendToDisplay(ToAnsi(shown.isEmpty() ? spoken : shown), -1);
    LastSpokenText = remembered;
}

void TfrmMain::StopSpeech() {
    FStrMan->Stop();
}

void TfrmMain::EditReaderNotify(const QString& lineText, int caretPos, const QString& item) {
    if (!FStarting)
        FStrMan->SendToDisplay(ToAnsi(ForSpeech(lineText)), caretPos);
    if (FSkipEditEcho) {
        FSkipEditEcho = false;
        return;
    }
    StopSpeech();
    Announce(item + QLatin1Char(' '), true, false);
}

// The value as it is spoken, recognised by the field's name: phone numbers and
// dates and times in words with the typed text for braille after "&&&", an
// e-mail address in two parts at its "@".
QString TfrmMain::SpokenForm(const QString& field, const QString& text) const {
    const AnsiString value = ToAnsi(text);
    const QString braille = QStringLiteral("&&&") + text;
    if (field.contains(QStringLiteral("Tel")) || field.contains(QStringLiteral("Fax")) ||
        field.contains(QStringLiteral("Mobile")))
        return FromAnsi(PhoneNumberWords(value, " ", kJoiner)) + braille;
    if (field.contains(QStringLiteral("Date")))
        return FromAnsi(DateToWords(value, kYearFrom1300, true, kJoiner)) + braille;
    if (field.contains(QStringLiteral("Time")))
        return FromAnsi(TimeToWords(value, kJoiner)) + braille;
    if (field.contains(QStringLiteral("Email"))) {
        QString spoken = text;
        const int at = spoken.indexOf(QLatin1Char('@'));
        if (at >= 0)
            spoken.insert(at, QLatin1Char(' '));
        return spoken;
    }
    return text;
}

bool TfrmMain::IsHoliday(const QString& date) const {
    TStateDay state;
    GetDayState(ToAnsi(date), HolidayFile(), state);
    return state.Holiday;
}

// A row change speaks only the current column of the new row; on the diary
// with the status "all" the row's done mark follows as a suffix.
void TfrmMain::qTelAfterScroll(TDataSet& dataSet) {
    RowSuffix.clear();
    const int page = Pages->currentIndex();
    QTableView* grids[] = {GridTel, GridSarResid, GridUser};
    if (page < 0 || page > 2 || &DataSetOfPage(page) != &dataSet)
        return;
    if (page == 1 && GhararState() == static_cast<int>(TDiaryState::All))
        RowSuffix = dataSet.FieldByName(QStringLiteral("Checked")).toBool() ? Texts::NotActive
                                                                            : Texts::Active;
    if (dataSet.IsEmpty() || dataSet.Editing())
        return;
    const auto* model = static_cast<const TDataSetModel*>(grids[page]->model());
    const QString field = model->FieldOfColumn(std::max(grids[page]->currentIndex().column(), 0));
    const QString value = dataSet.FieldByName(field).toString();
    QString cell = SpokenForm(field, value);
    if (HasNothingToSay(cell))
        cell = Texts::Empty;
    QString spoken;
    if (field.contains(QStringLiteral("Email")))
        RowSuffix = cell;
    else
        spoken = cell;
    if (field.contains(QStringLiteral("Date")) && IsHoliday(value))
        spoken.prepend(Texts::HolidayPrefix);
    if (!FScrollMuted)
        Announce(WithSuffix(spoken, RowSuffix), FInterruptOnScroll, true);
    FInterruptOnScroll = true;
    FSkipEditEcho = true;
}

void TfrmMain::qUserAfterScroll(TDataSet& dataSet) {
    if (Pages->currentIndex() != 2 || dataSet.Editing() || dataSet.IsEmpty())
        return;
    const bool active = dataSet.FieldByName(QStringLiteral("Active")).toBool();
    Announce(dataSet.FieldByName(QStringLiteral("Name")).toString() +
                 (active ? Texts::Active : Texts::NotActive),
             true, true);
}

TDataSet& TfrmMain::DataSetOfPage(int page) const {
    TDataSet* pages[] = {&db_->qTel, &db_->qSar, &db_->qUser};
    return *pages[std::clamp(page, 0, 2)];
}

void TfrmMain::GridTelColEnter(bool interrupt) {
    if (!FCurrentGrid)
        return;
    const auto* model = static_cast<const TDataSetModel*>(FCurrentGrid->model());
    const int column = std::max(FCurrentGrid->currentIndex().column(), 0);
    const TDataSet& dataSet = model->DataSet();
    const QString field = model->FieldOfColumn(column);
    const QString value = dataSet.RecNo() >= 0 ? dataSet.FieldByName(field).toString() : QString();
    QString spoken = SpokenForm(field, value);
    if (HasNothingToSay(spoken))
        spoken = Texts::Empty;
    Announce(model->CaptionOfColumn(column) + QLatin1Char(' ') + spoken, interrupt, true);
    FSkipEditEcho = true;
}

// ---------------------------------------------------------------------------
// Pages and buttons

// The page being left may not drop a pending change: false keeps the user there.
bool TfrmMain::PagesChanging(int leaving) {
    return leaving < 0 || leaving >= kPageCount || SettlePendingChange(leaving);
}

// The page's name, protected so that its grid's current cell follows it.
void TfrmMain::PagesChange() {
    Announce(Pages->tabText(Pages->currentIndex()) + QLatin1Char('~'), true, false);
    FSkipEditEcho = true;
    if (FCurrentGrid->hasFocus())
        GridTelColEnter();
    else
        FCurrentGrid->setFocus();
}

void TfrmMain::btnLastEnter(QPushButton* button) {
    Announce(button->text(), true, false);
    FSkipEditEcho = true;
}

// The keys the program holds down, for the hot keys that poll them, and the
// application-wide keys, seen once per key as the window first receives it.
// None of them is consumed.
void TfrmMain::ApplicationEvents1ShortCut(const QKeyEvent& key) {
    if (key.key() == Qt::Key_Control)
        StopSpeech();
    else if (key.key() == Qt::Key_F1)
        ShowProgramHelp();
    else if (key.key() == Qt::Key_F11)
        SetBrailleKeyboard(FStrMan.get(), kBrailleToggle, 1);
}

// The desktop's handler for web pages shows the help page where there is
// one; otherwise a window of the program shows it and reads it aloud.
void TfrmMain::ShowProgramHelp() {
    if (ShowHelp({}))
        return;
    const std::string path = HelpPagePath({});
    if (!helpWindow_)
        helpWindow_ = new THelpWindow(this);
    if (path.empty() || !helpWindow_->Load(path)) {
        Announce(Texts::HelpMissing, true, true);
        return;
    }
    helpWindow_->show();
    helpWindow_->activateWindow();
    Announce(Texts::HelpCaption + QLatin1Char('~'), true, false);
    Announce(helpWindow_->Text(), true, false);
}

// A key event is handled once, when it reaches the focused widget of this
// window (Qt hands an ignored key on to the parents as well).
bool TfrmMain::IsFirstDelivery(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != this)
        return false;
    QWidget* focus = QApplication::focusWidget();
    return widget == focus || (focus == nullptr && widget == this);
}

// The Farsi layout of the program: keys of a Latin keyboard type Persian
// letters into writable edits.
bool TfrmMain::TypeFarsi(QObject* watched, const QKeyEvent& key) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit == nullptr || edit->isReadOnly() || KeyboardLayoutKind() != kLayoutFarsi ||
        (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) || key.text().size() != 1)
        return false;
    const QChar farsi = FarsiKeyFor(key.text().front());
    if (farsi.isNull())
        return false;
    edit->insert(QString(farsi));
    return true;
}

// An edit takes no more characters than its column holds: a typed or pasted
// text that does not fit is said to fill the field, never cut without a word.
bool TfrmMain::IsDateEdit(const QWidget* widget) const {
    return widget == EDate || widget == EFromDate || widget == EToDate;
}

void TfrmMain::SayWhenFull(QObject* watched, const QKeyEvent& key) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit == nullptr || edit->isReadOnly() || !edit->isEnabled() || IsDateEdit(edit))
        return; // a date's digits overtype its template
    qsizetype adding = 0;
    if (key.matches(QKeySequence::Paste))
        adding = QGuiApplication::clipboard()->text().size();
    else if (!(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
             !key.text().isEmpty() && key.text().front().isPrint())
        adding = key.text().size();
    const qsizetype kept = edit->text().size() - edit->selectedText().size();
    if (adding > 0 && kept + adding > edit->maxLength())
        Announce(Texts::FieldFull, true, false);
}

void TfrmMain::ControlEntered(QWidget* widget) {
    // While the pages change, Qt moves the focus off the page being hidden;
    // the page change itself says where the user is.
    if (Pages->currentIndex() != currentPage_ || silentPageChange_ || quietEntry_)
        return;
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        btnLastEnter(button);
    } else if (widget == FCurrentGrid) {
        GridTelColEnter();
    } else if (widget == EChecked) {
        ECheckedEnter();
    } else if (widget->parentWidget() == rgGhararState) {
        rgGhararStateEnter();
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget);
               edit && edit->property("Hint").isValid() && !IsDateEdit(edit)) {
        ENameEnter(edit);
    }
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    // A dialog that a key opened may leave no widget focused when it closes;
    // the key then travels on to the window itself, which must not take it
    // for a second press.
    const bool handledBelow = watched == this && event == keyLeftWithoutFocus_;
    if (handledBelow)
        keyLeftWithoutFocus_ = nullptr;
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && IsFirstDelivery(watched) &&
        !handledBelow) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat())
            KeyState::SetDown(key->key(), type == QEvent::KeyPress, key->nativeScanCode());
        if (type == QEvent::KeyPress) {
            ApplicationEvents1ShortCut(*key);
            const bool consumed = FormKeyDown(*key);
            keyLeftWithoutFocus_ =
                watched != this && QApplication::focusWidget() == nullptr ? event : nullptr;
            if (consumed)
                return true;
            for (QTableView* grid : {GridTel, GridSarResid, GridUser})
                if (watched == grid && GridTelKeyDown(grid, *key))
                    return true;
            SayWhenFull(watched, *key);
            if (TypeFarsi(watched, *key))
                return true;
        }
    } else if (type == QEvent::FocusIn) {
        // A control is entered when the user moves to it; the window's own
        // activation handing the focus back is not an entry.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this && reason != Qt::ActiveWindowFocusReason)
            ControlEntered(widget);
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// The database

int TfrmMain::GhararState() const {
    return stateButtons_->checkedId();
}

TSqlCondition TfrmMain::DiaryCondition() const {
    return TOrganizerDatabase::DiaryCondition(EFromDate->text(), EToDate->text(),
                                              static_cast<TDiaryState>(GhararState()));
}

void TfrmMain::RefreshFilters(const QString& condition, TRefreshTarget target) {
    db_->RefreshFilters(condition, target, DiaryCondition());
}

void TfrmMain::SetTelBrowseMode(bool browse) {
    for (QLineEdit* edit : PDetailTel->findChildren<QLineEdit*>())
        edit->setReadOnly(browse);
    SetButtonsForMode(TelButtons, browse);
}

void TfrmMain::SetDiaryBrowseMode(bool browse) {
    for (QLineEdit* edit : PDetailSar->findChildren<QLineEdit*>())
        edit->setReadOnly(browse);
    SetButtonsForMode(SarButtons, browse);
}

void TfrmMain::SetUserBrowseMode(bool browse) {
    PUser->setEnabled(!browse);
    SetButtonsForMode(UserButtons, browse);
}

void TfrmMain::SetBrowseModeOf(const TDataSet& dataSet, bool browse) {
    if (&dataSet == &db_->qTel)
        SetTelBrowseMode(browse);
    else if (&dataSet == &db_->qSar)
        SetDiaryBrowseMode(browse);
    else if (&dataSet == &db_->qUser)
        SetUserBrowseMode(browse);
}

void TfrmMain::AttachDataSetEvents() {
    for (TDataSet* dataSet : {&db_->qTel, &db_->qSar, &db_->qUser}) {
        dataSet->AfterInsert = [this](TDataSet& ds) {
            SetBrowseModeOf(ds, false);
            if (&ds == &db_->qSar)
                ds.SetFieldByName(QStringLiteral("Checked"), false);
        };
        dataSet->AfterEdit = [this](TDataSet& ds) { SetBrowseModeOf(ds, false); };
        dataSet->AfterPost = [this](TDataSet& ds) {
            SetBrowseModeOf(ds, true);
            GridTelColEnter();
        };
        dataSet->AfterCancel = [this](TDataSet& ds) { SetBrowseModeOf(ds, true); };
    }
    for (TDataSet* owned : {&db_->qTel, &db_->qSar}) {
        owned->BeforePost = [this](TDataSet& ds) {
            ds.SetFieldByName(QStringLiteral("UserID"), FCurrentUserID);
        };
        owned->AfterScroll = [this](TDataSet& ds) { qTelAfterScroll(ds); };
    }
    db_->qUser.AfterScroll = [this](TDataSet& ds) { qUserAfterScroll(ds); };
}

/*
 * Builds a LIKE filter and applies it to the current page. ApplySearch asks SearchableFields for
 * the table's text columns and turns the chosen kind into a condition with SearchCondition. It
 * binds LikePattern(text) as the parameter, refreshes the page and announces how many records
 * match. The dialog keeps the chosen kind in the main window's FSearchKind, and on OK it closes
 * before the search runs with its text.
 */
#include "Search.h"

#include "CommandTexts.h"
#include "DataSetModel.h"
#include "KeyboardLayout.h"
#include "MainForm.h"
#include "ModalDialog.h"
#include "NumberWords.h"
#include "Spoken.h"
#include "Texts.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace Spoken;

namespace {

const QString kUserSelect = QStringLiteral("Select * From PrivUser");
const QString kNameField = QStringLiteral("Name");
const QString kPasswordField = QStringLiteral("Password");

QString FieldMatches(const QString& field) {
    // The field name goes into the statement, while the pattern stays the bound parameter. The
    // doubled backslash in the C++ source gives one backslash as the escape character in SQL.
    return QStringLiteral("(%1 Like %2 Escape '\\')").arg(field, kSearchParam);
}

// SQLite's rule for a declared type with text affinity.
bool IsTextType(const QString& type) {
    // A declared type such as VARCHAR(40) or NCHAR counts as text; INTEGER, REAL or an empty type
    // does not.
    const QString upper = type.toUpper();
    return upper.contains(QStringLiteral("CHAR")) || upper.contains(QStringLiteral("TEXT")) ||
           upper.contains(QStringLiteral("CLOB"));
}

} // namespace

QString LikePattern(const QString& text) {
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('%') || ch == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += ch;
    }
    // Example: "5%_a" becomes "%5\%\_a%", which matches any value that contains those four
    // characters literally.
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// Any kind other than name or current column searches all text columns. With no text columns the
// join is empty, and so is the condition.
QString SearchCondition(int kind, const QString& currentField, const QStringList& textFields) {
    if (kind == kSearchName)
        return FieldMatches(kNameField);
    if (kind == kSearchColumn)
        return currentField.isEmpty() ? QString() : FieldMatches(currentField);
    QStringList parts;
    for (const QString& field : textFields)
        parts << FieldMatches(field);
    return parts.join(QStringLiteral(" Or "));
}

QStringList SearchableFields(const QSqlDatabase& connection, const QString& table) {
    QSqlQuery info(connection);
    QStringList fields;
    if (!info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        return fields;
    while (info.next()) {
        const QString name = info.value(QStringLiteral("name")).toString();
        // Only columns with a text type are kept, and the password column is left out whatever the
        // case of its name.
        if (IsTextType(info.value(QStringLiteral("type")).toString()) &&
            name.compare(kPasswordField, Qt::CaseInsensitive) != 0)
            fields << name;
    }
    return fields;
}

// ---------------------------------------------------------------------------
// The window's side: the condition applied to the page, the count said.

void TfrmMain::ShowSearch() {
    TfrmSearch dialog(*this);
    if (ExecModal(dialog) != QDialog::Accepted)
        Announce(Texts::Cancelled, true, true);
}

void TfrmMain::ApplySearch(int kind, const QString& text) {
    const int page = Pages->currentIndex();
    TDataSet& target = DataSetOfPage(page);
    QString condition;
    // With empty text no condition is built and no parameter is set, so the refreshed page shows
    // everything.
    if (!text.isEmpty()) {
        QTableView* grid = GridOfPage(page);
        const auto* model = static_cast<const TDataSetModel*>(grid->model());
        // With no current cell the column index is -1, so the first column is taken.
        const QString column = model->FieldOfColumn(std::max(grid->currentIndex().column(), 0));
        condition =
            SearchCondition(kind, column, SearchableFields(db_->CnMain, target.TableName()));
        // The parameter is set before the page is refreshed, so the new statement sees it.
        target.SetParam(kSearchParam, LikePattern(text));
    }
    // The phone and diary pages go through RefreshFilters, and the diary page also keeps the
    // condition in FDiaryFilter. Any other page has its statement rebuilt from the plain user
    // select.
    if (page == kPhonePage) {
        RefreshFilters(condition, TRefreshTarget::PhoneBook);
    } else if (page == kDiaryPage) {
        RefreshFilters(condition, TRefreshTarget::Diary);
        FDiaryFilter = condition;
    } else {
        target.Close();
        target.SetSQL(condition.isEmpty() ? kUserSelect
                                          : kUserSelect + QStringLiteral("\nWhere ") + condition);
        target.Open();
    }
    // An empty condition also comes from a column search with no field name; either way, the
    // announcement says everything is shown.
    if (condition.isEmpty()) {
        Announce(Texts::AllShown, true, true);
        return;
    }
    // The count is read after the refresh and spoken in words.
    const AnsiString count = NumberToWords(std::to_string(target.RecordCount()), kJoiner);
    Announce(FromAnsi(count).trimmed() + Texts::FoundSuffix + QLatin1Char('~'), true, true);
}

// ---------------------------------------------------------------------------
// The dialog

TfrmSearch::TfrmSearch(TfrmMain& main)
    : TTalkingForm(
          QStringLiteral("frmSearch"), Texts::SearchCaption,
          [&main](const QString& text) { main.Announce(text, true, true); }, &main),
      main_(main) {
    auto* layout = new QVBoxLayout(this);
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(Texts::SearchLabel, this));
    txtSearch = new QLineEdit(this);
    txtSearch->setObjectName(QStringLiteral("txtSearch"));
    txtSearch->setToolTip(Texts::SearchHint);
    line->addWidget(txtSearch);
    layout->addLayout(line);

    rgSearch = new QGroupBox(Texts::SearchKindCaption, this);
    rgSearch->setObjectName(QStringLiteral("rgSearch"));
    auto* items = new QHBoxLayout(rgSearch);
    rgSearchItems = new QButtonGroup(rgSearch);
    const QString captions[] = {Texts::SearchByName, Texts::SearchCurrentColumn,
                                Texts::SearchAllColumns};
    // The loop index is both the caption's position and the button's id, so each id equals its
    // TSearchKind.
    for (int item = kSearchName; item <= kSearchAll; ++item) {
        auto* button = new QRadioButton(captions[item], rgSearch);
        rgSearchItems->addButton(button, item);
        items->addWidget(button);
        button->installEventFilter(this);
    }
    // FSearchKind must hold one of the three kinds here, because no other id has a button.
    rgSearchItems->button(main_.FSearchKind)->setChecked(true);
    layout->addWidget(rgSearch);

    AddButtons(layout, btnOK, btnCancel);
    txtSearch->installEventFilter(this);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(rgSearchItems, &QButtonGroup::idClicked, this,
            [this](int item) { rgSearchClick(item); });
}

void TfrmSearch::FormActivate() {
    // Each activation starts with an empty text and the Farsi layout.
    txtSearch->clear();
    txtSearch->setFocus();
    SwitchKeyboardLayout(kLayoutFarsi);
    main_.Announce(Texts::SearchCaption, true, false);
}

void TfrmSearch::rgSearchClick(int item) {
    main_.FSearchKind = item;
    main_.Announce(rgSearchItems->button(item)->text(), true, true);
}

void TfrmSearch::btnOKClick() {
    const QString text = txtSearch->text();
    // The text is read before the dialog closes, so the search runs and is announced with the
    // dialog already gone.
    accept();
    main_.ApplySearch(main_.FSearchKind, text);
}

// The dialog sees its controls' keys first: Ctrl+1, Ctrl+2 and Ctrl+3 choose
// the kind of search, and the search text is typed in Farsi.
bool TfrmSearch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Key_1, Key_2 and Key_3 have consecutive codes, so subtracting Key_1 gives 0 to 2. Ctrl
        // with any other key falls outside that range.
        const int item = key->key() - Qt::Key_1;
        if (key->modifiers() == Qt::ControlModifier && item >= kSearchName && item <= kSearchAll) {
            rgSearchItems->button(item)->setChecked(true);
            rgSearchClick(item);
            return true;
        }
        // A key that TypeFarsi handles is consumed, so the line edit never receives it.
        if (watched == txtSearch && main_.TypeFarsi(txtSearch, *key))
            return true;
    }
    return TTalkingForm::eventFilter(watched, event);
}

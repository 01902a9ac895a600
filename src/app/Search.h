#pragma once
// The search dialog `TfrmSearch` (F3): it filters the current page's list by a
// text found in the name, in the grid's current column or in any text column.
// The text is never part of a statement: it is bound as the parameter :Search.

#include "TalkingForm.h"

#include <QSqlDatabase>
#include <QStringList>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TfrmMain;

// The kinds of search, in the order of the dialog's choice.
enum TSearchKind { kSearchName = 0, kSearchColumn = 1, kSearchAll = 2 };

// The statement parameter that carries the pattern.
inline const QString kSearchParam = QStringLiteral(":Search");

// "%text%" where every "%", "_" and "\" of text stands for itself under
// LIKE ... ESCAPE '\'.
QString LikePattern(const QString& text);

// The condition of a search: by name, by currentField, or by any of
// textFields; empty when there is nothing to search in.
QString SearchCondition(int kind, const QString& currentField, const QStringList& textFields);

// The text columns of table that a search may look into (never the password).
QStringList SearchableFields(const QSqlDatabase& connection, const QString& table);

class TfrmSearch : public TTalkingForm {
    Q_OBJECT
public:
    explicit TfrmSearch(TfrmMain& main);

    QLineEdit* txtSearch = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QGroupBox* rgSearch = nullptr;
    QButtonGroup* rgSearchItems = nullptr;

protected:
    void FormActivate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rgSearchClick(int item);
    void btnOKClick();

    TfrmMain& main_;
};

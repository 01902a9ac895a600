#include "FieldLink.h"

#include <QCheckBox>
#include <QLineEdit>

TFieldLink::TFieldLink(TDataSet& dataSet, QString field, QLineEdit* edit)
    : QObject(edit), dataSet_(dataSet), field_(std::move(field)), edit_(edit) {
    // Typing and the corrections of a date control both reach the record.
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (dataSet_.Editing() && !edit_->isReadOnly() &&
            dataSet_.FieldByName(field_).toString() != text)
            dataSet_.SetFieldByName(field_, text);
    });
    Watch();
}

TFieldLink::TFieldLink(TDataSet& dataSet, QString field, QCheckBox* check)
    : QObject(check), dataSet_(dataSet), field_(std::move(field)), check_(check) {
    // While browsing the box is read-only: a click is undone by showing the field again.
    connect(check_, &QCheckBox::clicked, this, [this](bool checked) {
        if (dataSet_.Editing())
            dataSet_.SetFieldByName(field_, checked);
        else
            Show();
    });
    Watch();
}

void TFieldLink::Watch() {
    connect(&dataSet_, &TDataSet::CurrentChanged, this, &TFieldLink::Show);
    connect(&dataSet_, &TDataSet::RowsReset, this, &TFieldLink::Show);
    connect(&dataSet_, &TDataSet::RowChanged, this, [this](int recNo) {
        if (recNo == dataSet_.RecNo())
            Show();
    });
    Show();
}

void TFieldLink::Show() {
    const QVariant value = dataSet_.Active() && dataSet_.RecNo() >= 0
                               ? dataSet_.Value(dataSet_.RecNo(), dataSet_.FieldIndex(field_))
                               : QVariant();
    if (edit_ && edit_->text() != value.toString())
        edit_->setText(value.toString()); // unchanged text keeps the caret where it is
    if (check_)
        check_->setChecked(value.toBool());
}

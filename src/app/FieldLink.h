#pragma once
// Binds a detail control to one field of a data set's current record: the
// control shows the field, and what the user types while the record is being
// inserted or edited goes into the record.

#include "DataSet.h"

#include <QObject>

class QCheckBox;
class QLineEdit;

class TFieldLink : public QObject {
    Q_OBJECT
public:
    TFieldLink(TDataSet& dataSet, QString field, QLineEdit* edit);
    TFieldLink(TDataSet& dataSet, QString field, QCheckBox* check);

    QString Field() const { return field_; }

private:
    void Watch();
    void Show();

    TDataSet& dataSet_;
    QString field_;
    QLineEdit* edit_ = nullptr;
    QCheckBox* check_ = nullptr;
};

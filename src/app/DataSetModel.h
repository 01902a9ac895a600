#pragma once
// A grid's view of a data set: one row per record, the columns a page shows
// with their captions, and a text colour per row.

#include "DataSet.h"

#include <QAbstractTableModel>
#include <QColor>
#include <functional>
#include <vector>

struct TGridColumn {
    QString Field;
    QString Caption;
};

class TDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The colour of a record's text; none: the grid's own colour.
    using RowColour = std::function<QColor(const TDataSet&, int recNo)>;

    TDataSetModel(TDataSet& dataSet, std::vector<TGridColumn> columns, QObject* parent = nullptr);

    TDataSet& DataSet() const { return dataSet_; }
    QString FieldOfColumn(int column) const;
    QString CaptionOfColumn(int column) const;
    void SetRowColour(RowColour colour) { rowColour_ = std::move(colour); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TDataSet& dataSet_;
    std::vector<TGridColumn> columns_;
    RowColour rowColour_;
};

/*
 * Presents a TDataSet as a flat Qt table: one row per record and one column per TGridColumn in the
 * given order. Each cell's value is read from the data set by field name every time it is asked
 * for. The model holds no rows of its own; it follows the data set through its RowsReset and
 * RowChanged signals.
 */
#include "DataSetModel.h"

#include "Spoken.h"

TDataSetModel::TDataSetModel(TDataSet& dataSet, std::vector<TGridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), dataSet_(dataSet), columns_(std::move(columns)) {
    // A reset of the rows invalidates every index, so the view is told to drop all of them.
    connect(&dataSet_, &TDataSet::RowsReset, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(&dataSet_, &TDataSet::RowChanged, this, [this](int recNo) {
        // Only the one record's row is repainted, from its first to its last column.
        emit dataChanged(index(recNo, 0), index(recNo, columnCount() - 1));
    });
}

QString TDataSetModel::FieldOfColumn(int column) const {
    // A column out of range yields an empty name instead of reading past the end of the vector.
    return column >= 0 && column < columnCount() ? columns_[static_cast<size_t>(column)].Field
                                                 : QString();
}

QString TDataSetModel::CaptionOfColumn(int column) const {
    return column >= 0 && column < columnCount() ? columns_[static_cast<size_t>(column)].Caption
                                                 : QString();
}

int TDataSetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : dataSet_.RecordCount();
}

int TDataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole) {
        const int column = dataSet_.FieldIndex(FieldOfColumn(index.column()));
        return dataSet_.Value(index.row(), column).toString();
    }
    if (role == Qt::ForegroundRole && rowColour_) {
        const QColor colour = rowColour_(dataSet_, index.row());
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    return {};
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return Spoken::OnScreen(CaptionOfColumn(section));
    // The current record's row header shows a right-pointing triangle, and every other row shows
    // nothing.
    return section == dataSet_.RecNo() ? QStringLiteral("\u25B6") : QString();
}

#include "DataSet.h"

#include <QCollator>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cstring>
#include <numeric>
#include <optional>
#include <sqlite3.h>

namespace {

// The table a statement selects from: the word after its first FROM.
QString TableOfStatement(const QString& sql) {
    // Static, so the pattern is compiled once; the match is case-insensitive, so "SELECT * FROM
    // Notes WHERE Done = 0" gives "Notes", and with a join only the first table counts. Without a
    // FROM the result is empty, and ReadTableInfo then finds no key.
    static const QRegularExpression from(QStringLiteral(R"(\bfrom\s+(\w+))"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto match = from.match(sql);
    return match.hasMatch() ? match.captured(1) : QString();
}

bool IsEmptyCell(const TDataSet::Cell& cell) {
    return cell.kind == TDataSet::Cell::Empty;
}

TDataSet::Cell ColumnValue(sqlite3_stmt* statement, int column, TTextStore& texts) {
    TDataSet::Cell cell;
    // The cell's kind follows the storage class of this row's value, not the column's declared
    // type, so one column can hold integers in some rows and text in others.
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        cell.kind = TDataSet::Cell::Integer;
        cell.integer = static_cast<qlonglong>(sqlite3_column_int64(statement, column));
        break;
    case SQLITE_FLOAT:
        cell.kind = TDataSet::Cell::Real;
        cell.real = sqlite3_column_double(statement, column);
        break;
    case SQLITE_NULL:
        break;
    default: { // text; the schema holds no binary columns
        // sqlite3_column_text is called before sqlite3_column_bytes so that the byte count is that
        // of the UTF-8 text; the pointer lasts only until the next step, which is why the bytes
        // are copied into the store.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        cell.kind = TDataSet::Cell::Text;
        cell.text.size = sqlite3_column_bytes(statement, column);
        cell.text.data = texts.Keep(text, cell.text.size);
    }
    }
    return cell;
}

// Every failed Qt query goes through here, so its message always carries the data set's name
// before the driver's text.
[[noreturn]] void Fail(const QString& what, const QSqlError& error) {
    throw TDatabaseError((what + QStringLiteral(": ") + error.text()).toStdString());
}

// Text is ordered as Persian readers expect, without regard to case.
const QCollator& TextCollator() {
    // Built on first use and shared by every sort afterwards.
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::Persian, QLocale::Iran));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

struct SortKey {
    int column;
    bool descending;
};

// A value's place in the order: empty values first, then numbers, then text.
struct OrderValue {
    // The enumerators' order is the order of the kinds: Compare compares kinds first, so every
    // empty value sorts before every number and every number before any text.
    enum Kind { Empty, Number, Text } kind = Empty;
    double number = 0;
    std::optional<QCollatorSortKey> text;

    // Negative, zero or positive as this value sorts before, with or after other.
    int Compare(const OrderValue& other) const {
        if (kind != other.kind)
            return kind < other.kind ? -1 : 1;
        if (kind == Number)
            return number < other.number ? -1 : (number > other.number ? 1 : 0);
        if (kind == Text)
            return text->compare(*other.text);
        return 0;
    }
};

OrderValue OrderValueOf(const QVariant& value) {
    // A null value becomes Empty, the kind that sorts first.
    if (value.isNull())
        return {};
    const int type = value.typeId();
    // A Bool counts as a number, so false and true sort as 0 and 1; every other type, dates
    // included, is compared as its text through the collator.
    if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double ||
        type == QMetaType::Bool)
        return {OrderValue::Number, value.toDouble(), std::nullopt};
    return {OrderValue::Text, 0, TextCollator().sortKey(value.toString())};
}

} // namespace

// Small texts are packed one after another into 64 KiB blocks. Example: with 65000 bytes used, a
// 600-byte text does not fit, so a new block starts and the text goes at its start. A text longer
// than a block gets a block of exactly its length, and used_ is set to full so that the next text
// never lands after it.
const char* TTextStore::Keep(const char* text, int size) {
    const auto length = static_cast<size_t>(std::max(size, 0));
    if (length > kBlockSize) {
        blocks_.push_back(std::make_unique<char[]>(length));
        std::memcpy(blocks_.back().get(), text, length);
        used_ = kBlockSize; // the next text starts a new block
        return blocks_.back().get();
    }
    if (used_ + length > kBlockSize) {
        blocks_.push_back(std::make_unique<char[]>(kBlockSize));
        used_ = 0;
    }
    char* place = blocks_.back().get() + used_;
    std::memcpy(place, text, length);
    // Blocks are only added, never grown or moved, so every pointer returned earlier stays valid
    // until Clear.
    used_ += length;
    return place;
}

void TTextStore::Clear() {
    blocks_.clear();
    // Marking the last block as full makes the next Keep start a new block.
    used_ = kBlockSize;
}

// Text read from the database becomes a QString only when it is asked for:
// most cells of a large page are never looked at.
QVariant TDataSet::Decode(const Cell& cell) const {
    // A Set cell holds an index into setValues_, which stays valid until ReleaseRows empties the
    // list.
    switch (cell.kind) {
    case Cell::Integer:
        return cell.integer;
    case Cell::Real:
        return cell.real;
    case Cell::Text:
        return QString::fromUtf8(cell.text.data, cell.text.size);
    case Cell::Set:
        return setValues_[cell.setIndex];
    default:
        return {};
    }
}

TDataSet::Cell TDataSet::CellOf(const QVariant& value) {
    // A null value yields an Empty cell, so setting a field to null empties it and WriteNewRow
    // leaves it out. Each non-null value is appended, so repeated sets on one field keep growing
    // setValues_ until the next snapshot.
    Cell cell;
    if (!value.isNull()) {
        cell.kind = Cell::Set;
        cell.setIndex = setValues_.size();
        setValues_.push_back(value);
    }
    return cell;
}

TDataSet::TDataSet(QSqlDatabase connection, const QString& name, QObject* parent)
    : QObject(parent), connection_(connection) {
    setObjectName(name);
}

void TDataSet::SetSQL(const QString& sql) {
    // Throws rather than changing sql_, so the open snapshot always matches the statement that
    // produced it.
    if (Active())
        throw TDatabaseError(Name().toStdString() + ": cannot change the statement while open");
    sql_ = sql;
}

void TDataSet::Open() {
    // Opening an open data set does nothing; a new statement or new parameters take effect only
    // after Close and Open.
    if (Active())
        return;
    // The order matters: the snapshot supplies fields_, which the sort and the key lookup need,
    // and ApplySort runs once the rows are in.
    ReadTableInfo();
    ReadSnapshot();
    state_ = TDataSetState::Browse;
    ApplySort();
    current_ = rows_.empty() ? -1 : 0;
    emit RowsReset();
    emit CurrentChanged();
    Fire(AfterScroll);
}

// The rows of a snapshot are kept, emptied, for the next one: a refresh reads
// about as many rows again, and reusing their storage saves an allocation and
// a release per row.
void TDataSet::ReleaseRows() {
    // The saved row goes first: its text cells point into the store that is cleared below.
    savedRow_.clear();
    for (Row& row : rows_) {
        // clear keeps the row's capacity, which TakeSpareRow hands back to the next snapshot.
        row.clear();
        spareRows_.push_back(std::move(row));
    }
    rows_.clear();
    // From here on no cell may refer to the old text, so the store is emptied only after the rows
    // that pointed into it.
    texts_.Clear();
    setValues_.clear();
}

TDataSet::Row TDataSet::TakeSpareRow() {
    // With no spare left, a fresh empty row is returned.
    if (spareRows_.empty())
        return {};
    Row row = std::move(spareRows_.back());
    spareRows_.pop_back();
    return row;
}

void TDataSet::Close() {
    if (!Active())
        return;
    ReleaseRows();
    current_ = -1;
    insertedAt_ = -1;
    state_ = TDataSetState::Inactive;
    emit RowsReset();
    emit CurrentChanged();
}

void TDataSet::SetParam(const QString& name, const QVariant& value) {
    // A later value for the same name replaces the earlier one; values are kept across Close and
    // Open.
    params_[name] = value;
}

void TDataSet::BindParams(sqlite3_stmt* statement) const {
    // SQLite numbers parameters from 1, and a parameter's name includes its prefix, so ":Title"
    // must be set under that same key; positional "?" parameters have no name and are skipped, and
    // any parameter with no value stays NULL.
    for (int i = 1; i <= sqlite3_bind_parameter_count(statement); ++i) {
        const char* name = sqlite3_bind_parameter_name(statement, i);
        const auto found = name ? params_.find(QString::fromUtf8(name)) : params_.end();
        if (found == params_.end())
            continue;
        // Every value is bound as text; SQLITE_TRANSIENT makes SQLite take its own copy, because
        // the byte array is gone at the end of this iteration.
        const QByteArray text = found->second.toString().toUtf8();
        sqlite3_bind_text(statement, i, text.constData(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
}

void TDataSet::ExecSQL() {
    // The statement runs on a fresh query object as it stands.
    QSqlQuery query(connection_);
    if (!query.exec(sql_))
        Fail(Name(), query.lastError());
}

void TDataSet::ReadTableInfo() {
    table_ = TableOfStatement(sql_);
    // Cleared first, so a statement with no recognisable table leaves the data set without a key
    // and Post and Delete refuse to write.
    keyField_.clear();
    if (table_.isEmpty())
        return;
    QSqlQuery info(connection_);
    if (!info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table_)))
        Fail(Name(), info.lastError());
    while (info.next()) {
        // Only a column whose pk is 1 and whose declared type is exactly INTEGER, in any case,
        // becomes the key; a key declared as INT or BIGINT does not.
        const bool primaryKey = info.value(QStringLiteral("pk")).toInt() == 1;
        const bool integer = info.value(QStringLiteral("type"))
                                 .toString()
                                 .compare(QStringLiteral("INTEGER"), Qt::CaseInsensitive) == 0;
        if (primaryKey && integer)
            keyField_ = info.value(QStringLiteral("name")).toString();
    }
}

// The snapshot is read through the SQLite handle underneath the connection:
// stepping the statement directly costs a fraction of a query object's
// per-value work, and a page of ten thousand rows is read on every refresh.
void TDataSet::ReadSnapshot() {
    // The driver's handle is checked to be a sqlite3 pointer before the cast, so a connection
    // through any other driver throws instead.
    const QVariant handle = connection_.driver() ? connection_.driver()->handle() : QVariant();
    sqlite3* db = handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
                      ? *static_cast<sqlite3* const*>(handle.data())
                      : nullptr;
    if (db == nullptr)
        throw TDatabaseError(Name().toStdString() +
                             ": the connection is not an open SQLite database");
    sqlite3_stmt* statement = nullptr;
    const QByteArray text = sql_.toUtf8();
    // The length is passed, so the UTF-8 text needs no terminator; a failed prepare throws before
    // any row is released, leaving the previous rows in place.
    if (sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &statement,
                           nullptr) != SQLITE_OK)
        throw TDatabaseError(
            (Name() + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db))).toStdString());
    BindParams(statement);
    const int columns = sqlite3_column_count(statement);
    fields_.clear();
    // Field names are those the statement returns, including aliases, which is what FieldIndex and
    // the writes match against.
    for (int i = 0; i < columns; ++i)
        fields_ << QString::fromUtf8(sqlite3_column_name(statement, i));
    ReleaseRows();
    int result = SQLITE_ROW;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
        // Each row reuses a spare row's storage where one is left and reserves one cell per
        // column.
        Row& row = rows_.emplace_back(TakeSpareRow());
        row.reserve(static_cast<size_t>(columns));
        for (int i = 0; i < columns; ++i)
            row.push_back(ColumnValue(statement, i, texts_));
    }
    sqlite3_finalize(statement);
    // Anything but SQLITE_DONE means stepping stopped early, and that is reported with the
    // engine's message.
    if (result != SQLITE_DONE)
        throw TDatabaseError(
            (Name() + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db))).toStdString());
}

void TDataSet::SetSort(const QString& sort) {
    // The order is stored even while closed and applied at the next Open.
    sort_ = sort;
    if (!Active())
        return;
    // The current row's key is taken before reordering so the same record can be found again;
    // without a key field the first row becomes current.
    const QVariant key =
        current_ >= 0 && !keyField_.isEmpty() ? FieldByName(keyField_) : QVariant();
    ApplySort();
    emit RowsReset();
    const int row = key.isValid() ? RowOfKey(key) : -1;
    // notify is false, so AfterScroll fires only when the current index actually changed.
    SetCurrent(row >= 0 ? row : (rows_.empty() ? -1 : 0), false);
}

void TDataSet::ApplySort() {
    std::vector<SortKey> keys;
    // "Title DESC, Id" gives Title descending, then Id ascending; words past the second are
    // ignored and anything but DESC sorts ascending.
    for (const QString& part : sort_.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList words = part.simplified().split(QLatin1Char(' '));
        const int column = FieldIndex(words.value(0));
        if (column < 0)
            continue;
        const bool descending =
            words.value(1).compare(QStringLiteral("DESC"), Qt::CaseInsensitive) == 0;
        keys.push_back({column, descending});
    }
    // With no usable key the snapshot keeps the statement's own order.
    if (keys.empty() || rows_.empty())
        return;
    // Each row's place is computed once; comparing the places is then cheap.
    std::vector<std::vector<OrderValue>> places(rows_.size());
    // Decoding each sort value once per row costs rows × keys conversions instead of two per
    // comparison.
    for (size_t r = 0; r < rows_.size(); ++r)
        for (const SortKey& key : keys)
            places[r].push_back(OrderValueOf(Decode(rows_[r][static_cast<size_t>(key.column)])));
    std::vector<size_t> order(rows_.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // stable_sort keeps rows that compare equal in snapshot order. DESC inverts the whole
    // comparison, so with it empty values sort last.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        for (size_t k = 0; k < keys.size(); ++k) {
            const int comparison = places[a][k].Compare(places[b][k]);
            if (comparison != 0)
                return keys[k].descending ? comparison > 0 : comparison < 0;
        }
        return false;
    });
    std::vector<Row> sorted;
    sorted.reserve(rows_.size());
    // Rows are moved, not copied, into their sorted places.
    for (size_t index : order)
        sorted.push_back(std::move(rows_[index]));
    rows_ = std::move(sorted);
}

int TDataSet::FieldIndex(const QString& field) const {
    // The match ignores case and the first column with the name wins.
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TDataSet::FieldByName(const QString& field) const {
    const int column = FieldIndex(field);
    if (column < 0)
        throw TDatabaseError(Name().toStdString() + ": field '" + field.toStdString() +
                             "' not found");
    // Inactive or empty gives a null value, but an unknown field throws in any state.
    return current_ < 0 ? QVariant() : Value(current_, column);
}

QVariant TDataSet::Value(int recNo, int column) const {
    // An out-of-range row or column gives a null value instead of throwing.
    if (recNo < 0 || recNo >= RecordCount() || column < 0 || column >= fields_.size())
        return {};
    return Decode(rows_[static_cast<size_t>(recNo)][static_cast<size_t>(column)]);
}

void TDataSet::SetFieldByName(const QString& field, const QVariant& value) {
    if (!Editing())
        throw TDatabaseError(Name().toStdString() + ": not in insert or edit state");
    const int column = FieldIndex(field);
    if (column < 0)
        throw TDatabaseError(Name().toStdString() + ": field '" + field.toStdString() +
                             "' not found");
    // Editing guarantees current_ names a row; the value is stored as a Set cell.
    rows_[static_cast<size_t>(current_)][static_cast<size_t>(column)] = CellOf(value);
    emit RowChanged(current_);
}

int TDataSet::RowOfKey(const QVariant& key) const {
    const int column = FieldIndex(keyField_);
    // A linear search comparing QVariants, so the key must be of a type that compares equal to the
    // stored value.
    for (int r = 0; r < RecordCount(); ++r)
        if (Value(r, column) == key)
            return r;
    return -1;
}

void TDataSet::SetCurrent(int recNo, bool notify) {
    // changed is taken before the assignment; CurrentChanged is emitted even when the row stays
    // the same, AfterScroll only on a move or when asked.
    const bool changed = recNo != current_;
    current_ = recNo;
    emit CurrentChanged();
    if (notify || changed)
        Fire(AfterScroll);
}

void TDataSet::CheckBrowsing(const char* operation) const {
    if (!Active())
        throw TDatabaseError(Name().toStdString() + ": " + operation + " on a closed data set");
}

// Moving away from a row that is being changed posts the change first, as the
// classic components do.
void TDataSet::First() {
    CheckBrowsing("First");
    // Post may throw, and then the move does not happen.
    if (Editing())
        Post();
    if (!rows_.empty())
        SetCurrent(0, false);
}

void TDataSet::Prior() {
    CheckBrowsing("Prior");
    if (Editing())
        Post();
    // At the first row, or when empty, Prior stays put.
    if (current_ > 0)
        SetCurrent(current_ - 1, false);
}

void TDataSet::Next() {
    CheckBrowsing("Next");
    if (Editing())
        Post();
    if (current_ >= 0 && current_ + 1 < RecordCount())
        SetCurrent(current_ + 1, false);
}

void TDataSet::Last() {
    CheckBrowsing("Last");
    if (Editing())
        Post();
    if (!rows_.empty())
        SetCurrent(RecordCount() - 1, false);
}

void TDataSet::MoveTo(int recNo) {
    CheckBrowsing("MoveTo");
    // An out-of-range target or the current row is ignored before any pending change is posted.
    if (recNo < 0 || recNo >= RecordCount() || recNo == current_)
        return;
    if (Editing())
        Post();
    SetCurrent(recNo, false);
}

bool TDataSet::Locate(const QString& field, const QVariant& value) {
    const int column = FieldIndex(field);
    // An unknown field stops the loop at once, so Locate returns false.
    for (int r = 0; column >= 0 && r < RecordCount(); ++r) {
        if (Value(r, column) == value) {
            MoveTo(r);
            return true;
        }
    }
    return false;
}

void TDataSet::StartInsert(int position) {
    CheckBrowsing("Insert");
    if (Editing())
        Post();
    // The pending row has one Empty cell per field and goes straight into rows_, so RecordCount
    // includes it until it is posted or cancelled.
    rows_.insert(rows_.begin() + position, Row(static_cast<size_t>(fields_.size())));
    insertedAt_ = position;
    savedRow_.clear();
    state_ = TDataSetState::Insert;
    current_ = position;
    emit RowsReset();
    emit CurrentChanged();
    Fire(AfterInsert);
    // AfterInsert fires before AfterScroll, so insert handlers can fill the new row first.
    Fire(AfterScroll);
}

void TDataSet::Insert() {
    // On an empty data set the row goes in at position 0.
    StartInsert(current_ < 0 ? 0 : current_);
}

void TDataSet::Append() {
    StartInsert(RecordCount());
}

void TDataSet::Edit() {
    CheckBrowsing("Edit");
    if (Editing())
        return;
    if (current_ < 0)
        throw TDatabaseError(Name().toStdString() + ": no record to edit");
    // The copy restores the row on Cancel.
    savedRow_ = rows_[static_cast<size_t>(current_)];
    state_ = TDataSetState::Edit;
    emit CurrentChanged();
    Fire(AfterEdit);
}

void TDataSet::RunStatement(const QString& text, const std::vector<QVariant>& values,
                            QVariant* newKey) {
    // Values are bound by position, in the order of the statement's placeholders; newKey receives
    // the driver's last insert id.
    QSqlQuery query(connection_);
    if (!query.prepare(text))
        Fail(Name(), query.lastError());
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        Fail(Name(), query.lastError());
    if (newKey)
        *newKey = query.lastInsertId();
}

void TDataSet::Post() {
    if (!Editing())
        return;
    // BeforePost fires before the checks, so its handler can still fill fields that the write then
    // includes.
    Fire(BeforePost);
    const int keyColumn = FieldIndex(keyField_);
    // Throwing here leaves the data set in its editing state with the row as it was.
    if (table_.isEmpty() || keyColumn < 0)
        throw TDatabaseError(Name().toStdString() +
                             ": the statement's table has no key to write by");
    if (state_ == TDataSetState::Insert)
        WriteNewRow(keyColumn);
    else
        WriteChangedRow(keyColumn);
    // The state goes back to Browse only after the write returned.
    state_ = TDataSetState::Browse;
    insertedAt_ = -1;
    savedRow_.clear();
    emit RowChanged(current_);
    emit CurrentChanged();
    Fire(AfterPost);
}

// Empty fields are left out, so that the table's defaults apply to them; the
// row is then read back with its new key and those defaults.
void TDataSet::WriteNewRow(int keyColumn) {
    // Example: fields Id, Title and Done with key Id, only Title set, give "INSERT INTO Notes
    // (Title) VALUES (?)".
    Row& row = rows_[static_cast<size_t>(current_)];
    QStringList columns;
    std::vector<QVariant> values;
    for (int i = 0; i < fields_.size(); ++i) {
        if (i != keyColumn && !IsEmptyCell(row[static_cast<size_t>(i)])) {
            columns << fields_[i];
            values.push_back(Decode(row[static_cast<size_t>(i)]));
        }
    }
    QVariant key;
    // With every field empty, a row made entirely of defaults is inserted.
    if (columns.isEmpty()) {
        RunStatement(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table_), {}, &key);
    } else {
        const QString placeholders = QStringList(columns.size(), QStringLiteral("?")).join(',');
        RunStatement(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(table_, columns.join(','), placeholders),
                     values, &key);
    }
    QSqlQuery stored(connection_);
    stored.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(table_, keyField_));
    stored.addBindValue(key);
    // Columns are matched by name, so a field the table lacks, such as a computed one, keeps its
    // cell.
    if (stored.exec() && stored.next()) {
        for (int i = 0; i < fields_.size(); ++i) {
            const int column = stored.record().indexOf(fields_[i]);
            if (column >= 0)
                row[static_cast<size_t>(i)] = CellOf(stored.value(column));
        }
    } else {
        // When the row cannot be read back, only the new key is filled in.
        row[static_cast<size_t>(keyColumn)] = CellOf(key);
    }
}

void TDataSet::WriteChangedRow(int keyColumn) {
    const Row& row = rows_[static_cast<size_t>(current_)];
    QStringList assignments;
    std::vector<QVariant> values;
    for (int i = 0; i < fields_.size(); ++i) {
        if (i == keyColumn)
            continue;
        // Every non-key column is written, changed or not, from the current cells.
        assignments << fields_[i] + QStringLiteral(" = ?");
        values.push_back(Decode(row[static_cast<size_t>(i)]));
    }
    // The key's value goes last to match the WHERE placeholder: "SET Title = ?, Done = ? WHERE Id
    // = ?" binds Title, Done, Id.
    values.push_back(Decode(row[static_cast<size_t>(keyColumn)]));
    RunStatement(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                     .arg(table_, assignments.join(QStringLiteral(", ")), keyField_),
                 values, nullptr);
}

void TDataSet::Cancel() {
    if (!Editing())
        return;
    if (state_ == TDataSetState::Insert) {
        // The pending row was never written, so removing it from rows_ is enough. Example: pending
        // at 3 of 4 rows leaves 3, and current becomes min(3, 2) = 2; on an empty data set, -1.
        rows_.erase(rows_.begin() + insertedAt_);
        current_ = std::min(insertedAt_, RecordCount() - 1);
        insertedAt_ = -1;
        state_ = TDataSetState::Browse;
        emit RowsReset();
    } else {
        // The row as it was before Edit replaces the changed one.
        rows_[static_cast<size_t>(current_)] = savedRow_;
        savedRow_.clear();
        state_ = TDataSetState::Browse;
        emit RowChanged(current_);
    }
    emit CurrentChanged();
    Fire(AfterCancel);
}

void TDataSet::Delete() {
    CheckBrowsing("Delete");
    // A pending row is only discarded; nothing is deleted from the table.
    if (state_ == TDataSetState::Insert) {
        Cancel();
        return;
    }
    if (current_ < 0)
        throw TDatabaseError(Name().toStdString() + ": no record to delete");
    const int keyColumn = FieldIndex(keyField_);
    if (keyColumn < 0)
        throw TDatabaseError(Name().toStdString() +
                             ": the statement's table has no key to delete by");
    RunStatement(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table_, keyField_),
                 {Value(current_, keyColumn)}, nullptr);
    // The row is gone, so an edit in progress ends with it.
    if (state_ == TDataSetState::Edit) {
        state_ = TDataSetState::Browse;
        savedRow_.clear();
    }
    rows_.erase(rows_.begin() + current_);
    // The following row moves into the current index, or the new last row becomes current; -1 when
    // none is left.
    current_ = std::min(current_, RecordCount() - 1);
    emit RowsReset();
    emit CurrentChanged();
    Fire(AfterScroll);
}

void TDataSet::Fire(const Event& event) {
    // An unassigned event is skipped.
    if (event)
        event(*this);
}

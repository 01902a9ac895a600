#pragma once
// A data set in the manner of the classic database components, over one SQL
// connection: a static snapshot of the rows a statement returns, a current
// row, the browse, insert and edit states, and the events around posting and
// scrolling that the organizer's pages hang their behaviour on.
//
// Invariants:
// - While Active, the rows are the snapshot taken at Open, ordered by Sort(), plus
//   at most one pending row (in Insert state) and with the edit buffer applied
//   to the current row (in Edit state).
// - Post and Delete write through bound parameters to the table the statement
//   selects from; the key column (the table's INTEGER PRIMARY KEY) is read back
//   after an insert. A failed write throws TDatabaseError and leaves the state,
//   the current row and the buffer as they were before the call.
// - RecNo() is -1 exactly when the data set is empty or inactive.

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

// A failed database operation, with the message of the database engine.
struct sqlite3_stmt;

class TDatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Holds the UTF-8 text of one snapshot in large blocks that never move, so
// that cells can refer to their text without a copy of their own.
class TTextStore {
public:
    // A copy of the text, valid until Clear.
    const char* Keep(const char* text, int size);
    void Clear();

private:
    static constexpr size_t kBlockSize = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t used_ = kBlockSize; // in the last block
};

enum class TDataSetState { Inactive, Browse, Insert, Edit };

class TDataSet : public QObject {
    Q_OBJECT
public:
    using Event = std::function<void(TDataSet&)>;
    // One cell, a plain value so that rows of thousands of cells are cheap to
    // make and drop: empty, a number or text as read from the database (the
    // text lives in the snapshot's store), or a value the program set (kept in
    // the data set's list of set values, by index).
    struct Cell {
        enum Kind : std::uint8_t { Empty, Integer, Real, Text, Set } kind = Empty;
        union {
            qlonglong integer;
            double real;
            struct {
                const char* data;
                int size;
            } text;
            std::size_t setIndex;
        };
        Cell() : integer(0) {}
    };
    using Row = std::vector<Cell>;

    TDataSet(QSqlDatabase connection, const QString& name, QObject* parent = nullptr);

    QString Name() const { return objectName(); }
    void SetConnection(QSqlDatabase connection) { connection_ = connection; }

    // The statement; changing it needs a closed data set.
    QString SQL() const { return sql_; }
    void SetSQL(const QString& sql);

    void Open();
    void Close();
    bool Active() const { return state_ != TDataSetState::Inactive; }
    TDataSetState State() const { return state_; }
    bool Editing() const {
        return state_ == TDataSetState::Insert || state_ == TDataSetState::Edit;
    }

    // Runs a statement that returns no rows on this data set's connection.
    void ExecSQL();

    // A value for the named parameter (":Name") of the statement, bound each
    // time it is opened: text from the user never becomes part of the SQL.
    // Parameters the statement does not use are ignored.
    void SetParam(const QString& name, const QVariant& value);

    // Row movement; each move that changes the current row fires AfterScroll.
    void First();
    void Prior();
    void Next();
    void Last();
    void MoveTo(int recNo);
    bool Locate(const QString& field, const QVariant& value);

    int RecNo() const { return current_; }
    int RecordCount() const { return static_cast<int>(rows_.size()); }
    bool IsEmpty() const { return rows_.empty(); }
    bool Bof() const { return current_ <= 0; }
    bool Eof() const { return current_ < 0 || current_ == RecordCount() - 1; }

    // Changes: Insert adds an empty row before the current one, Append after
    // the last; Edit starts changing the current row. Post writes, Cancel
    // discards. Delete removes the current row from the table.
    void Insert();
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();

    QStringList FieldNames() const { return fields_; }
    int FieldIndex(const QString& field) const;
    QVariant FieldByName(const QString& field) const;
    // Only in Insert or Edit state.
    void SetFieldByName(const QString& field, const QVariant& value);
    QVariant Value(int recNo, int column) const;
    QString KeyField() const { return keyField_; }
    QString TableName() const { return table_; }

    // Client-side order: "Field [ASC|DESC], Field [ASC|DESC]...". Kept across
    // Close and Open; an unknown field name is ignored.
    QString Sort() const { return sort_; }
    void SetSort(const QString& sort);

    Event AfterInsert;
    Event AfterEdit;
    Event BeforePost;
    Event AfterPost;
    Event AfterCancel;
    Event AfterScroll;

signals:
    // The whole snapshot changed (open, close, sort, a row added or removed).
    void RowsReset();
    // One row's values changed.
    void RowChanged(int recNo);
    // The current row or the state changed.
    void CurrentChanged();

private:
    void ReadSnapshot();
    void BindParams(sqlite3_stmt* statement) const;
    void ReleaseRows();
    Row TakeSpareRow();
    QVariant Decode(const Cell& cell) const;
    Cell CellOf(const QVariant& value);
    void ReadTableInfo();
    void ApplySort();
    void SetCurrent(int recNo, bool notify);
    void StartInsert(int position);
    void CheckBrowsing(const char* operation) const;
    void WriteNewRow(int keyColumn);
    void WriteChangedRow(int keyColumn);
    void RunStatement(const QString& text, const std::vector<QVariant>& values, QVariant* newKey);
    void Fire(const Event& event);
    int RowOfKey(const QVariant& key) const;

    QSqlDatabase connection_;
    QString sql_;
    QString sort_;
    std::map<QString, QVariant> params_;
    QString table_;
    QString keyField_;
    QStringList fields_;
    std::vector<Row> rows_;
    std::vector<Row> spareRows_;      // emptied rows whose storage the next snapshot reuses
    std::vector<QVariant> setValues_; // values the program set, referred to by cells
    TTextStore texts_;                // the text the snapshot's cells refer to
    int current_ = -1;
    TDataSetState state_ = TDataSetState::Inactive;
    Row savedRow_;        // the current row as it was before Edit
    int insertedAt_ = -1; // position of the pending row in Insert state
};

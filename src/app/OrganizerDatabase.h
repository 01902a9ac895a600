#pragma once
// The organizer's database: one SQLite file holding the phone book, the
// appointment diary and the users, the connection `CnMain` and the data sets
// `qTel`, `qSar`, `qUser` and `qTemp` with every statement the program issues.
//
// A phone or diary row is visible only while its UserID is the UserSN of an
// active user; the statements below keep that rule.

#include "DataSet.h"

#include <QSqlDatabase>
#include <QString>
#include <stdexcept>
#include <string>

// The database could not be opened or created; the message says which file and why.
class TStartupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The status choice of the diary page.
enum class TDiaryState { All = 0, Done = 1, NotDone = 2 };

// Which pages a refresh applies its search condition to.
enum class TRefreshTarget { Both = 0, PhoneBook = 1, Diary = 2 };

class TOrganizerDatabase {
public:
    // The file under the program folder, its name matched without regard to case.
    static std::string DefaultPath();

    // Opens the file, creating it with the schema and the default user when it
    // does not exist. A file that exists but cannot be read as the organizer's
    // database throws TStartupError and is left exactly as it was.
    explicit TOrganizerDatabase(const std::string& path);
    ~TOrganizerDatabase();
    TOrganizerDatabase(const TOrganizerDatabase&) = delete;
    TOrganizerDatabase& operator=(const TOrganizerDatabase&) = delete;

    int ActiveUserCount();
    // UserSN of the first active user; -1 when no user is active.
    int FirstActiveUserID();
    // "(1, 3, -1)": every active UserSN followed by ", ", closed by "-1)".
    QString ActiveUserList();

    static QString DiaryCondition(const QString& from, const QString& to, TDiaryState state);

    // Rebuilds and reopens qTel and qSar (see the .cpp), keeping their sort orders.
    void RefreshFilters(const QString& condition, TRefreshTarget target,
                        const QString& diaryCondition);

    // Start of a run: every user but the default one becomes inactive.
    void ResetUsers();
    // End of a run: the first row of qUser, as filtered and sorted, becomes active.
    void ActivateFirstUser();

    // Closes and reopens the connection and the three bound data sets with
    // their current statements (around a backup of the file).
    void Disconnect();
    void Reconnect();

    std::string Path() const { return path_; }

    QSqlDatabase CnMain;
    TDataSet qTel;
    TDataSet qSar;
    TDataSet qUser;
    TDataSet qTemp;

private:
    void OpenConnection();
    void CreateFile();
    void CheckSchema();
    void ProtectPasswords();
    // Runs statement on qTemp and returns every row's first column.
    std::vector<QVariant> ReadFirstColumn(const QString& statement);
    void Rebuild(TDataSet& dataSet, const QString& statement);

    std::string path_;
    QString connectionName_;
};

/*
 * Keeps the organizer's SQLite file open through one Qt connection and four data sets over it.
 * Opening runs in a fixed order. A missing file is built complete first, then the connection
 * opens, the three tables are checked, the log mode is set and clear passwords are upgraded. Only
 * then do the data sets get their base selects. Any failure during that sequence throws
 * TStartupError. Later, RefreshFilters rebuilds the phone and diary sets with conditions limiting
 * them to active users and to a search or diary range, while qTemp carries one-off reads and
 * updates. Disconnect and Reconnect close and reopen the same named connection without building
 * the object again.
 */
#include "OrganizerDatabase.h"

#include "Passwords.h"
#include "SystemUtils.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <filesystem>

namespace {

// SQLite waits up to five seconds on a locked file before a statement fails.
constexpr int kBusyTimeoutMs = 5000;

// The statements are run in this order on a new file. The last one leaves a fresh database with
// one default user, active and with an empty password.
const char* const kSchema[] = {
    "CREATE TABLE PrivTel ("
    " PrivTelSN INTEGER PRIMARY KEY AUTOINCREMENT, UserID INTEGER,"
    " Name VARCHAR(200), TelManzel VARCHAR(100), TelKar VARCHAR(100), Fax VARCHAR(50),"
    " Mobile VARCHAR(50), Email VARCHAR(100), WebSite VARCHAR(50),"
    " AddressManzel VARCHAR(200), AddressKar VARCHAR(200), Doc VARCHAR(250))",
    "CREATE TABLE PrivSarResid ("
    " PrivSarResidSn INTEGER PRIMARY KEY AUTOINCREMENT, UserID INTEGER,"
    " Checked BOOLEAN NOT NULL DEFAULT 0, Date VARCHAR(10), Time VARCHAR(12),"
    " Name VARCHAR(200), DocGharar VARCHAR(250), NatijehGharar VARCHAR(250), Doc VARCHAR(250))",
    "CREATE TABLE PrivUser ("
    " UserSN INTEGER PRIMARY KEY AUTOINCREMENT, Name VARCHAR(100), Password VARCHAR(200),"
    " Active BOOLEAN NOT NULL DEFAULT 0, Def BOOLEAN NOT NULL DEFAULT 0)",
    "INSERT INTO PrivUser (Name, Password, Active, Def) VALUES ('Guest', '', 1, 1)",
};

// CheckSchema requires each of these, matched regardless of letter case.
const char* const kTables[] = {"PrivTel", "PrivSarResid", "PrivUser"};

const QString kSelectTel = QStringLiteral("Select * From PrivTel");
const QString kSelectSar = QStringLiteral("Select * From PrivSarResid");
const QString kSelectUser = QStringLiteral("Select * From PrivUser");

// Each database object gets its own connection name, such as CnMain0 and then CnMain1, so two
// instances never share one Qt connection.
QString UniqueConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("CnMain%1").arg(counter++);
}

[[noreturn]] void FailStartup(const std::string& path, const QString& message) {
    throw TStartupError(TStartupError::TPlace::Database, path,
                        "The organizer database " + path +
                            " cannot be used: " + message.toStdString());
}

} // namespace

std::string TOrganizerDatabase::DefaultPath() {
    return FindPathIgnoringCase(ProgramFolder(), "Database/Pravate.db");
}

// The data sets start without a connection; OpenConnection attaches them to CnMain.
TOrganizerDatabase::TOrganizerDatabase(const std::string& path)
    : qTel(QSqlDatabase(), QStringLiteral("qTel")), qSar(QSqlDatabase(), QStringLiteral("qSar")),
      qUser(QSqlDatabase(), QStringLiteral("qUser")),
      qTemp(QSqlDatabase(), QStringLiteral("qTemp")), path_(path),
      connectionName_(UniqueConnectionName()) {
    // Only a missing path is created. An existing file, even an empty one, goes on to CheckSchema
    // and fails there when it lacks the tables.
    if (!std::filesystem::exists(path_))
        CreateFile();
    OpenConnection();
    CheckSchema();
    // Only a file known to be ours is switched to the write-ahead log.
    QSqlQuery(CnMain).exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    // Runs after CheckSchema, so a file that is not the organizer's is never written.
    ProtectPasswords();
    // These are the base statements; RefreshFilters later appends Where clauses to them.
    qTel.SetSQL(kSelectTel);
    qSar.SetSQL(kSelectSar);
    qUser.SetSQL(kSelectUser);
}

// Each data set is closed and detached, and CnMain is emptied, before removeDatabase, so no query
// or handle still uses the connection being removed.
TOrganizerDatabase::~TOrganizerDatabase() {
    for (TDataSet* dataSet : {&qTel, &qSar, &qUser, &qTemp}) {
        dataSet->Close();
        dataSet->SetConnection(QSqlDatabase());
    }
    CnMain.close();
    CnMain = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
}

void TOrganizerDatabase::OpenConnection() {
    // On Reconnect the name is already registered, so the existing connection is fetched unopened
    // instead of being added a second time.
    CnMain = QSqlDatabase::contains(connectionName_)
                 ? QSqlDatabase::database(connectionName_, false)
                 : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    CnMain.setDatabaseName(QString::fromStdString(path_));
    CnMain.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    // This also throws on Reconnect, not only during construction.
    if (!CnMain.open())
        FailStartup(path_, CnMain.lastError().text());
    for (TDataSet* dataSet : {&qTel, &qSar, &qUser, &qTemp})
        dataSet->SetConnection(CnMain);
    // A posted record is on the disk before Post returns, whatever the
    // library's default: the log is synced at every commit. The setting
    // belongs to the connection, so every connection makes it.
    QSqlQuery(CnMain).exec(QStringLiteral("PRAGMA synchronous=FULL"));
}

// The schema is written to a file beside the target and moved into place
// only when complete, so a crash never leaves a half-made database behind.
void TOrganizerDatabase::CreateFile() {
    const std::filesystem::path target(path_);
    std::error_code error;
    std::filesystem::create_directories(target.parent_path(), error);
    if (error)
        FailStartup(path_, QString::fromStdString(error.message()));
    const std::string partial = path_ + ".new";
    // Drops a leftover partial file from an earlier interrupted attempt; a missing one leaves no
    // error that is checked.
    std::filesystem::remove(partial, error);
    {
        // A separate name keeps the main connection name free until OpenConnection uses it.
        const QString name = connectionName_ + QStringLiteral("-create");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(QString::fromStdString(partial));
            if (!db.open())
                FailStartup(path_, db.lastError().text());
            for (const char* statement : kSchema) {
                QSqlQuery query(db);
                if (!query.exec(QString::fromLatin1(statement)))
                    FailStartup(path_, query.lastError().text());
            }
            // The inner scope ends every copy of db before removeDatabase, which expects no live
            // handles to the connection.
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    // Until this rename the target path stays absent, so the next start simply tries the creation
    // again.
    std::filesystem::rename(partial, target, error);
    if (error)
        FailStartup(path_, QString::fromStdString(error.message()));
}

// Reads only: a file that is not ours must come out of this untouched.
void TOrganizerDatabase::CheckSchema() {
    QSqlQuery query(CnMain);
    if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
        FailStartup(path_, query.lastError().text());
    QStringList tables;
    while (query.next())
        tables << query.value(0).toString();
    // For example, a file holding only PrivTel and PrivUser fails here with "the table
    // PrivSarResid is missing".
    for (const char* table : kTables)
        if (!tables.contains(QString::fromLatin1(table), Qt::CaseInsensitive))
            FailStartup(path_, QStringLiteral("the table %1 is missing").arg(QLatin1String(table)));
}

// A database from before passwords were hashed gets its clear passwords
// replaced on its first open.
void TOrganizerDatabase::ProtectPasswords() {
    try {
        UpgradeClearPasswords(CnMain);
    } catch (const std::runtime_error& error) {
        FailStartup(path_, QString::fromStdString(error.what()));
    }
}

// Leaves qTemp closed with an empty statement, so each caller starts from the same state. Values
// are read by row index from the opened result.
std::vector<QVariant> TOrganizerDatabase::ReadFirstColumn(const QString& statement) {
    qTemp.Close();
    qTemp.SetSQL(QString());
    qTemp.SetSQL(statement);
    qTemp.Open();
    std::vector<QVariant> values;
    for (int row = 0; row < qTemp.RecordCount(); ++row)
        values.push_back(qTemp.Value(row, 0));
    qTemp.Close();
    qTemp.SetSQL(QString());
    return values;
}

int TOrganizerDatabase::ActiveUserCount() {
    const auto values =
        ReadFirstColumn(QStringLiteral("Select Count(*) From PrivUser Where Active = True"));
    // An empty result counts as no active users.
    return values.empty() ? 0 : values.front().toInt();
}

int TOrganizerDatabase::FirstActiveUserID() {
    // There is no ordering, so the row returned first follows SQLite's own order. The result is -1
    // when no user is active.
    const auto values =
        ReadFirstColumn(QStringLiteral("Select UserSN   From PrivUser Where Active = True"));
    return values.empty() ? -1 : values.front().toInt();
}

// The trailing -1 keeps the list valid SQL when empty. Ids 1 and 3 give "(1, 3, -1)", and no
// active user gives "(-1)".
QString TOrganizerDatabase::ActiveUserList() {
    QString list = QStringLiteral("(");
    for (const QVariant& id :
         ReadFirstColumn(QStringLiteral("Select UserSN   From PrivUser Where Active = True")))
        list += id.toString() + QStringLiteral(", ");
    return list + QStringLiteral("-1)");
}

// The text starts with " And (" so it can follow an existing Where clause. Any state other than
// Done or NotDone adds no Checked test. Both dates are bound as parameters and compared with Date
// as text.
TSqlCondition TOrganizerDatabase::DiaryCondition(const QString& from, const QString& to,
                                                 TDiaryState state) {
    QString condition = QStringLiteral("(Date>=:DiaryFrom) And (Date<=:DiaryTo)");
    if (state == TDiaryState::Done)
        condition += QStringLiteral(" And (Checked<>0)");
    else if (state == TDiaryState::NotDone)
        condition += QStringLiteral(" And (Checked=0)");
    return {QStringLiteral(" And (") + condition + QStringLiteral(")"),
            {{QStringLiteral(":DiaryFrom"), from}, {QStringLiteral(":DiaryTo"), to}}};
}

void TOrganizerDatabase::Rebuild(TDataSet& dataSet, const QString& statement,
                                 const QMap<QString, QString>& params) {
    // The data set keeps its sort across the new statement.
    dataSet.Close();
    dataSet.SetSQL(statement);
    // Parameters are bound after the new statement and before Open.
    for (auto param = params.cbegin(); param != params.cend(); ++param)
        dataSet.SetParam(param.key(), param.value());
    dataSet.Open();
}

// A search on one page drops an earlier search on the other; an empty
// condition drops both.
void TOrganizerDatabase::RefreshFilters(const QString& condition, TRefreshTarget target,
                                        const TSqlCondition& diaryCondition) {
    // With active users 1 and 2 and the condition Name Like 'a%' for the phone book, telWhere is
    // "Where (UserID In (1, 2, -1)) And (Name Like 'a%')".
    const QString users =
        QStringLiteral("Where (UserID In ") + ActiveUserList() + QStringLiteral(")");
    const QString telWhere =
        condition.isEmpty() || target == TRefreshTarget::Diary
            ? users
            : users + QStringLiteral(" And (") + condition + QStringLiteral(")");
    // The diary range and status always apply to the diary, with or without a search.
    const QString sarWhere = condition.isEmpty() || target == TRefreshTarget::PhoneBook
                                 ? users + diaryCondition.Text
                                 : users + QStringLiteral(" And (") + condition +
                                       QStringLiteral(")") + diaryCondition.Text;
    Rebuild(qTel, kSelectTel + QLatin1Char('\n') + telWhere, {});
    Rebuild(qSar, kSelectSar + QLatin1Char('\n') + sarWhere, diaryCondition.Params);
}

// Every user except the default one is deactivated.
void TOrganizerDatabase::ResetUsers() {
    qTemp.Close();
    qTemp.SetSQL(QStringLiteral("UPdate PrivUser Set Active = False\nWhere Def = False"));
    qTemp.ExecSQL();
    qTemp.SetSQL(QString());
}

void TOrganizerDatabase::ActivateFirstUser() {
    if (!qUser.Active() || qUser.IsEmpty())
        return;
    // Any pending edit is dropped before moving to the first user and marking that user active.
    qUser.Cancel();
    qUser.First();
    qUser.Edit();
    qUser.SetFieldByName(QStringLiteral("Active"), true);
    qUser.Post();
}

// qTemp is only closed, since it never holds a pending edit.
void TOrganizerDatabase::Disconnect() {
    for (TDataSet* dataSet : {&qTel, &qSar, &qUser}) {
        dataSet->Cancel();
        dataSet->Close();
    }
    qTemp.Close();
    CnMain.close();
}

// The three data sets reopen with the statements and parameters they were given last.
void TOrganizerDatabase::Reconnect() {
    OpenConnection();
    for (TDataSet* dataSet : {&qTel, &qSar, &qUser})
        dataSet->Open();
}

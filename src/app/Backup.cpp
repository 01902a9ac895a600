// Alt+B and Alt+R of the main window: a backup archive of the database made
// while it stays open, and the chosen archive put back in its place.

#include "BackupArchive.h"
#include "CommandTexts.h"
#include "Dialog.h"
#include "MainForm.h"
#include "ModalDialog.h"
#include "NumberWords.h"
#include "Passwords.h"
#include "Restor.h"
#include "Spoken.h"
#include "SystemUtils.h"
#include "Texts.h"

#include <QDir>
#include <QPushButton>
#include <QSaveFile>
#include <QSqlQuery>
#include <QTabWidget>
#include <filesystem>

using namespace Spoken;

namespace {

QString BackupFolder() {
    return QString::fromStdString(ProgramFolder()) + QStringLiteral("Backup/");
}

// Words for a count, as every number is spoken.
QString CountWords(int count) {
    return FromAnsi(NumberToWords(std::to_string(count), kJoiner)).trimmed();
}

int CountRows(const QSqlDatabase& connection, const QString& table) {
    QSqlQuery query(connection);
    if (!query.exec(QStringLiteral("SELECT Count(*) FROM %1").arg(table)) || !query.next())
        return 0;
    return query.value(0).toInt();
}

// The file is replaced whole or not at all: the new content is written and
// synced beside it and then renamed over it.
void ReplaceFile(const std::string& path, const QByteArray& data) {
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw TBackupError("the restored database cannot be written");
}

QString ProblemText(TArchiveProblem problem) {
    switch (problem) {
    case TArchiveProblem::NotOneFile:
    case TArchiveProblem::NotOrganizerDatabase:
        return Texts::ArchiveNotOurs;
    case TArchiveProblem::TooLarge:
        return Texts::ArchiveTooLarge;
    case TArchiveProblem::Damaged:
        return Texts::ArchiveDamaged;
    default:
        return Texts::ArchiveUnreadable;
    }
}

} // namespace

// A record being inserted or changed is saved first when the user agrees;
// otherwise nothing is backed up and the change stays open.
bool TfrmMain::SettlePendingChange() {
    const int page = Pages->currentIndex();
    if (!DataSetOfPage(page).Editing())
        return true;
    const int answer =
        ShowTalkingDialog(Texts::SaveBeforeBackup, Texts::WarningCaption, FStrMan.get(),
                          kDialogRightToLeft, TDialogIcon::Question, kButtonsYesNo);
    if (answer == kResultYes)
        ButtonsOfPage(page).Ok->click();
    if (DataSetOfPage(page).Editing()) {
        Announce(Texts::Cancelled, true, true);
        return false;
    }
    return true;
}

void TfrmMain::MakeBackup() {
    if (!SettlePendingChange())
        return;
    silentPageChange_ = true;
    Pages->setCurrentIndex(kPhonePage);
    silentPageChange_ = false;
    Announce(Texts::PleaseWait, true, true);
    try {
        WriteBackupArchive(db_->CnMain, BackupFolder(), QDateTime::currentDateTime());
    } catch (const TBackupError& error) {
        qWarning("backup: %s", error.what());
        ShowTalkingDialog(Texts::BackupFailed, Texts::WarningCaption, FStrMan.get(),
                          kDialogRightToLeft, TDialogIcon::Error, kButtonsOk);
        return;
    }
    ShowTalkingDialog(Texts::BackupDone, Texts::NoticeCaption, FStrMan.get(), kDialogRightToLeft,
                      TDialogIcon::Information, kButtonsOk);
}

void TfrmMain::ShowBackupList() {
    const QString folder =
        QDir(BackupFolder()).exists() ? BackupFolder() : QString::fromStdString(ProgramFolder());
    TfrmRestor list(*this, folder);
    ExecModal(list);
    const QString chosen = list.Chosen();
    if (!chosen.isEmpty())
        RestoreBackup(chosen);
}

// The archive is checked and the user asked before anything changes; a copy
// of the current database is archived first, and the files are swapped only
// while the connection is closed.
bool TfrmMain::RestoreBackup(const QString& archive) {
    const TArchiveCheck check = CheckArchive(archive);
    if (check.Problem != TArchiveProblem::None) {
        ShowErrorMessage(ProblemText(check.Problem));
        return false;
    }
    const int answer =
        ShowTalkingDialog(Texts::ConfirmRestore, Texts::WarningCaption, FStrMan.get(),
                          kDialogRightToLeft, TDialogIcon::Question, kButtonsYesNo);
    StopSpeech();
    if (answer != kResultYes) {
        Announce(Texts::Cancelled, true, true);
        return false;
    }
    Announce(Texts::PleaseWait, true, true);
    const std::string path = db_->Path();
    try {
        WriteBackupArchive(db_->CnMain, BackupFolder(), QDateTime::currentDateTime());
        db_->Disconnect();
        // A closed database leaves no log behind; one that stays holds changes
        // not yet in the file, which must not be swapped away.
        std::error_code error;
        if (std::filesystem::exists(path + "-wal", error) || error)
            throw TBackupError("the database is still in use");
        std::filesystem::remove(path + "-shm", error);
        ReplaceFile(path, check.Database);
    } catch (const TBackupError& error) {
        qWarning("restore: %s", error.what());
        if (!db_->CnMain.isOpen())
            db_->Reconnect();
        ShowErrorMessage(Texts::RestoreFailed);
        return false;
    }
    ReopenRestoredDatabase();
    Announce(Texts::Restored + CountWords(CountRows(db_->CnMain, QStringLiteral("PrivTel"))) +
                 Texts::ContactsSuffix +
                 CountWords(CountRows(db_->CnMain, QStringLiteral("PrivSarResid"))) +
                 Texts::AppointmentsSuffix,
             true, true);
    return true;
}

// The restored file is opened as at start: clear passwords of an old file
// protected, and only the default user active, so that no one's records show
// without their password.
void TfrmMain::ReopenRestoredDatabase() {
    db_->Reconnect();
    QSqlQuery(db_->CnMain).exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    UpgradeClearPasswords(db_->CnMain);
    db_->ResetUsers();
    db_->qUser.Close();
    db_->qUser.Open();
    FCurrentUserID = db_->FirstActiveUserID();
    FDiaryFilter.clear();
    RefreshFilters(QString(), TRefreshTarget::Both);
}

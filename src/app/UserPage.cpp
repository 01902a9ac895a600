// The users page: adding, renaming, re-passwording, deleting, activating and
// deactivating users. Another person's entry is touched only with that
// person's password; the default user ("Guest") has none and can be neither
// edited nor deleted. Passwords reach the table only as hashes.

#include "CommandTexts.h"
#include "Dialog.h"
#include "GetPassword.h"
#include "MainForm.h"
#include "ModalDialog.h"
#include "Passwords.h"
#include "Spoken.h"
#include "Texts.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace Spoken;

namespace {

const QString kName = QStringLiteral("Name");
const QString kPassword = QStringLiteral("Password");
const QString kActive = QStringLiteral("Active");
const QString kDefault = QStringLiteral("Def");
const QString kUserKey = QStringLiteral("UserSN");

} // namespace

void TfrmMain::ConnectUserButtons() {
    connect(UserButtons.Ok, &QPushButton::clicked, this, [this] { UserSaveCommand(); });
    connect(UserButtons.Cancel, &QPushButton::clicked, this, [this] { UserCancelCommand(); });
    connect(UserButtons.Insert, &QPushButton::clicked, this, [this] { UserInsertCommand(); });
    connect(UserButtons.Edit, &QPushButton::clicked, this, [this] { UserEditCommand(); });
    connect(UserButtons.Delete, &QPushButton::clicked, this, [this] { UserDeleteCommand(); });
    // The typed password is kept only while a user is being changed.
    connect(&db_->qUser, &TDataSet::CurrentChanged, EPassWord, [this] {
        if (!db_->qUser.Editing())
            EPassWord->clear();
    });
}

void TfrmMain::SayUserCommand(QPushButton* button) {
    Announce(button->text() + QLatin1Char('~'), true, false);
}

bool TfrmMain::IsDefaultUser() const {
    return db_->qUser.FieldByName(kDefault).toBool();
}

void TfrmMain::ShowUserMessage(const QString& message) {
    ShowTalkingDialog(message, Texts::MessageCaption, FStrMan.get(), kDialogRightToLeft,
                      TDialogIcon::Information, kButtonsOk);
}

std::optional<QString> TfrmMain::AskUserPassword() {
    const TDataSet& users = db_->qUser;
    TfrmGetPassword dialog(
        users.FieldByName(kName).toString(), users.FieldByName(kPassword).toString(),
        [this](const QString& text) { Announce(text, true, true); }, this);
    if (ExecModal(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.Password();
}

void TfrmMain::UserInsertCommand() {
    db_->qUser.Append();
    QApplication::processEvents();
    EUserName->setFocus();
    SayUserCommand(UserButtons.Insert);
}

void TfrmMain::UserEditCommand() {
    SayUserCommand(UserButtons.Edit);
    if (db_->qUser.IsEmpty())
        return;
    if (IsDefaultUser()) {
        ShowUserMessage(Texts::GuestNotEditable);
        return;
    }
    const std::optional<QString> password = AskUserPassword();
    if (!password)
        return;
    db_->qUser.Edit();
    // The password field starts with the password just proven, so that a
    // rename saves as soon as the repetition is typed again.
    EPassWord->setText(*password);
    QApplication::processEvents();
    EUserName->setFocus();
}

void TfrmMain::UserDeleteCommand() {
    TDataSet& users = db_->qUser;
    if (users.IsEmpty())
        return;
    if (IsDefaultUser()) {
        ShowUserMessage(Texts::GuestNotDeletable);
        return;
    }
    SayUserCommand(UserButtons.Delete);
    const bool allowed =
        AskUserPassword() && ShowTalkingDialog(Texts::ConfirmDelete, Texts::WarningCaption,
                                               FStrMan.get(), kDialogRightToLeft | kDialogStayOnTop,
                                               TDialogIcon::Question, kButtonsYesNo) == kResultYes;
    StopSpeech();
    if (!allowed) {
        Announce(Texts::Cancelled, true, true);
        return;
    }
    const int deleted = users.FieldByName(kUserKey).toInt();
    users.Delete();
    // New records must not keep going to a user who no longer exists: they
    // could never be listed again.
    if (deleted == FCurrentUserID) {
        FCurrentUserID = db_->FirstActiveUserID();
        RefreshFilters(QString(), TRefreshTarget::Both);
    }
    Announce(Texts::Deleted, true, true);
    GridUser->setFocus();
}

void TfrmMain::UserSaveCommand() {
    SayUserCommand(UserButtons.Ok);
    TDataSet& users = db_->qUser;
    if (EPassWord->text() != EVerfiyPassword->text()) {
        ShowTalkingDialog(Texts::PasswordMismatch, Texts::ErrorCaption, FStrMan.get(),
                          kDialogRightToLeft, TDialogIcon::Error, kButtonsOk);
        GridUser->setFocus();
        return;
    }
    users.SetFieldByName(kPassword, HashPassword(EPassWord->text()));
    users.Post();
    const QVariant saved = users.FieldByName(kUserKey);
    users.Close();
    users.Open();
    users.Locate(kUserKey, saved);
    GridUser->setFocus();
}

void TfrmMain::UserCancelCommand() {
    db_->qUser.Cancel();
    SayUserCommand(UserButtons.Cancel);
    GridUser->setFocus();
}

// Space on the users' grid: an active user becomes inactive at once; an
// inactive one becomes active with its password (the default user without).
void TfrmMain::ToggleUserActive() {
    TDataSet& users = db_->qUser;
    if (users.IsEmpty() || users.Editing())
        return;
    const bool active = users.FieldByName(kActive).toBool();
    if (active) {
        users.Edit();
        users.SetFieldByName(kActive, false);
        users.Post();
        if (db_->ActiveUserCount() == 1)
            FCurrentUserID = db_->FirstActiveUserID();
        RefreshFilters(QString(), TRefreshTarget::Both);
    } else if (IsDefaultUser() || AskUserPassword()) {
        users.Edit();
        users.SetFieldByName(kActive, true);
        users.Post();
        FCurrentUserID = users.FieldByName(kUserKey).toInt();
        RefreshFilters(QString(), TRefreshTarget::Both);
    }
    const bool now = users.FieldByName(kActive).toBool();
    Announce(users.FieldByName(kName).toString() + (now ? Texts::Active : Texts::NotActive), true,
             true);
}

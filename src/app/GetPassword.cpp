/*
 * Asks for the password of one fixed user: the user box holds only that name and is disabled. OK
 * stays disabled until the typed text matches the stored hash. Password() gives the typed text
 * only after the dialog has been accepted.
 */
#include "GetPassword.h"

#include "CommandTexts.h"
#include "Passwords.h"
#include "Texts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmGetPassword::TfrmGetPassword(const QString& userName, const QString& storedHash, Speaker say,
                                 QWidget* parent)
    : TTalkingForm(QStringLiteral("frmGetPassword"), Texts::PasswordCaption, say, parent),
      storedHash_(storedHash), say_(std::move(say)) {
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItem(userName);
    ComboBox1->setEnabled(false);
    form->addRow(new QLabel(Texts::UserNameLabel, this), ComboBox1);
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setToolTip(Texts::PasswordCaption);
    form->addRow(new QLabel(Texts::PasswordLabel, this), txtPassword);
    layout->addLayout(form);
    AddButtons(layout, btnOK, btnCancel);
    btnOK->setEnabled(false);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(txtPassword, &QLineEdit::textChanged, this, [this] { txtPasswordChange(); });
}

QString TfrmGetPassword::Password() const {
    // A dialog that was cancelled, or has not ended yet, gives an empty string instead of the
    // typed text.
    return result() == QDialog::Accepted ? txtPassword->text() : QString();
}

void TfrmGetPassword::FormActivate() {
    // The field is emptied on each activation, so text typed earlier does not carry over, and then
    // the prompt is spoken.
    txtPassword->clear();
    txtPassword->setFocus();
    say_(Texts::EnterPassword);
}

// Checked on every change: the dialog can end with OK only with the right text.
void TfrmGetPassword::txtPasswordChange() {
    // The typed text is checked against storedHash_ on every keystroke, so a wrong text leaves OK
    // disabled.
    btnOK->setEnabled(VerifyPassword(txtPassword->text(), storedHash_));
}

#include "GetPassword.h"

#include "CommandTexts.h"
#include "Passwords.h"
#include "Texts.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmGetPassword::TfrmGetPassword(const QString& userName, const QString& storedHash, Speaker say,
                                 QWidget* parent)
    : QDialog(parent), storedHash_(storedHash), say_(std::move(say)) {
    setObjectName(QStringLiteral("frmGetPassword"));
    setWindowTitle(Texts::PasswordCaption);
    setLayoutDirection(Qt::RightToLeft);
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
    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(Texts::BtnConfirm, this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setEnabled(false);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(Texts::BtnCancel, this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(txtPassword, &QLineEdit::textChanged, this, [this] { txtPasswordChange(); });
    btnOK->installEventFilter(this);
    btnCancel->installEventFilter(this);
}

QString TfrmGetPassword::Password() const {
    return result() == QDialog::Accepted ? txtPassword->text() : QString();
}

void TfrmGetPassword::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
}

void TfrmGetPassword::FormActivate() {
    txtPassword->clear();
    txtPassword->setFocus();
    say_(Texts::EnterPassword);
}

// Checked on every change: the dialog can end with OK only with the right text.
void TfrmGetPassword::txtPasswordChange() {
    btnOK->setEnabled(VerifyPassword(txtPassword->text(), storedHash_));
}

bool TfrmGetPassword::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn)
        if (auto* button = qobject_cast<QPushButton*>(watched))
            say_(button->text());
    return QDialog::eventFilter(watched, event);
}

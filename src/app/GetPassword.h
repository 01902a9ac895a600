#pragma once
// The password dialog `TfrmGetPassword`: before another person's user entry is
// edited, deleted or activated, that person's password must be typed. OK is
// enabled exactly while the typed text is the stored password.

#include "TalkingForm.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class TfrmGetPassword : public TTalkingForm {
    Q_OBJECT
public:
    // userName is shown, storedHash is what the typed text is checked against;
    // say speaks a text, interrupting.
    TfrmGetPassword(const QString& userName, const QString& storedHash, Speaker say,
                    QWidget* parent = nullptr);

    // The text typed when the dialog ended with OK.
    QString Password() const;

    QComboBox* ComboBox1 = nullptr;
    QLineEdit* txtPassword = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void FormActivate() override;

private:
    void txtPasswordChange();

    QString storedHash_;
    Speaker say_;
};

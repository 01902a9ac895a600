#pragma once
// The organizer's message box `TfrmDialog`: it says its caption, message and
// focused button aloud and shows them on the braille display.

#include "TalkingDialog.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class TStrMan;

class TfrmDialog : public QDialog {
    Q_OBJECT
public:
    TfrmDialog(const QString& message, const QString& caption, TStrMan* strMan, int flags,
               TDialogIcon icon, std::uint16_t buttons, QWidget* parent = nullptr);

    // The message as it is spoken; the label shows it with the Persian
    // forms of yeh and kaf.
    const QString& Message() const { return message_; }
    QLabel* LCaption = nullptr;
    std::vector<QPushButton*> Buttons;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SayCaptionAndMessage();

    TStrMan* FStrMan;
    QString message_;
    QString caption_;
    bool closing_ = false; // nothing more is said once a button or Escape ended it
};

// Shows the dialog modally and returns the modal result of the button pressed
// (kResultCancel when it was closed otherwise).
int ShowTalkingDialog(const QString& message, const QString& caption, TStrMan* strMan, int flags,
                      TDialogIcon icon, std::uint16_t buttons);

// Called with each dialog just before it is shown modally (tests answer it).
extern std::function<void(TfrmDialog&)> OnTalkingDialogShown;

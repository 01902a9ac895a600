/*
 * Builds the talking message box with fixed geometry: a caption label, an optional standard icon
 * and a row of buttons whose kinds and places come from DialogButtons and LayoutDialogButtons. The
 * caption and message are spoken once on construction and again on Ctrl+R. Each button's text is
 * spoken when the button takes focus, and speech stops when the dialog ends. ShowTalkingDialog
 * builds the dialog on the stack, lets OnTalkingDialogShown see it, runs it modally and turns a
 * plain rejection into kResultCancel.
 */
#include "Dialog.h"

#include "ModalDialog.h"
#include "Spoken.h"
#include "StrMan.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

std::function<void(TfrmDialog&)> OnTalkingDialogShown;

namespace {

// The form: a 353 x 99 client area inside a dialog border of 3 pixels.
constexpr int kFormWidth = 359;
constexpr int kFormHeight = 99;
constexpr QRect kCaptionRect(45, 4, 308, 64);
constexpr QRect kIconRect(8, 17, 33, 33);
// Every button uses this height at kDialogButtonTop; its left edge and width come from
// LayoutDialogButtons.
constexpr int kButtonHeight = 25;
const QColor kMaroon(128, 0, 0);

QStyle::StandardPixmap PixmapOf(TDialogIcon icon) {
    switch (icon) {
    case TDialogIcon::Question:
        return QStyle::SP_MessageBoxQuestion;
    case TDialogIcon::Information:
        return QStyle::SP_MessageBoxInformation;
    case TDialogIcon::Error:
        return QStyle::SP_MessageBoxCritical;
    default:
        return QStyle::SP_MessageBoxWarning;
    }
}

} // namespace

TfrmDialog::TfrmDialog(const QString& message, const QString& caption, TStrMan* strMan, int flags,
                       TDialogIcon icon, std::uint16_t buttons, QWidget* parent)
    : QDialog(parent), FStrMan(strMan), message_(message), caption_(caption) {
    setObjectName(QStringLiteral("frmDialog"));
    setFixedSize(kFormWidth, kFormHeight);
    // The form stays on top whether or not the flag asks for it.
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint);
    if (flags & kDialogRightToLeft)
        setLayoutDirection(Qt::RightToLeft);

    // Only icons that come no later than Warning in the enum get a picture; None and any later
    // value show none.
    if (icon != TDialogIcon::None &&
        static_cast<int>(icon) <= static_cast<int>(TDialogIcon::Warning)) {
        auto* picture = new QLabel(this);
        picture->setGeometry(kIconRect);
        picture->setPixmap(style()->standardIcon(PixmapOf(icon)).pixmap(kIconRect.size()));
    }
    LCaption = new QLabel(Spoken::OnScreen(message), this);
    LCaption->setObjectName(QStringLiteral("LCaption"));
    LCaption->setGeometry(kCaptionRect);
    LCaption->setAlignment(Qt::AlignCenter);
    LCaption->setWordWrap(true);
    QFont bold = LCaption->font();
    bold.setBold(true);
    LCaption->setFont(bold);
    LCaption->setStyleSheet(QStringLiteral("color: %1").arg(kMaroon.name()));

    const auto kinds = DialogButtons(buttons);
    const auto places = LayoutDialogButtons(kFormWidth, static_cast<int>(kinds.size()));
    // The i-th kind goes to the i-th place, because both lists are built from the same button
    // count.
    for (size_t i = 0; i < kinds.size(); ++i) {
        auto* button = new QPushButton(Spoken::OnScreen(kinds[i].Caption), this);
        // Positions are counted from the left edge whatever the reading order.
        button->setGeometry(QStyle::visualRect(
            layoutDirection(), rect(),
            QRect(places[i].Left, kDialogButtonTop, places[i].Width, kButtonHeight)));
        const int result = kinds[i].ModalResult;
        connect(button, &QPushButton::clicked, this, [this, result] {
            // A button whose modal result is kResultNone does not close the dialog.
            if (result != kResultNone)
                done(result);
        });
        // The dialog filters each button's events, so it can speak a button's text when that
        // button gets focus.
        button->installEventFilter(this);
        Buttons.push_back(button);
    }
    setWindowTitle(Spoken::OnScreen(caption));
    SayCaptionAndMessage();
}

void TfrmDialog::SayCaptionAndMessage() {
    Say(FStrMan, ToAnsi(caption_ + QLatin1Char(' ') + message_ + QLatin1Char('~')), true, true);
}

bool TfrmDialog::eventFilter(QObject* watched, QEvent* event) {
    // Once closing_ is set, focus moving between buttons while the dialog is torn down says
    // nothing more.
    if (event->type() == QEvent::FocusIn && !closing_)
        if (auto* button = qobject_cast<QPushButton*>(watched))
            Say(FStrMan, ToAnsi(Spoken::ForSpeech(button->text())), true, true);
    return QDialog::eventFilter(watched, event);
}

void TfrmDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_R && event->modifiers() == Qt::ControlModifier) {
        SayCaptionAndMessage();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Any ending that is not a button's (Escape, the window's close box) gives Cancel.
void TfrmDialog::done(int result) {
    closing_ = true;
    // Escape and the close box end the dialog with QDialog::Rejected, which is 0; it becomes
    // kResultCancel, so callers see a single value for any cancel.
    QDialog::done(result == QDialog::Rejected ? kResultCancel : result);
    if (FStrMan)
        FStrMan->Stop();
}

int ShowTalkingDialog(const QString& message, const QString& caption, TStrMan* strMan, int flags,
                      TDialogIcon icon, std::uint16_t buttons) {
    TfrmDialog dialog(message, caption, strMan, flags, icon, buttons, QApplication::activeWindow());
    if (OnTalkingDialogShown)
        OnTalkingDialogShown(dialog);
    const int result = RunModalAndReturn(dialog);
    return result == QDialog::Rejected ? kResultCancel : result;
}

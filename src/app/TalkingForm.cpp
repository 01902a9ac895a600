/*
 * Builds the base of the talking dialogs. The constructor sets the name, caption and right-to-left
 * layout, and AddButtons creates the OK and Cancel row. The event filter passes a button's caption
 * to the speaker each time that button takes the focus.
 */
#include "TalkingForm.h"

#include "CommandTexts.h"
#include "Texts.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPushButton>

TTalkingForm::TTalkingForm(const QString& name, const QString& caption, Speaker sayButton,
                           QWidget* parent)
    : QDialog(parent), sayButton_(std::move(sayButton)) {
    setObjectName(name);
    setWindowTitle(caption);
    setLayoutDirection(Qt::RightToLeft);
}

void TTalkingForm::AddButtons(QBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel) {
    auto* row = new QHBoxLayout;
    ok = new QPushButton(Texts::BtnConfirm, this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    cancel = new QPushButton(Texts::BtnCancel, this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Without this filter, eventFilter never sees these two buttons and their captions are not
    // said; a button a subclass adds without its own installEventFilter call stays silent.
    ok->installEventFilter(this);
    cancel->installEventFilter(this);
}

void TTalkingForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
}

bool TTalkingForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn)
        if (auto* button = qobject_cast<QPushButton*>(watched))
            sayButton_(button->text());
    return QDialog::eventFilter(watched, event);
}

#include "Restor.h"

#include "BackupArchive.h"
#include "CommandTexts.h"
#include "MainForm.h"
#include "Texts.h"

#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfrmRestor::TfrmRestor(TfrmMain& main, const QString& folder)
    : QDialog(&main), main_(main), folder_(folder) {
    setObjectName(QStringLiteral("frmRestor"));
    setWindowTitle(Texts::RestoreCaption);
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    FileListBox1 = new QListWidget(this);
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    FileListBox1->addItems(QDir(folder).entryList({QStringLiteral("Org*.Zip")}, QDir::Files,
                                                  QDir::Name | QDir::IgnoreCase));
    layout->addWidget(FileListBox1);
    auto* buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton(Texts::BtnConfirm, this);
    BitBtn2 = new QPushButton(Texts::BtnCancel, this);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(FileListBox1, &QListWidget::currentRowChanged, this, [this] { FileListBox1Change(); });
    for (QWidget* child : {static_cast<QWidget*>(FileListBox1), static_cast<QWidget*>(BitBtn1),
                           static_cast<QWidget*>(BitBtn2)})
        child->installEventFilter(this);
}

QString TfrmRestor::Chosen() const {
    const QListWidgetItem* item = FileListBox1->currentItem();
    if (result() != QDialog::Accepted || item == nullptr)
        return {};
    return QDir(folder_).filePath(item->text());
}

void TfrmRestor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FileListBox1->setFocus();
    main_.Announce(windowTitle(), true, false);
}

void TfrmRestor::FileListBox1Change() {
    if (const QListWidgetItem* item = FileListBox1->currentItem())
        main_.Announce(ArchiveAnnouncement(item->text()), true, true);
}

bool TfrmRestor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (auto* button = qobject_cast<QPushButton*>(watched))
            main_.Announce(button->text(), true, true);
    } else if (event->type() == QEvent::KeyPress && watched == FileListBox1) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && key->modifiers() == Qt::ControlModifier) {
            FileListBox1Change();
            return true;
        }
        if (enter && key->modifiers() == Qt::NoModifier && FileListBox1->currentItem()) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmRestor::done(int result) {
    QDialog::done(result);
    main_.StopSpeech();
}

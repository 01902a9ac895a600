/*
 * Shows the folder's backup archives in a list and returns the one the user picks. Selecting an
 * entry, or pressing Ctrl+Enter on it, announces it through ArchiveAnnouncement. Enter with an
 * entry selected, or the OK button, accepts the dialog, and Chosen then gives the archive's full
 * path. Every close of the dialog stops speech.
 */
#include "Restor.h"

#include "BackupArchive.h"
#include "CommandTexts.h"
#include "MainForm.h"
#include "Texts.h"

#include <QDir>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfrmRestor::TfrmRestor(TfrmMain& main, const QString& folder)
    : TTalkingForm(
          QStringLiteral("frmRestor"), Texts::RestoreCaption,
          [&main](const QString& text) { main.Announce(text, true, true); }, &main),
      main_(main), folder_(folder) {
    auto* layout = new QVBoxLayout(this);
    FileListBox1 = new QListWidget(this);
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    // Only files match, sorted by name without regard to case; the list is filled once, when the
    // dialog is built.
    FileListBox1->addItems(QDir(folder).entryList({QStringLiteral("Org*.Zip")}, QDir::Files,
                                                  QDir::Name | QDir::IgnoreCase));
    layout->addWidget(FileListBox1);
    AddButtons(layout, BitBtn1, BitBtn2);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(FileListBox1, &QListWidget::currentRowChanged, this, [this] { FileListBox1Change(); });
    FileListBox1->installEventFilter(this);
}

QString TfrmRestor::Chosen() const {
    const QListWidgetItem* item = FileListBox1->currentItem();
    // A cancelled dialog gives an empty path even when an entry is selected.
    if (result() != QDialog::Accepted || item == nullptr)
        return {};
    return QDir(folder_).filePath(item->text());
}

void TfrmRestor::FormActivate() {
    FileListBox1->setFocus();
    main_.Announce(windowTitle(), true, false);
}

void TfrmRestor::FileListBox1Change() {
    if (const QListWidgetItem* item = FileListBox1->currentItem())
        main_.Announce(ArchiveAnnouncement(item->text()), true, true);
}

bool TfrmRestor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched == FileListBox1) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+Enter repeats the current entry's announcement without closing. Plain Enter accepts
        // only when an entry is current, and any other key goes on to the base class.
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
    return TTalkingForm::eventFilter(watched, event);
}

void TfrmRestor::done(int result) {
    // Speech is stopped after the dialog has closed, whatever its result.
    QDialog::done(result);
    main_.StopSpeech();
}

#pragma once
// The archive list `TfrmRestor` (Alt+R): the backup archives, each announced
// by its date and time as it is selected. Enter or OK chooses the selected
// archive for restoring; the list itself changes no file.

#include "TalkingForm.h"

class QListWidget;
class QPushButton;
class TfrmMain;

class TfrmRestor : public TTalkingForm {
    Q_OBJECT
public:
    // Lists the archives "Org*.Zip" (any case) of folder.
    TfrmRestor(TfrmMain& main, const QString& folder);

    // The full path of the chosen archive; empty when none was chosen.
    QString Chosen() const;

    QListWidget* FileListBox1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

protected:
    void FormActivate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void FileListBox1Change();

    TfrmMain& main_;
    QString folder_;
};

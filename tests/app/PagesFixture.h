#pragma once
// The main window over a small phone book, driven by keys as a user drives it:
// what the user hears is what reached the speech manager since the key.

#include "Calendar.h"
#include "Dialog.h"
#include "FirstStart.h"
#include "MainForm.h"
#include "TempHome.h"

#include <QApplication>
#include <QLabel>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

class PagesFixture : public testing::Test {
protected:
    void SetUp() override {
        SeedProgramFolder();
        {
            TOrganizerDatabase db(Path());
            QSqlQuery q(db.CnMain);
            q.exec("INSERT INTO PrivTel (UserID, Name, Mobile, Email) VALUES"
                   " (1, 'Reza', '09121234567', 'reza@example.com'),"
                   " (1, 'Ali', '09350000000', 'ali@example.com'),"
                   " (1, 'Mina', '09120000000', '')");
        }
        form_ = std::make_unique<TfrmMain>(Path());
        form_->show();
        QApplication::setActiveWindow(form_.get());
        form_->FStarting = false;
        form_->FScrollMuted = false;
        form_->GridTel->setFocus();
    }
    void TearDown() override {
        OnTalkingDialogShown = nullptr;
        form_.reset();
    }
    std::string Path() const { return home_.Path() + "Database/Pravate.db"; }

    // Presses a key where the keyboard is, and returns what was said since.
    QString Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        form_->StrMan().Stop();
        // A closed dialog leaves the window to be activated again, as a desktop does.
        if (QApplication::focusWidget() == nullptr)
            QApplication::setActiveWindow(form_.get());
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form_.get();
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
        return FromAnsi(form_->StrMan().SpokenText);
    }
    void GoToColumn(QTableView* grid, int column) {
        grid->setFocus();
        grid->setCurrentIndex(
            grid->model()->index(std::max(grid->currentIndex().row(), 0), column));
    }
    // Answers the next talking dialog with the button of `result` and notes its message.
    void Answer(int result) {
        OnTalkingDialogShown = [this, result](TfrmDialog& dialog) {
            QTimer::singleShot(0, &dialog, [this, &dialog, result] {
                dialogMessage_ = dialog.Message();
                ++dialogCount_;
                static_cast<QDialog&>(dialog).done(result);
            });
        };
    }
    QString Today() const { return FromAnsi(IncDate("", 0)); }

    TempHome home_;
    std::unique_ptr<TfrmMain> form_;
    QString dialogMessage_;
    int dialogCount_ = 0;
};

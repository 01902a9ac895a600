#pragma once
// A main window over a fresh instance folder, driven by keys, with the
// talking dialog and the program's own modal dialogs answered by the test.

#include "Dialog.h"
#include "FirstStart.h"
#include "MainForm.h"
#include "ModalDialog.h"
#include "TempHome.h"

#include <QApplication>
#include <QLabel>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <deque>
#include <gtest/gtest.h>

class WindowFixture : public testing::Test {
protected:
    // Rows are put in before the window opens, as a database the user brings.
    virtual void Seed(QSqlDatabase& /*db*/) {}

    void SetUp() override {
        SeedProgramFolder();
        {
            TOrganizerDatabase db(Path());
            Seed(db.CnMain);
        }
        form_ = std::make_unique<TfrmMain>(Path());
        form_->show();
        QApplication::setActiveWindow(form_.get());
        form_->FStarting = false;
        form_->FScrollMuted = false;
        form_->GridTel->setFocus();
        OnTalkingDialogShown = [this](TfrmDialog& dialog) {
            const int result = talkingAnswers_.empty() ? kResultCancel : talkingAnswers_.front();
            if (!talkingAnswers_.empty())
                talkingAnswers_.pop_front();
            QTimer::singleShot(0, &dialog, [this, &dialog, result] {
                messages_ << dialog.LCaption->text();
                captions_ << dialog.windowTitle();
                static_cast<QDialog&>(dialog).done(result);
            });
        };
        OnModalDialogShown = [this](QDialog& dialog) {
            auto answer =
                modalAnswers_.empty() ? [](QDialog& d) { d.reject(); } : modalAnswers_.front();
            if (!modalAnswers_.empty())
                modalAnswers_.pop_front();
            QTimer::singleShot(0, &dialog, [&dialog, answer] { answer(dialog); });
        };
    }
    void TearDown() override {
        OnTalkingDialogShown = nullptr;
        OnModalDialogShown = nullptr;
        form_.reset();
    }
    std::string Path() const { return home_.Path() + "Database/Pravate.db"; }
    QString Folder() const { return QString::fromStdString(home_.Path()); }

    // Presses a key where the keyboard is, and returns what was said since.
    QString Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        form_->StrMan().Stop();
        Reactivate();
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form_.get();
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
        return Said();
    }
    // A closed dialog hands the activation back to the window, as a desktop does.
    void Reactivate() {
        if (QApplication::focusWidget() == nullptr)
            QApplication::setActiveWindow(form_.get());
    }
    QString Said() const { return FromAnsi(form_->StrMan().SpokenText); }
    void Type(const QString& text) {
        Reactivate();
        QTest::keyClicks(QApplication::focusWidget(), text);
    }
    // The answers to the next talking dialogs (kResultYes...) and modal dialogs.
    void AnswerTalking(std::initializer_list<int> results) {
        talkingAnswers_.insert(talkingAnswers_.end(), results);
    }
    void AnswerModal(std::function<void(QDialog&)> answer) {
        modalAnswers_.push_back(std::move(answer));
    }
    int Count(const QString& statement) {
        QSqlQuery query(form_->Database().CnMain);
        query.exec(statement);
        return query.next() ? query.value(0).toInt() : -1;
    }

    TempHome home_;
    std::unique_ptr<TfrmMain> form_;
    QStringList messages_; // the talking dialogs' messages, in order
    QStringList captions_; // and their captions
    std::deque<int> talkingAnswers_;
    std::deque<std::function<void(QDialog&)>> modalAnswers_;
};

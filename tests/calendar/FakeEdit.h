#pragma once
// A stand-in for the organizer's line edit, used by the date control's tests
// and its fuzz target.

#include "DateControl.h"

#include <algorithm>
#include <string>

// A single-line edit that behaves as a native one: key down, key press, the
// edit's own typing (overtype of the selection, insertion limited by the
// maximum length), change, key up.
class FakeEdit : public TDateEdit {
public:
    AnsiString Text() const override { return text_; }
    void SetText(const AnsiString& text) override {
        if (text == text_)
            return;
        text_ = text;
        caret_ = 0;
        selection_ = 0;
        Changed();
    }
    int SelStart() const override { return caret_; }
    void SetSelStart(int position) override {
        caret_ = std::clamp(position, 0, static_cast<int>(text_.size()));
        selection_ = 0;
    }
    int SelLength() const override { return selection_; }
    void SetSelLength(int length) override {
        selection_ = std::clamp(length, 0, static_cast<int>(text_.size()) - caret_);
    }
    void SetMaxLength(int length) override { maxLength_ = length; }

    // One key typed: a character key (digit, letter, Backspace, Enter, Escape)
    // or a key without a character (arrows, Delete), with modifiers.
    void Key(int code, char character = 0, TShiftState shift = 0) {
        int down = code;
        if (OnKeyDown)
            OnKeyDown(down, shift);
        if (down != 0 && character != 0) {
            char typed = character;
            if (OnKeyPress)
                OnKeyPress(typed);
            if (typed != 0)
                Type(typed);
        } else if (down != 0) {
            Move(down);
        }
        int up = code;
        if (OnKeyUp)
            OnKeyUp(up, shift);
    }
    void Digit(char digit) { Key(digit, digit); }
    void Digits(const std::string& digits) {
        for (char d : digits)
            Digit(d);
    }
    void Ctrl(char letter) { Key(letter, 0, ssCtrl); }
    void Focus() {
        if (OnEnter)
            OnEnter();
    }

    int changes = 0;

private:
    void Changed() {
        ++changes;
        if (OnChange)
            OnChange();
    }
    void Type(char c) {
        AnsiString next = text_;
        if (c == DateChar::Backspace) {
            if (selection_ == 0 && caret_ > 0)
                next.erase(static_cast<size_t>(--caret_), 1);
        } else if (c == DateChar::Enter || c == DateChar::Escape) {
            return;
        } else {
            next.erase(static_cast<size_t>(caret_), static_cast<size_t>(selection_));
            if (static_cast<int>(next.size()) >= maxLength_)
                return;
            next.insert(static_cast<size_t>(caret_), 1, c);
            ++caret_;
        }
        selection_ = 0;
        if (next != text_) {
            text_ = next;
            Changed();
        }
    }
    void Move(int key) {
        if (key == DateKey::Left || key == DateKey::Up)
            caret_ = std::max(caret_ - 1, 0);
        else if (key == DateKey::Right || key == DateKey::Down)
            caret_ = std::min(caret_ + 1, static_cast<int>(text_.size()));
        else if (key == DateKey::Delete && caret_ < static_cast<int>(text_.size())) {
            text_.erase(static_cast<size_t>(caret_), 1);
            Changed();
        }
    }

    AnsiString text_;
    int caret_ = 0;
    int selection_ = 0;
    int maxLength_ = 1000;
};

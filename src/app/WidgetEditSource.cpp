/*
 * Reads the focused Qt widget for the edit reader. A handle is the widget pointer cast to an
 * integer. ReadEdit fills in the text and an ordered selection when the widget is one of the three
 * edit classes, and returns false for any other widget.
 */
#include "WidgetEditSource.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <algorithm>

namespace {

constexpr QChar kPasswordMask = QLatin1Char('*');

// A handle is only ever the focused widget of the same tick.
QWidget* WidgetOf(std::intptr_t window) {
    return reinterpret_cast<QWidget*>(window);
}

void ReadCursor(const QTextCursor& cursor, TEditContents& contents) {
    contents.SelStart = cursor.selectionStart();
    contents.SelEnd = cursor.selectionEnd();
}

} // namespace

std::intptr_t TWidgetEditSource::FocusedWindow() {
    return reinterpret_cast<std::intptr_t>(QApplication::focusWidget());
}

QString TWidgetEditSource::ClassName(std::intptr_t window) {
    return QString::fromLatin1(WidgetOf(window)->metaObject()->className());
}

bool TWidgetEditSource::ReadEdit(std::intptr_t window, TEditContents& contents) {
    QWidget* widget = WidgetOf(window);
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        // A password is never said or shown: each of its characters reads as "*".
        contents.Text = line->echoMode() == QLineEdit::Normal
                            ? line->text()
                            : QString(line->text().size(), kPasswordMask);
        // Without a selection both ends are the caret, so SelStart equals SelEnd; min and max keep
        // SelStart the smaller. Example: caret at 5 with nothing selected gives 5 and 5.
        const int caret = line->cursorPosition();
        const int start = line->hasSelectedText() ? line->selectionStart() : caret;
        const int end = line->hasSelectedText() ? line->selectionEnd() : caret;
        contents.SelStart = std::min(start, end);
        contents.SelEnd = std::max(start, end);
        return true;
    }
    // QTextEdit and QPlainTextEdit are unrelated classes, so each needs its own cast; a
    // QTextCursor's selectionStart is never above its selectionEnd.
    if (auto* text = qobject_cast<QTextEdit*>(widget)) {
        contents.Text = text->toPlainText();
        ReadCursor(text->textCursor(), contents);
        return true;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        contents.Text = plain->toPlainText();
        ReadCursor(plain->textCursor(), contents);
        return true;
    }
    return false;
}

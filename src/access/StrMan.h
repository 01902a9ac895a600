#pragma once
// The one object through which the user interface talks: every announcement
// reaches speech through Speak and the braille display through SendToDisplay.

#include "AnsiText.h"

class TStrMan {
public:
    TStrMan() = default;
    TStrMan(const TStrMan&) = delete;
    TStrMan& operator=(const TStrMan&) = delete;

    // Queues text (cp1256) for speech. CR becomes TAB; one trailing TAB is dropped.
    void Speak(const AnsiString& text, bool flush);
    // Silences speech at once and forgets everything queued.
    void Stop();
    // Shows text on the braille display with the caret at caretPos (1-based; 0 or less: none).
    void SendToDisplay(const AnsiString& text, int caretPos);

    // The current utterance: TAB + text for every Speak since the last Stop.
    AnsiString SpokenText;
    int SpokenPos = 0;

    // The last line handed to the display and its caret as sent (caretPos - 1).
    AnsiString DisplayText;
    int DisplayCaret = -1;
};

#include "StrMan.h"

#include <algorithm>

void TStrMan::Speak(const AnsiString& text, bool /*flush*/) {
    AnsiString prepared = text;
    std::replace(prepared.begin(), prepared.end(), '\r', '\t');
    if (!prepared.empty() && prepared.back() == '\t')
        prepared.pop_back();
    SpokenText += '\t' + prepared;
}

void TStrMan::Stop() {
    SpokenText.clear();
    SpokenPos = 0;
}

void TStrMan::SendToDisplay(const AnsiString& text, int caretPos) {
    DisplayText = text;
    DisplayCaret = caretPos - 1;
}

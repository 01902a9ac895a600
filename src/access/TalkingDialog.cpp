/*
 * Turns a button bit set into captioned buttons with modal results, places them in a centred row
 * and speaks dialog texts. Say keeps the raw text in LastSaid, so the next flushing call can tell
 * whether it may stop speech.
 */
#include "TalkingDialog.h"

#include "StrMan.h"

#include <algorithm>

AnsiString LastSaid;

namespace {

constexpr int kButtonGap = 3;
constexpr int kButtonMargin = 12;
constexpr int kMaxButtonWidth = 75;
constexpr int kLastButtonBit = 10;

struct ButtonKind {
    const char16_t* caption;
    int modalResult;
};

// Bits 0 to 10 of the button set, in order.
constexpr ButtonKind kButtonKinds[] = {
    {u"بله", 6},
    {u"خير", 7},
    {u"تاييد", 1},
    {u"انصراف", 2},
    {u"لغو", 3},
    {u"بازخواني", 4},
    {u"صرف نظر", 5},
    {u"همه", 8},
    {u"همه", 8},
    {u"همه", 8},
    {u"راهنما", kResultNone},
};

bool SaysNothing(const AnsiString& text) {
    static const AnsiString silent[] = {"", " ", "~", " ~", " ~ ", "~ "};
    return std::find(std::begin(silent), std::end(silent), text) != std::end(silent);
}

} // namespace

// Bits above kLastButtonBit are ignored; each set bit indexes the caption and result table
// directly.
std::vector<TDialogButton> DialogButtons(std::uint16_t buttons) {
    std::vector<TDialogButton> made;
    for (int bit = 0; bit <= kLastButtonBit; ++bit)
        if (buttons & (1u << bit))
            made.push_back({bit, QString::fromUtf16(kButtonKinds[bit].caption),
                            kButtonKinds[bit].modalResult});
    return made;
}

std::vector<TButtonPlace> LayoutDialogButtons(int formWidth, int count) {
    std::vector<TButtonPlace> places;
    if (count <= 0)
        return places;
    // For formWidth 300 and count 2: width = min(141, 75) = 75, offset = (300 - 156 + 3) / 2 = 73,
    // so the buttons start at 73 and 151.
    const int width =
        std::min((formWidth - kButtonGap * count - kButtonMargin) / count, kMaxButtonWidth);
    const int offset = (formWidth - count * (width + kButtonGap) + kButtonGap) / 2;
    for (int i = 0; i < count; ++i)
        places.push_back({i * (width + kButtonGap) + offset, width});
    return places;
}

void Say(TStrMan* strMan, const AnsiString& text, bool flush, bool toDisplay) {
    if (strMan == nullptr || SaysNothing(text))
        return;
    AnsiString spoken = text;
    std::erase(spoken, '~');
    // The "~" marks are removed before speaking but kept in LastSaid for this test.
    if (flush && LastSaid.find('~') == AnsiString::npos)
        strMan->Stop();
    strMan->Speak(spoken, false);
    if (toDisplay)
        strMan->SendToDisplay(spoken, -1);
    LastSaid = text;
}

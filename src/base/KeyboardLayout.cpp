#include "KeyboardLayout.h"

#include <atomic>
#include <unordered_map>

namespace {

std::atomic<int> currentLayout{kLayoutEnglish};

// The standard Persian layout over the US key positions. Digits, "." and "/"
// stay as they are; the Persian digits of the number row would only be folded
// back into ASCII digits for speech.
const std::unordered_map<char16_t, char16_t>& FarsiKeys() {
    static const std::unordered_map<char16_t, char16_t> keys = {
        {u'q', u'ض'}, {u'w', u'ص'},  {u'e', u'ث'}, {u'r', u'ق'}, {u't', u'ف'},  {u'y', u'غ'},
        {u'u', u'ع'}, {u'i', u'ه'},  {u'o', u'خ'}, {u'p', u'ح'}, {u'[', u'ج'},  {u']', u'چ'},
        {u'a', u'ش'}, {u's', u'س'},  {u'd', u'ی'}, {u'f', u'ب'}, {u'g', u'ل'},  {u'h', u'ا'},
        {u'j', u'ت'}, {u'k', u'ن'},  {u'l', u'م'}, {u';', u'ک'}, {u'\'', u'گ'}, {u'z', u'ظ'},
        {u'x', u'ط'}, {u'c', u'ز'},  {u'v', u'ر'}, {u'b', u'ذ'}, {u'n', u'د'},  {u'm', u'پ'},
        {u',', u'و'}, {u'\\', u'پ'}, {u'C', u'ژ'}, {u'H', u'آ'}, {u'?', u'؟'},
    };
    return keys;
}

} // namespace

int KeyboardLayoutKind() {
    return currentLayout.load();
}

void SwitchKeyboardLayout(int kind) {
    if ((kind == kLayoutFarsi || kind == kLayoutEnglish) && kind != currentLayout.load())
        currentLayout.store(kind);
}

QChar FarsiKeyFor(QChar latin) {
    const auto& keys = FarsiKeys();
    const auto found = keys.find(latin.unicode());
    return found == keys.end() ? QChar() : QChar(found->second);
}

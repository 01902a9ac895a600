/*
 * Turns the ordinary keyboard into a six-key braille keyboard and writes the braille output flag.
 * SetBrailleKeyboard switches the state and creates or destroys one TBrailleKeyboardFilter through
 * InitBrailHook and DownBrailHook. Once installed on the application, the filter feeds each key
 * press and release meant for the focused object to its TBrailleChord. The chord collects dots
 * while keys are down; when the last one is released it looks up the character in the English or
 * Persian table through BrailleCharacter, and the filter commits that text to the focused object
 * as an input method event. The on flag and the filter are file-level state shared by these
 * functions.
 */
#include "Braille.h"

#include "KeyboardLayout.h"
#include "ReaderLink.h"
#include "StrMan.h"
#include "SystemUtils.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>
#include <array>
#include <memory>
#include <utility>

namespace {

// The shared flag block is one byte, holding kBrailleOutputOurs or kBrailleOutputOthers.
constexpr std::size_t kFlagSize = 1;
// A chord with no dots; in this state only Space can end the chord, and it types a space.
constexpr TBrailleDots kSpaceOnly = 0;

// Whether the user has the braille keyboard on; only SetBrailleKeyboard changes it.
bool brailleKeyboardOn = false;
// The one filter object, non-null from InitBrailHook until DownBrailHook, whether or not the
// queued installation has run yet.
std::unique_ptr<TBrailleKeyboardFilter> installedFilter;

// Builds the bit set from dot numbers 1..6, with dot n going to bit n-1; for example Dots({1, 4})
// sets bits 0 and 3, giving 9, the entry for 'c'.
constexpr TBrailleDots Dots(std::initializer_list<int> numbers) {
    TBrailleDots dots = 0;
    for (const int number : numbers)
        dots |= static_cast<TBrailleDots>(1 << (number - 1));
    return dots;
}

struct TBrailleEntry {
    TBrailleDots Dots;
    char16_t Character;
};

// Six-dot English braille: the letters and the common marks.
constexpr TBrailleEntry kEnglishTable[] = {
    {Dots({1}), u'a'},
    {Dots({1, 2}), u'b'},
    {Dots({1, 4}), u'c'},
    {Dots({1, 4, 5}), u'd'},
    {Dots({1, 5}), u'e'},
    {Dots({1, 2, 4}), u'f'},
    {Dots({1, 2, 4, 5}), u'g'},
    {Dots({1, 2, 5}), u'h'},
    {Dots({2, 4}), u'i'},
    {Dots({2, 4, 5}), u'j'},
    {Dots({1, 3}), u'k'},
    {Dots({1, 2, 3}), u'l'},
    {Dots({1, 3, 4}), u'm'},
    {Dots({1, 3, 4, 5}), u'n'},
    {Dots({1, 3, 5}), u'o'},
    {Dots({1, 2, 3, 4}), u'p'},
    {Dots({1, 2, 3, 4, 5}), u'q'},
    {Dots({1, 2, 3, 5}), u'r'},
    {Dots({2, 3, 4}), u's'},
    {Dots({2, 3, 4, 5}), u't'},
    {Dots({1, 3, 6}), u'u'},
    {Dots({1, 2, 3, 6}), u'v'},
    {Dots({2, 4, 5, 6}), u'w'},
    {Dots({1, 3, 4, 6}), u'x'},
    {Dots({1, 3, 4, 5, 6}), u'y'},
    {Dots({1, 3, 5, 6}), u'z'},
    {Dots({2}), u','},
    {Dots({2, 3}), u';'},
    {Dots({2, 5}), u':'},
    {Dots({2, 5, 6}), u'.'},
    {Dots({2, 3, 5}), u'!'},
    {Dots({2, 3, 6}), u'?'},
    {Dots({3}), u'\''},
    {Dots({3, 6}), u'-'},
};

// Six-dot Persian braille, in the letters the program's Farsi keyboard types.
constexpr TBrailleEntry kPersianTable[] = {
    {Dots({1}), u'ا'},
    {Dots({1, 2}), u'ب'},
    {Dots({1, 2, 3, 4}), u'پ'},
    {Dots({2, 3, 4, 5}), u'ت'},
    {Dots({1, 4, 5, 6}), u'ث'},
    {Dots({2, 4, 5}), u'ج'},
    {Dots({1, 4}), u'چ'},
    {Dots({1, 5, 6}), u'ح'},
    {Dots({1, 3, 4, 6}), u'خ'},
    {Dots({1, 4, 5}), u'د'},
    {Dots({2, 3, 4, 6}), u'ذ'},
    {Dots({1, 2, 3, 5}), u'ر'},
    {Dots({1, 3, 5, 6}), u'ز'},
    {Dots({4, 5}), u'ژ'},
    {Dots({2, 3, 4}), u'س'},
    {Dots({1, 4, 6}), u'ش'},
    {Dots({1, 2, 3, 4, 6}), u'ص'},
    {Dots({1, 2, 4, 6}), u'ض'},
    {Dots({2, 3, 4, 5, 6}), u'ط'},
    {Dots({1, 2, 3, 4, 5, 6}), u'ظ'},
    {Dots({1, 2, 3, 5, 6}), u'ع'},
    {Dots({1, 2, 6}), u'غ'},
    {Dots({1, 2, 4}), u'ف'},
    {Dots({1, 2, 3, 4, 5}), u'ق'},
    {Dots({1, 3}), u'ک'},
    {Dots({1, 2, 4, 5}), u'گ'},
    {Dots({1, 2, 3}), u'ل'},
    {Dots({1, 3, 4}), u'م'},
    {Dots({1, 3, 4, 5}), u'ن'},
    {Dots({2, 4, 5, 6}), u'و'},
    {Dots({1, 2, 5}), u'ه'},
    {Dots({2, 4}), u'ی'},
    {Dots({3}), u'ء'},
    {Dots({3, 4, 5}), u'آ'},
    {Dots({2}), u'،'},
    {Dots({2, 5, 6}), u'.'},
    {Dots({2, 3, 6}), u'؟'},
};

// The dots by Qt key, and by X key code (evdev code + 8) for layouts that
// give the same keys other letters.
struct TDotKey {
    int Key;
    std::uint32_t ScanCode;
};
// Each entry's index is its dot minus one, and DotOf returns 1 << index: F is dot 1, D dot 2, S
// dot 3, J dot 4, K dot 5, L dot 6.
constexpr TDotKey kDotKeys[] = {
    {Qt::Key_F, 41}, {Qt::Key_D, 40}, {Qt::Key_S, 39},
    {Qt::Key_J, 44}, {Qt::Key_K, 45}, {Qt::Key_L, 46},
};
// The X key code of the space bar, matched the same way as the dot keys' codes.
constexpr std::uint32_t kSpaceScanCode = 65;

bool IsSpace(int key, std::uint32_t nativeScanCode) {
    return key == Qt::Key_Space || nativeScanCode == kSpaceScanCode;
}

// Sent synchronously to the focused object, so the text arrives as committed input rather than as
// key events, and the filter does not take it again.
void TypeInto(QObject* target, const QString& text) {
    QInputMethodEvent typing;
    typing.setCommitString(text);
    QCoreApplication::sendEvent(target, &typing);
}

} // namespace

// Writes through the shared block named for this session; if OpenSharedBlock gives null, nothing
// is written.
void SetBrailleOutputFlag(std::uint8_t value) {
    if (auto* flag =
            static_cast<std::uint8_t*>(OpenSharedBlock(kFlagSize, SharedName(kBrailleFlagName))))
        *flag = value;
}

// A linear search in which the first entry with exactly these dots wins; dots with no entry, such
// as dot 6 alone, give an empty string.
QString BrailleCharacter(TBrailleDots dots, bool farsi) {
    auto find = [dots](const auto& table) {
        for (const TBrailleEntry& entry : table)
            if (entry.Dots == dots)
                return QString(QChar(entry.Character));
        return QString();
    };
    return farsi ? find(kPersianTable) : find(kEnglishTable);
}

// A nonzero native scan code is matched against the table too, so a layout whose letters differ
// still reaches the right dot; a zero code counts as unknown, and only the Qt key is matched.
std::optional<TBrailleDots> TBrailleChord::DotOf(int key, std::uint32_t nativeScanCode) {
    for (std::size_t dot = 0; dot < std::size(kDotKeys); ++dot)
        if (kDotKeys[dot].Key == key ||
            (nativeScanCode != 0 && kDotKeys[dot].ScanCode == nativeScanCode))
            return static_cast<TBrailleDots>(1 << dot);
    return std::nullopt;
}

bool TBrailleChord::Takes(int key, std::uint32_t nativeScanCode) {
    return IsSpace(key, nativeScanCode) || DotOf(key, nativeScanCode).has_value();
}

// held_ keeps the keys still down, while chord_ keeps every dot pressed since the chord began, and
// only Release clears it. Keys outside the braille keyboard return false so the event goes on to
// the control.
bool TBrailleChord::Press(int key, std::uint32_t nativeScanCode) {
    if (IsSpace(key, nativeScanCode)) {
        spaceHeld_ = spaceInChord_ = true;
        return true;
    }
    const auto dot = DotOf(key, nativeScanCode);
    if (!dot)
        return false;
    held_ |= *dot;
    chord_ |= *dot;
    return true;
}

// Example: pressing F and D makes held_ and chord_ 3; releasing F makes held_ 2 and leaves typed
// empty; releasing D brings held_ to 0 and types 'b'. A Space held together with dots is
// forgotten, because the dots alone decide the character.
bool TBrailleChord::Release(int key, std::uint32_t nativeScanCode, bool farsi, QString& typed) {
    typed.clear();
    if (IsSpace(key, nativeScanCode)) {
        spaceHeld_ = false;
    } else {
        const auto dot = DotOf(key, nativeScanCode);
        if (!dot)
            return false;
        held_ &= static_cast<TBrailleDots>(~*dot);
    }
    // Some key of the chord is still down, so the chord is not over yet, but the release is still
    // taken.
    if (held_ != 0 || spaceHeld_)
        return true;
    // Dots win over Space; a combination the table lacks leaves typed empty, so nothing is typed.
    if (chord_ != kSpaceOnly)
        typed = BrailleCharacter(chord_, farsi);
    else if (spaceInChord_)
        typed = QStringLiteral(" ");
    // Resetting here makes the next chord start from nothing.
    chord_ = 0;
    spaceInChord_ = false;
    return true;
}

bool TBrailleKeyboardFilter::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    // A key travels from the focused control up to its parents; it is taken
    // once, on its way to the control itself.
    if (watched != QGuiApplication::focusObject())
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    // Shortcuts with Control, Alt or Meta pass through untouched, even on the dot keys.
    constexpr auto kCommandModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (key->modifiers() & kCommandModifiers)
        return false;
    // A held key repeats; the repeats belong to the chord already.
    if (key->isAutoRepeat())
        return chord_.Takes(key->key(), key->nativeScanCode());
    if (type == QEvent::KeyPress)
        return chord_.Press(key->key(), key->nativeScanCode());
    QString typed;
    // The table is chosen at release time from the current keyboard layout, so a layout switch
    // during a chord applies to that chord.
    if (!chord_.Release(key->key(), key->nativeScanCode(), KeyboardLayoutKind() == kLayoutFarsi,
                        typed))
        return false;
    // typed is empty while keys remain down or for a chord without a character; the release is
    // still swallowed.
    if (!typed.isEmpty())
        TypeInto(watched, typed);
    return true;
}

// The filter goes in from the loop: F11 itself is on its way through the
// application's filters, and a filter installed now would hand it to them again.
void InitBrailHook() {
    // A second call while a filter exists does nothing.
    if (installedFilter)
        return;
    installedFilter = std::make_unique<TBrailleKeyboardFilter>();
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application the filter exists but is never installed, yet BrailHookInstalled
    // still reports true.
    if (app == nullptr)
        return;
    QMetaObject::invokeMethod(
        app,
        [filter = QPointer<QObject>(installedFilter.get())] {
            if (filter)
                QCoreApplication::instance()->installEventFilter(filter);
        },
        Qt::QueuedConnection);
}

void DownBrailHook() {
    installedFilter.reset(); // removes itself from the application
}

bool BrailHookInstalled() {
    return installedFilter != nullptr;
}

bool BrailleKeyboardOn() {
    return brailleKeyboardOn;
}

bool SetBrailleKeyboard(TStrMan* strMan, int mode, int /*param*/) {
    // Any other mode keeps the current state.
    const bool wanted = mode == kBrailleToggle ? !brailleKeyboardOn
                        : mode == kBrailleOn   ? true
                        : mode == kBrailleOff  ? false
                                               : brailleKeyboardOn;
    if (wanted != brailleKeyboardOn) {
        brailleKeyboardOn = wanted;
        if (wanted)
            InitBrailHook();
        else
            DownBrailHook();
    }
    // The state is spoken even when the call changed nothing; speech in progress is stopped first
    // so the announcement is heard at once.
    if (strMan) {
        strMan->Stop();
        strMan->Speak(brailleKeyboardOn ? "Braille Keyboard Enable" : "Braille Keyboard Disable",
                      false);
    }
    return brailleKeyboardOn;
}

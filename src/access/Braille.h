#pragma once
// The braille keyboard and the braille output flag.
//
// The braille keyboard lets the user type on the ordinary keyboard as on a
// six-key braille keyboard: F D S J K L are dots 1 to 6, pressed together
// and taken as one chord when the last of them is released; Space alone types
// a space. The chord becomes a letter of the Persian table while the program
// types Farsi, else of the English table, and is typed into the focused edit.
//
// The output flag is a one-byte shared block that tells the reader bridge
// whether the braille display is the organizer's business at the moment.

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

class TStrMan;

inline constexpr char kBrailleFlagName[] = "OutPutToZuduruverAveze";
inline constexpr std::uint8_t kBrailleOutputOurs = 0;   // the organizer is active
inline constexpr std::uint8_t kBrailleOutputOthers = 1; // it is not

// Writes value into the shared flag (this session's name of it, see SharedName).
void SetBrailleOutputFlag(std::uint8_t value);

inline constexpr int kBrailleToggle = 0;
inline constexpr int kBrailleOn = 1;
inline constexpr int kBrailleOff = 2;

// Mode kBrailleToggle, kBrailleOn or kBrailleOff (others change nothing);
// installs or removes the input filter as the state changes, and when strMan
// is given stops its speech and says the new state. Returns the new state.
// param is kept for the callers' sake; nothing depends on it.
bool SetBrailleKeyboard(TStrMan* strMan, int mode, int param);
bool BrailleKeyboardOn();

// Install and remove the braille input filter on the application.
void InitBrailHook();
void DownBrailHook();
bool BrailHookInstalled();

// Dots as a bit set: bit 0 is dot 1 ... bit 5 is dot 6.
using TBrailleDots = std::uint8_t;

// The character of the dots in the Persian or the English table; empty when
// the table has none.
QString BrailleCharacter(TBrailleDots dots, bool farsi);

// Gathers the keys of one chord. Keys are told by Qt key code, or by the X
// key code when the layout gives them another meaning.
class TBrailleChord {
public:
    // True when the key belongs to the braille keyboard.
    static bool Takes(int key, std::uint32_t nativeScanCode);
    // True when the key belongs to the braille keyboard (and is taken).
    bool Press(int key, std::uint32_t nativeScanCode);
    // For a key of the braille keyboard: true, with the chord's text in typed
    // once its last key is up (empty text for a chord that means nothing).
    bool Release(int key, std::uint32_t nativeScanCode, bool farsi, QString& typed);

private:
    static std::optional<TBrailleDots> DotOf(int key, std::uint32_t nativeScanCode);

    TBrailleDots held_ = 0;
    TBrailleDots chord_ = 0;
    bool spaceHeld_ = false;
    bool spaceInChord_ = false;
};

// The input filter: takes the braille keys on their way to the focused
// control and hands the typed text to it.
class TBrailleKeyboardFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TBrailleChord chord_;
};

/*
 * Builds speech-synthesis label text from a string of phoneme letters. MakeLabels resolves break
 * escapes, splits the text into words at blanks and break characters, and syllabifies each word.
 * TUtterance then writes a leading pause line, one context line per letter and three closing pause
 * lines, and lines for each break character are spliced in; every line ends with CR LF.
 * ToLabelLetters is a separate rewrite that turns w-plus-vowel pairs into the onset-vowel letters
 * Syllabify recognises. Phone names pass through LetterName and then the process-wide gPhoneTable,
 * which SetLabelPhoneTable or LoadLabelPhoneTable must fill before MakeLabels runs; an empty table
 * leaves every name unchanged.
 */
#include "HTSGenLab.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

namespace {

// The escape byte followed by a code from 20 to 30 names break character code-20, counting from 1
// in BreakChars. Code 20 names none, so that pair simply vanishes.
constexpr char kBreakEscape = '\x9D';
constexpr unsigned char kNoBreakCode = 20;    // escape pair naming no break character
constexpr unsigned char kLastBreakCode = 30;  // ...naming the 10th
constexpr unsigned char kFirstPrintable = 32; // every byte below is removed
constexpr char kLastAsciiLetter = '~';
// Each break character is inserted as this many identical lines.
constexpr int kLinesPerBreak = 3;
// Syllabify counts letters of both sets as vowels. A plain vowel borrows the consonant before it
// as onset, while an onset vowel starts its syllable itself.
constexpr std::string_view kPlainVowels = "Aaeiou";
constexpr std::string_view kOnsetVowels = "EHIOUW";
constexpr std::string_view kPause = "pau";
constexpr std::string_view kNoPhone = "x";
constexpr std::string_view kContent = "content";
constexpr std::string_view kCrLf = "\r\n";

// Maps our phone name to the voice's phone name and is shared by VoiceName and BreakLine. While it
// is empty, every name passes through as written.
TLabelPhoneTable gPhoneTable;

bool IsPlainVowel(char c) {
    return kPlainVowels.find(c) != std::string_view::npos;
}
bool IsOnsetVowel(char c) {
    return kOnsetVowels.find(c) != std::string_view::npos;
}
bool IsVowel(char c) {
    return IsPlainVowel(c) || IsOnsetVowel(c);
}

// The name a letter has in the labels, before the voice's table.
std::string LetterName(char letter) {
    static const std::map<char, std::string_view> names{
        {'A', "@"},  {'C', "ch"}, {'E', "eh"}, {'H', "ah"}, {'I', "ih"}, {'O', "oh"}, {'S', "sh"},
        {'U', "uh"}, {'W', "@h"}, {'Z', "zh"}, {'h', "hh"}, {'j', "jh"}, {'q', "dh"}, {'x', "th"}};
    const auto found = names.find(letter);
    return found != names.end() ? std::string(found->second) : std::string(1, letter);
}

// The voice's name for one of ours.
std::string VoiceName(const std::string& name) {
    const auto found = gPhoneTable.find(name);
    return found != gPhoneTable.end() ? found->second : name;
}

// Strips blanks only. A string of nothing but blanks gives an empty string, which MakeLabels uses
// to drop blank lines.
std::string Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// Gives the word-class field of the labels: "in" or "cc" for the listed function words, "content"
// for any other word, compared after trimming blanks.
std::string WordClass(const std::string& word) {
    static const std::vector<std::string_view> in{"bA", "be", "dar", "Hz", "barAye", "bar", "rA"};
    static const std::vector<std::string_view> cc{"ke", "ham", "va", "tA", "in", "agar"};
    const std::string trimmed = Trim(word);
    if (std::find(in.begin(), in.end(), trimmed) != in.end())
        return "in";
    if (std::find(cc.begin(), cc.end(), trimmed) != cc.end())
        return "cc";
    return std::string(kContent);
}

// Escape pairs replaced by the break characters they name; a lone escape byte
// and every control character removed, also one an escape pair names (a break
// becomes a label line of its own character).
AnsiString ResolveBreakEscapes(const AnsiString& text, const AnsiString& breakChars) {
    AnsiString out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == kBreakEscape) {
            // At the end of the text the escape has no code, and 0 lies outside the range. An
            // out-of-range byte after a lone escape is not consumed, so the next pass handles it
            // as ordinary text.
            const unsigned char code = i + 1 < text.size() ? text[i + 1] : 0;
            if (code >= kNoBreakCode && code <= kLastBreakCode) {
                ++i;
                // Example: code 22 gives index 2, the second character of breakChars. Index 0, or
                // an index past breakChars' length, adds nothing.
                const std::size_t index = code - kNoBreakCode;
                if (index > 0 && index <= breakChars.size() &&
                    static_cast<unsigned char>(breakChars[index - 1]) >= kFirstPrintable)
                    out += breakChars[index - 1];
            }
            continue;
        }
        if (static_cast<unsigned char>(c) >= kFirstPrintable)
            out += c;
    }
    return out;
}

struct TBreak {
    char Char;
    int Position; // 1-based, in the text without blanks
};

std::vector<TBreak> FindBreaks(const AnsiString& text, const AnsiString& breakChars) {
    std::vector<TBreak> breaks;
    // Counts every non-blank byte, break characters included, so InsertBreakLines must discount
    // the breaks that come earlier.
    int position = 0;
    for (char c : text) {
        if (c == ' ')
            continue;
        ++position;
        if (breakChars.find(c) != AnsiString::npos)
            breaks.push_back({c, position});
    }
    return breaks;
}

// The words of the text, break characters taken out. The words on both sides
// of a break stay separate words.
std::vector<std::string> SplitWords(const AnsiString& text, const AnsiString& breakChars) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || breakChars.find(c) != AnsiString::npos) {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

// One letter range of a word, 1-based and inclusive; empty when last < first.
std::string Letters(const std::string& word, int first, int last) {
    first = std::max(first, 1);
    last = std::min<int>(last, static_cast<int>(word.size()));
    return last < first ? std::string() : word.substr(first - 1, last - first + 1);
}

// A plain vowel takes the consonant before it as onset, an onset vowel is its
// own onset; a syllable runs up to the next onset. The first syllable also
// takes any consonants before its onset, so that no phone is lost.
std::vector<std::string> Syllabify(const std::string& word) {
    std::vector<int> vowels; // 1-based positions
    for (std::size_t i = 0; i < word.size(); ++i)
        if (IsVowel(word[i]))
            vowels.push_back(static_cast<int>(i) + 1);
    // A word without vowels yields no syllables and so no phone labels, though it still counts
    // among the words. A single vowel keeps the whole word as one syllable.
    if (vowels.size() <= 1)
        return vowels.empty() ? std::vector<std::string>{} : std::vector<std::string>{word};
    const auto onset = [&](int position) {
        return IsOnsetVowel(word[position - 1]) ? position : position - 1;
    };
    std::vector<std::string> syllables;
    int start = 1;
    // Example "barAye": vowels at 2, 4 and 6. The onset of A is r at 3, giving "ba"; the onset of
    // e is y at 5, giving "rA"; the rest is "ye".
    for (std::size_t j = 0; j + 1 < vowels.size(); ++j) {
        const int next = onset(vowels[j + 1]);
        const std::string syllable = Letters(word, start, next - 1);
        if (!syllable.empty())
            syllables.push_back(syllable);
        // start never moves back. For adjacent plain vowels, as in "aa", the second vowel's onset
        // is the first vowel, so the range is empty and skipped, and both vowels share one
        // syllable.
        start = std::max(start, next);
    }
    syllables.push_back(Letters(word, start, static_cast<int>(word.size())));
    return syllables;
}

struct TSyllable {
    std::string Letters;
    int Word = 0;   // 0-based word index
    int InWord = 0; // 0-based position in the word
};

// Everything the labels say about an utterance.
class TUtterance {
public:
    explicit TUtterance(const std::vector<std::string>& words) : words_(words) {
        for (std::size_t w = 0; w < words.size(); ++w) {
            const std::vector<std::string> syllables = Syllabify(words[w]);
            counts_.push_back(static_cast<int>(syllables.size()));
            for (std::size_t s = 0; s < syllables.size(); ++s)
                syllables_.push_back({syllables[s], static_cast<int>(w), static_cast<int>(s)});
        }
        // One phone per letter, in syllable order, so the label of phone k is line k+1, after the
        // leading pause.
        for (const TSyllable& syllable : syllables_)
            for (char letter : syllable.Letters)
                phones_.push_back(VoiceName(LetterName(letter)));
        // Prefix tables built in one pass, so that SyllableContext can read how many word-final
        // syllables come before a syllable, and which was the latest, without rescanning.
        int lastFinal = -1;
        for (std::size_t u = 0; u < syllables_.size(); ++u) {
            finalsBefore_.push_back(finals_);
            lastFinalBefore_.push_back(lastFinal);
            if (WordFinal(static_cast<int>(u))) {
                ++finals_;
                lastFinal = static_cast<int>(u);
            }
        }
    }

    // The pause before, a label per phone, the three pauses after.
    std::vector<std::string> Lines() const;

private:
    bool WordFinal(int u) const { return syllables_[u].InWord + 1 == counts_[syllables_[u].Word]; }
    int WordSyllables(int w) const {
        return w >= 0 && w < static_cast<int>(counts_.size()) ? counts_[w] : 0;
    }
    std::string WordClassAt(int w) const {
        return w >= 0 && w < static_cast<int>(words_.size()) ? WordClass(words_[w])
                                                             : std::string(kContent);
    }
    std::string Phone(int i) const {
        const int n = static_cast<int>(phones_.size());
        // One step outside the phone list is the surrounding pause; further out there is no phone.
        // For phone 0 the two left neighbours are therefore "x" and "pau".
        if (i == -1 || i == n)
            return std::string(kPause);
        return i >= 0 && i < n ? phones_[i] : std::string(kNoPhone);
    }
    std::string SyllableContext(int u, int pf, int phone) const;
    std::string LeadingPause() const;
    std::string ClosingTail() const;

    std::vector<std::string> words_;
    std::vector<int> counts_; // syllables per word
    std::vector<TSyllable> syllables_;
    std::vector<std::string> phones_;
    int finals_ = 0;                   // word-final syllables in the utterance
    std::vector<int> finalsBefore_;    // ...before each syllable
    std::vector<int> lastFinalBefore_; // the last one before each syllable, or -1
};

std::string Num(int value) {
    return std::to_string(value);
}

// The label of phone number `phone`, at 1-based place pf in syllable u.
std::string TUtterance::SyllableContext(int u, int pf, int phone) const {
    // Example for the words "ketAb man", whose syllables are ke, tAb, man: for tAb, f=1, fb=0,
    // fa=2-1-0=1 and dn=swn=1. For ke, f=0, dp=0 since no final precedes it, and dn=sb=2.
    const TSyllable& s = syllables_[u];
    const int wn = static_cast<int>(words_.size());
    const int sn = static_cast<int>(syllables_.size());
    const int ps = static_cast<int>(s.Letters.size());
    const int wf = s.Word + 1;
    const int wb = wn - wf + 1;
    const int sw = counts_[s.Word];
    const int sf = s.InWord + 1;
    const int sb = sw - sf + 1;
    const int swp = WordSyllables(s.Word - 1);
    const int swn = WordSyllables(s.Word + 1);
    const int suf = u + 1;
    const int lp = u > 0 ? static_cast<int>(syllables_[u - 1].Letters.size()) : 0;
    const int ln = u + 1 < sn ? static_cast<int>(syllables_[u + 1].Letters.size()) : 0;
    const int f = WordFinal(u) ? 1 : 0;
    const int fp = u > 0 && WordFinal(u - 1) ? 1 : 0;
    // Set when the next syllable ends a word: either the following syllable of this word is its
    // last, or this syllable is the word's last and the next word has exactly one syllable.
    const int fn = (sf + 1 == sw || (sf == sw && swn == 1)) ? 1 : 0;
    const int fb = finalsBefore_[u];
    const int lastFinal = lastFinalBefore_[u];
    // Counts the word-final syllables after this one: the total minus this syllable's own and
    // those before it.
    const int fa = finals_ - f - fb;
    // dp is the distance back to the latest word-final syllable, and only for a non-final
    // syllable. dn is the next word's syllable count after a final syllable, else the syllables
    // left in this word.
    const int dp = f == 0 && lastFinal >= 0 ? suf - (lastFinal + 1) : 0;
    const int dn = f == 1 ? swn : sb;
    const auto nucleus = std::find_if(s.Letters.begin(), s.Letters.end(), IsVowel);
    const std::string nuc =
        nucleus != s.Letters.end() ? VoiceName(LetterName(*nucleus)) : std::string();

    // pf counts from the start of the syllable and ps-pf+1 from its end, so the first of three
    // letters gives 1_3.
    std::string line = Phone(phone - 2) + "^" + Phone(phone - 1) + "-" + Phone(phone) + "+" +
                       Phone(phone + 1) + "=" + Phone(phone + 2) + "@" + Num(pf) + "_" +
                       Num(ps - pf + 1);
    line += "/A:0_" + Num(fp) + "_" + Num(lp);
    line += "/B:0-" + Num(f) + "-" + Num(ps) + "@" + Num(sf) + "-" + Num(sb) + "&" + Num(suf) +
            "-" + Num(sn - suf + 1) + "#1-1$" + Num(fb) + "-" + Num(fa) + "!0-0;" + Num(dp) + "-" +
            Num(dn) + "|" + nuc;
    line += "/C:0+" + Num(fn) + "+" + Num(ln);
    // The first word has no previous word, so this field is 0_0.
    line += "/D:" + (wf == 1 ? std::string("0_0") : WordClassAt(s.Word - 1) + "_" + Num(swp));
    line += "/E:" + WordClassAt(s.Word) + "+" + Num(sw) + "@" + Num(wf) + "+" + Num(wb) + "&" +
            Num(wf) + "+" + Num(wb - 1) + "#" +
            (wf == 1    ? "0+1"
             : wf == wn ? "1+0"
                        : "1+1");
    line += "/F:" + (wf == wn ? std::string("0_0") : WordClassAt(s.Word + 1) + "_" + Num(swn));
    line += "/G:0_0/H:" + Num(sn) + "=" + Num(wn) + "@1=1|NONE/I:0=0/J:" + Num(sn) + "+" + Num(wn) +
            "-1";
    return line;
}

std::string TUtterance::LeadingPause() const {
    const std::string sn = Num(static_cast<int>(syllables_.size()));
    const std::string wn = Num(static_cast<int>(words_.size()));
    // For an utterance without syllables these fields become empty strings, not numbers.
    const std::string first = phones_.empty() ? std::string() : phones_.front();
    const std::string ps =
        syllables_.empty() ? std::string() : Num(syllables_.front().Letters.size());
    const std::string sw =
        syllables_.empty() ? std::string() : Num(counts_[syllables_.front().Word]);
    return "x^x-pau+" + first + "=" + Phone(1) +
           "@x_x/A:0_0_0/B:x-x-x@x-x&x-x#x-x$x-x!x-x;x-x|x/C:0+0+" + ps +
           "/D:0_0/E:x+x@x+x&x+x#x+x/F:content_" + sw + "/G:0_0/H:x=x@1=1|0/I:" + sn + "=" + wn +
           "/J:" + sn + "+" + wn + "-1";
}

// The closing pauses' text from the last syllable's length on.
std::string TUtterance::ClosingTail() const {
    // Begins in the middle of a field: the caller writes each closing line up to "/A:0_0_", and
    // this supplies the last syllable's letter count and the rest.
    const std::string sn = Num(static_cast<int>(syllables_.size()));
    const std::string wn = Num(static_cast<int>(words_.size()));
    const std::string ps =
        syllables_.empty() ? std::string() : Num(syllables_.back().Letters.size());
    const std::string sw =
        syllables_.empty() ? std::string() : Num(counts_[syllables_.back().Word]);
    return ps + "/B:x-x-x@x-x&x-x#x-x$x-x!x-x;x-x|x/C:0+0+0/D:content_" + sw +
           "/E:x+x@x+x&x+x#x+x/F:0_0/G:" + sn + "_" + wn + "/H:x=x@1=1|0/I:0=0/J:" + sn + "+" + wn +
           "-1";
}

std::vector<std::string> TUtterance::Lines() const {
    std::vector<std::string> lines{LeadingPause()};
    int phone = 0;
    for (std::size_t u = 0; u < syllables_.size(); ++u)
        for (std::size_t pf = 1; pf <= syllables_[u].Letters.size(); ++pf)
            lines.push_back(SyllableContext(static_cast<int>(u), static_cast<int>(pf), phone++));
    // Phone(n-2) is the second-to-last phone. It is "pau" when there is one phone and "x" when
    // there are none.
    const int n = static_cast<int>(phones_.size());
    const std::string last = phones_.empty() ? std::string() : phones_.back();
    const std::string tail = ClosingTail();
    lines.push_back(Phone(n - 2) + "^" + last + "-pau+x=x@x_x/A:0_0_" + tail);
    lines.push_back(last + "^pau-pau+x=x@x_x/A:0_0_" + tail);
    lines.push_back("pau^pau-x+x=x@x_x/A:0_0_" + tail);
    return lines;
}

// A break character's line: the character itself, or, when the voice's table
// names it, a pause label of that name.
std::string BreakLine(char breakChar) {
    // The name is one byte, so only a single-character table entry turns the break into a pause
    // label.
    const std::string name(1, breakChar);
    const auto found = gPhoneTable.find(name);
    if (found == gPhoneTable.end())
        return name;
    return "x^x-" + found->second +
           "+x=x@x_x/A:0_0_0/B:x-x-x@x-x&x-x#x-x$x-x!x-x;x-x|x/C:0+0+0/D:0_0/E:x+x@x+x&x+x#x+x/"
           "F:0_0/G:0_0/H:x=x@1=1|0/I:0=0/J:0+0-1";
}

// Each break's lines go after the labels of the phones before it; one more
// line of the first break ends the text.
void InsertBreakLines(std::vector<std::string>& lines, const std::vector<TBreak>& breaks) {
    if (breaks.empty())
        return;
    // Pushed before any insertion, so it stays the final line.
    lines.push_back(BreakLine(breaks.front().Char));
    for (std::size_t l = 0; l < breaks.size(); ++l) {
        // Position counts the l earlier break characters, which have no labels, and each earlier
        // break added 3 lines, so the index is Position-l+3l. This holds when every other letter
        // has its own label. Example: in "ab.cd,ef" the comma has Position 6 and l=1; it goes at
        // 8, after the pause, four phone lines and the three lines of the dot.
        const std::size_t at =
            std::min(static_cast<std::size_t>(breaks[l].Position) + 2 * l, lines.size());
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), kLinesPerBreak,
                     BreakLine(breaks[l].Char));
    }
}

// Every byte from "!" up to last: a name that can stand in a label line.
bool IsPrintable(const std::string& name, char last) {
    return std::all_of(name.begin(), name.end(), [last](char c) {
        return static_cast<unsigned char>(c) > ' ' &&
               static_cast<unsigned char>(c) <= static_cast<unsigned char>(last);
    });
}

} // namespace

AnsiString ToLabelLetters(const AnsiString& Phonemes) {
    // Example: "wa" becomes "H" and "wo" becomes "O", one letter in place of two. An input 'E'
    // becomes 'e', so that in the output 'E' only marks an onset vowel.
    static const std::map<char, char> onsetVowel{{'A', 'W'}, {'a', 'H'}, {'e', 'E'},
                                                 {'i', 'I'}, {'o', 'O'}, {'u', 'U'}};
    AnsiString out;
    for (std::size_t i = 0; i < Phonemes.size(); ++i) {
        const char c = Phonemes[i];
        // The w-pair test comes first, so a 'w' before a plain vowel never reaches the later cases
        // and the vowel is consumed with it.
        if (c == 'w' && i + 1 < Phonemes.size() && onsetVowel.count(Phonemes[i + 1]) != 0)
            out += onsetVowel.at(Phonemes[++i]);
        else if (c == 'E')
            out += 'e';
        else if (c == 'T')
            out += 't';
        else
            out += c;
    }
    return out;
}

AnsiString MakeLabels(const AnsiString& Phonemes, const AnsiString& BreakChars) {
    AnsiString text = ResolveBreakEscapes(Phonemes, BreakChars);
    if (text == "HA") // a lone "a" after a glottal stop is read as "ha"
        text = "hA";
    const std::vector<TBreak> breaks = FindBreaks(text, BreakChars);
    std::vector<std::string> lines;
    // Keeps only lines with something besides blanks.
    for (std::string& line : TUtterance(SplitWords(text, BreakChars)).Lines())
        if (!Trim(line).empty())
            lines.push_back(std::move(line));
    InsertBreakLines(lines, breaks);
    AnsiString labels;
    for (const std::string& line : lines)
        labels += line + std::string(kCrLf);
    return labels;
}

TLabelPhoneTable ParseLabelPhoneTable(const std::string& text) {
    TLabelPhoneTable table;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Everything from '#' on is a comment.
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        std::string name;
        std::string voiceName;
        std::string extra;
        // A line counts only with exactly two fields. The name may use any byte above the blank,
        // but the voice name is held to '!'..'~'. A repeated name takes the value of its last
        // line.
        if (fields >> name >> voiceName && !(fields >> extra) && IsPrintable(name, '\xFF') &&
            IsPrintable(voiceName, kLastAsciiLetter))
            table[name] = voiceName;
    }
    return table;
}

void SetLabelPhoneTable(TLabelPhoneTable table) {
    gPhoneTable = std::move(table);
}

bool LoadLabelPhoneTable(const std::string& path) {
    // Cleared first, so a failed load leaves an empty table. A missing file, or one whose
    // existence cannot be checked, returns true; an existing file that cannot be opened returns
    // false.
    gPhoneTable.clear();
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return true;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream text;
    text << file.rdbuf();
    gPhoneTable = ParseLabelPhoneTable(text.str());
    return true;
}

#include "ReadingScore.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

namespace {

constexpr std::string_view PhonemeLetters = "AaeiouwbptsjChxdzrZSqfklmngvy";
constexpr char EzafeMark = '-';
constexpr char GlottalStop = 'w';
constexpr int Unaligned = -1;

// One scored phoneme: its letter, the word it belongs to, and (in a gold
// reading) whether it is part of that word's ezafe.
struct TPhone {
    char Letter;
    int Word;
    bool Ezafe;
};

std::vector<std::string> SplitAt(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t stop = text.find(separator, start);
        parts.emplace_back(text.substr(start, stop - start));
        if (stop == std::string_view::npos)
            return parts;
        start = stop + 1;
    }
}

std::vector<std::string> Words(std::string_view reading) {
    std::vector<std::string> words;
    for (std::string& word : SplitAt(reading, ' '))
        if (!word.empty())
            words.push_back(std::move(word));
    return words;
}

// A word as scored: its stem without the glottal stop at its start, and its
// ezafe (empty when it has none).
struct TScoredWord {
    std::string Stem;
    std::string Ezafe;
    bool HasEzafe = false;
};

TScoredWord ScoredWord(std::string_view word) {
    TScoredWord scored;
    const std::size_t mark = word.find(EzafeMark);
    scored.Stem = std::string(word.substr(0, mark));
    if (mark != std::string_view::npos) {
        scored.HasEzafe = true;
        for (char c : word.substr(mark + 1))
            if (c != EzafeMark)
                scored.Ezafe += c;
    }
    if (!scored.Stem.empty() && scored.Stem.front() == GlottalStop)
        scored.Stem.erase(0, 1);
    else if (scored.Stem.empty() && !scored.Ezafe.empty() && scored.Ezafe.front() == GlottalStop)
        scored.Ezafe.erase(0, 1);
    return scored;
}

std::vector<TPhone> Phones(const std::vector<TScoredWord>& words) {
    std::vector<TPhone> phones;
    for (int k = 0; k < static_cast<int>(words.size()); ++k) {
        for (char c : words[k].Stem)
            phones.push_back({c, k, false});
        for (char c : words[k].Ezafe)
            phones.push_back({c, k, true});
    }
    return phones;
}

std::vector<TScoredWord> ScoredWords(std::string_view reading) {
    std::vector<TScoredWord> words;
    for (const std::string& word : Words(reading))
        words.push_back(ScoredWord(word));
    return words;
}

// Cost table of the edit distance between two phone sequences.
std::vector<std::vector<int>> DistanceTable(const std::vector<TPhone>& a,
                                            const std::vector<TPhone>& b) {
    std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = static_cast<int>(i);
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j)
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (a[i - 1].Letter == b[j - 1].Letter ? 0 : 1)});
    return d;
}

// The alignment of gold and said phones: for each gold phone the said phone it
// was matched or substituted with, or Unaligned.
struct TAlignment {
    int Distance = 0;
    std::vector<int> GoldToSaid;
};

TAlignment Align(const std::vector<TPhone>& gold, const std::vector<TPhone>& said) {
    const std::vector<std::vector<int>> d = DistanceTable(gold, said);
    TAlignment alignment{d[gold.size()][said.size()], std::vector<int>(gold.size(), Unaligned)};
    std::size_t i = gold.size(), j = said.size();
    // Where costs tie, a gold ezafe phone is left unmatched before a stem
    // phone is: "xAne" said for "xAne-ye" keeps its "e" in the stem.
    while (i > 0 && j > 0) {
        const int diagonal = gold[i - 1].Letter == said[j - 1].Letter ? 0 : 1;
        if (gold[i - 1].Ezafe && d[i][j] == d[i - 1][j] + 1) {
            --i;
        } else if (d[i][j] == d[i - 1][j - 1] + diagonal) {
            alignment.GoldToSaid[--i] = static_cast<int>(--j);
        } else if (d[i][j] == d[i - 1][j] + 1) {
            --i;
        } else {
            --j;
        }
    }
    return alignment;
}

// A gold word's place in the gold phones: its stem is [StemBegin, StemEnd),
// its ezafe [StemEnd, End).
struct TWordSpan {
    int StemBegin = 0;
    int StemEnd = 0;
    int End = 0;
};

std::vector<TWordSpan> Spans(const std::vector<TScoredWord>& words) {
    std::vector<TWordSpan> spans;
    int at = 0;
    for (const TScoredWord& word : words) {
        TWordSpan span;
        span.StemBegin = at;
        span.StemEnd = at + static_cast<int>(word.Stem.size());
        span.End = span.StemEnd + static_cast<int>(word.Ezafe.size());
        spans.push_back(span);
        at = span.End;
    }
    return spans;
}

// Everything one sentence needs for its figures.
struct TSentenceAlignment {
    std::vector<TScoredWord> GoldWords;
    std::vector<TWordSpan> GoldSpans;
    std::vector<TPhone> Said;
    TAlignment Alignment;
    int GoldPhonemes = 0;

    // The said phones aligned with gold phones [begin, end): first and last, or Unaligned.
    std::pair<int, int> SaidRange(int begin, int end) const {
        int first = Unaligned, last = Unaligned;
        for (int i = begin; i < end; ++i) {
            const int s = Alignment.GoldToSaid[i];
            if (s == Unaligned)
                continue;
            first = first == Unaligned ? s : first;
            last = s;
        }
        return {first, last};
    }

    // The first said phone aligned with a gold phone at or after from.
    int NextAlignedSaid(int from) const {
        for (int i = from; i < static_cast<int>(Alignment.GoldToSaid.size()); ++i)
            if (Alignment.GoldToSaid[i] != Unaligned)
                return Alignment.GoldToSaid[i];
        return static_cast<int>(Said.size());
    }

    // The reader said an ezafe after gold word k when, within the said word
    // that ends its stem, an "e" follows the stem before the next gold word begins.
    bool SaidEzafe(int k) const {
        const TWordSpan& span = GoldSpans[k];
        const int stemEnd = SaidRange(span.StemBegin, span.StemEnd).second;
        if (stemEnd == Unaligned)
            return false;
        const int next = NextAlignedSaid(span.End);
        for (int s = stemEnd + 1; s < next; ++s)
            if (Said[s].Word == Said[stemEnd].Word && Said[s].Letter == 'e')
                return true;
        return false;
    }

    // What the reader said for gold word k's stem.
    std::string SaidStem(int k) const {
        const auto [first, last] = SaidRange(GoldSpans[k].StemBegin, GoldSpans[k].StemEnd);
        std::string stem;
        if (first == Unaligned)
            return stem;
        for (int s = first; s <= last; ++s)
            stem += Said[s].Letter;
        return stem;
    }

    // The gold word that carries the homograph: the first whose stem is its reading.
    int HomographWord(std::string_view reading) const {
        const std::string stem = ScoredWord(reading).Stem;
        for (int k = 0; k < static_cast<int>(GoldWords.size()); ++k)
            if (GoldWords[k].Stem == stem)
                return k;
        return Unaligned;
    }
};

TSentenceAlignment AlignSentence(const TGoldSentence& gold, std::string_view said) {
    TSentenceAlignment a;
    a.GoldWords = ScoredWords(gold.Reading);
    a.GoldSpans = Spans(a.GoldWords);
    const std::vector<TPhone> goldPhones = Phones(a.GoldWords);
    a.Said = Phones(ScoredWords(said));
    a.Alignment = Align(goldPhones, a.Said);
    a.GoldPhonemes = static_cast<int>(goldPhones.size());
    return a;
}

bool HomographRight(const TSentenceAlignment& a, const TGoldSentence& gold) {
    const int k = a.HomographWord(gold.HomographReading);
    return k != Unaligned && a.SaidStem(k) == a.GoldWords[k].Stem;
}

std::string Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \r");
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(" \r") - first + 1));
}

// Why a gold line is not usable, or empty.
std::string LineFault(const TGoldSentence& sentence) {
    if (sentence.Text.empty() || sentence.Reading.empty())
        return "a sentence and its reading are needed";
    for (char c : sentence.Reading)
        if (c != ' ' && c != EzafeMark && PhonemeLetters.find(c) == std::string_view::npos)
            return std::string("'") + c + "' is not a phoneme letter";
    if (sentence.Homograph.empty() != sentence.HomographReading.empty())
        return "a homograph needs its reading";
    if (!sentence.Homograph.empty() && sentence.Text.find(sentence.Homograph) == std::string::npos)
        return "the homograph is not in the sentence";
    if (!sentence.Homograph.empty()) {
        TSentenceAlignment a;
        a.GoldWords = ScoredWords(sentence.Reading);
        if (a.HomographWord(sentence.HomographReading) == Unaligned)
            return "the homograph's reading is not a word of the reading";
    }
    return {};
}

double Ratio(double part, double whole) {
    return whole > 0 ? part / whole : 0.0;
}

} // namespace

bool ReadGoldSet(const std::string& path, std::vector<TGoldSentence>& set, std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = path + ": cannot be read";
        return false;
    }
    int lineNumber = 0;
    for (std::string line; std::getline(file, line);) {
        ++lineNumber;
        if (Trimmed(line).empty() || line.front() == '#')
            continue;
        const std::vector<std::string> columns = SplitAt(line, '\t');
        TGoldSentence sentence;
        sentence.Line = lineNumber;
        sentence.Text = Trimmed(columns[0]);
        sentence.Reading = columns.size() > 1 ? Trimmed(columns[1]) : "";
        sentence.Homograph = columns.size() > 2 ? Trimmed(columns[2]) : "";
        sentence.HomographReading = columns.size() > 3 ? Trimmed(columns[3]) : "";
        if (const std::string fault = LineFault(sentence); !fault.empty()) {
            error = path + ":" + std::to_string(lineNumber) + ": " + fault;
            return false;
        }
        set.push_back(std::move(sentence));
    }
    return true;
}

int EzafeLinks(std::string_view goldReading) {
    return static_cast<int>(std::count(goldReading.begin(), goldReading.end(), EzafeMark));
}

TSentenceScore ScoreSentence(const TGoldSentence& gold, std::string_view said) {
    const TSentenceAlignment a = AlignSentence(gold, said);
    TSentenceScore score;
    score.PhonemeErrors = a.Alignment.Distance;
    for (int k = 0; k < static_cast<int>(a.GoldWords.size()); ++k)
        score.EzafeErrors += a.GoldWords[k].HasEzafe != a.SaidEzafe(k) ? 1 : 0;
    score.HomographWrong = !gold.Homograph.empty() && !HomographRight(a, gold);
    return score;
}

void TReadingScore::Add(const TGoldSentence& gold, std::string_view said) {
    const TSentenceAlignment a = AlignSentence(gold, said);
    PhonemeErrors += a.Alignment.Distance;
    GoldPhonemes += a.GoldPhonemes;
    for (int k = 0; k < static_cast<int>(a.GoldWords.size()); ++k) {
        const bool expected = a.GoldWords[k].HasEzafe, saidIt = a.SaidEzafe(k);
        EzafeTruePositive += expected && saidIt ? 1 : 0;
        EzafeFalsePositive += !expected && saidIt ? 1 : 0;
        EzafeFalseNegative += expected && !saidIt ? 1 : 0;
    }
    if (!gold.Homograph.empty()) {
        ++Homographs;
        HomographsRight += HomographRight(a, gold) ? 1 : 0;
    }
}

double TReadingScore::PhonemeErrorRate() const {
    return Ratio(PhonemeErrors, GoldPhonemes);
}

double TReadingScore::EzafePrecision() const {
    return Ratio(EzafeTruePositive, EzafeTruePositive + EzafeFalsePositive);
}

double TReadingScore::EzafeRecall() const {
    return Ratio(EzafeTruePositive, EzafeTruePositive + EzafeFalseNegative);
}

double TReadingScore::EzafeF1() const {
    const double p = EzafePrecision(), r = EzafeRecall();
    return Ratio(2 * p * r, p + r);
}

double TReadingScore::HomographAccuracy() const {
    return Ratio(HomographsRight, Homographs);
}

int EditDistance(std::string_view a, std::string_view b) {
    std::vector<TPhone> pa, pb;
    for (char c : a)
        pa.push_back({c, 0, false});
    for (char c : b)
        pb.push_back({c, 0, false});
    return DistanceTable(pa, pb)[pa.size()][pb.size()];
}

std::string ScoredPhonemes(std::string_view reading) {
    std::string phonemes;
    for (const TPhone& phone : Phones(ScoredWords(reading)))
        phonemes += phone.Letter;
    return phonemes;
}

namespace {

struct TEspeakName {
    std::string_view Name;
    std::string_view Ours;
};

// eSpeak NG's Farsi phoneme names and the engine's letters for them, the
// names of two characters first so that "tS" is read before "S". Its long
// vowels are the same vowels; its "o:" is the diphthong written "ow" (nowruz,
// dowlat); "q1" is its name for the one Farsi "q"; "?" is the glottal stop;
// "j" is our "y"; "w", "N", "c" and "J" are allophones of v, n, k and g.
constexpr std::array<TEspeakName, 43> EspeakNames = {{
    {"tS", "C"},  {"dZ", "j"}, {"q1", "q"}, {"a:", "a"}, {"A:", "A"}, {"e:", "e"}, {"i:", "i"},
    {"o:", "ow"}, {"u:", "u"}, {"A", "A"},  {"a", "a"},  {"e", "e"},  {"E", "e"},  {"i", "i"},
    {"o", "o"},   {"O", "o"},  {"u", "u"},  {"?", "w"},  {"b", "b"},  {"p", "p"},  {"t", "t"},
    {"s", "s"},   {"S", "S"},  {"Z", "Z"},  {"h", "h"},  {"x", "x"},  {"d", "d"},  {"z", "z"},
    {"R", "r"},   {"r", "r"},  {"q", "q"},  {"f", "f"},  {"k", "k"},  {"g", "g"},  {"l", "l"},
    {"m", "m"},   {"n", "n"},  {"v", "v"},  {"w", "v"},  {"j", "y"},  {"N", "n"},  {"c", "k"},
    {"J", "g"},
}};

// Names that carry no phoneme of their own: stress, length, syllable and pause marks.
constexpr std::string_view EspeakMarks = "',:_%=|";

} // namespace

std::string EspeakToPhonemes(std::string_view espeak, std::string& unmapped) {
    std::string ours;
    std::size_t i = 0;
    while (i < espeak.size()) {
        const char c = espeak[i];
        if (c == ' ' || c == '\n') {
            if (!ours.empty() && ours.back() != ' ')
                ours += ' ';
            ++i;
            continue;
        }
        if (EspeakMarks.find(c) != std::string_view::npos) {
            ++i;
            continue;
        }
        const auto name = std::find_if(EspeakNames.begin(), EspeakNames.end(), [&](const auto& n) {
            return espeak.substr(i).starts_with(n.Name);
        });
        if (name != EspeakNames.end()) {
            ours += name->Ours;
            i += name->Name.size();
        } else {
            if (unmapped.find(c) == std::string::npos)
                unmapped += c;
            ++i;
        }
    }
    while (!ours.empty() && ours.back() == ' ')
        ours.pop_back();
    return ours;
}

#pragma once
// Small string utilities on cp1256 byte strings, shared by the whole program
// (the speech engine, the audio code, the organizer). Positions are 1-based
// where the callers count characters the way the original text tools did.

#include "AnsiText.h"

#include <bitset>
#include <string_view>
#include <vector>

// A set of byte values, one bit per value.
using CharSet = std::bitset<256>;

// The set holding every byte of Chars.
CharSet MakeCharSet(std::string_view chars);

// Text without any occurrence of Ch.
AnsiString DeleteChar(std::string_view text, char ch);

// Text without any byte that belongs to Set.
AnsiString DeleteChars(std::string_view text, const CharSet& set);

// For each position in order, inserts Ch before the character at that 1-based
// position, when the text (as grown so far) is at least that long.
AnsiString InsertCharAt(std::string_view text, char ch, const std::vector<int>& positions);

// For each pair Olds[i] -> News[i], replaces every occurrence, scanning left to
// right and going on after the inserted text. Lists of different lengths leave
// the text as it is; an empty old text is skipped.
AnsiString ReplaceList(std::string_view text, const std::vector<AnsiString>& olds,
                       const std::vector<AnsiString>& news);

// Flags of ReplaceText.
inline constexpr int kReplaceAll = 1; // every occurrence (otherwise the first only)
inline constexpr int kIgnoreCase = 2; // ASCII letters match without regard to case

// Text with Old replaced by New as Flags say. An empty Old leaves the text as it is.
AnsiString ReplaceText(std::string_view text, std::string_view oldText, std::string_view newText,
                       int flags);

// Where PadText adds the padding.
inline constexpr int kPadLeft = 0;
inline constexpr int kPadRight = 1;
inline constexpr int kPadInside = 2; // before the 1-based position At, clamped to 1..length+1

// Text padded with Ch up to Length characters (a longer text is kept whole).
AnsiString PadText(std::string_view text, int length, char ch, int where, int at = 1);

// True when Text is not empty and holds only "0"-"9".
bool IsAllDigits(std::string_view text);

// The parts of Text between the occurrences of Delimiter. With TrimParts each
// part loses its surrounding blanks and control characters; empty parts are
// dropped unless KeepEmpty. An empty Delimiter gives the text as one part.
std::vector<AnsiString> SplitText(std::string_view text, std::string_view delimiter, bool trimParts,
                                  bool keepEmpty);

// Number of non-overlapping occurrences of Sub in Text (0 for an empty Sub).
int CountOccurrences(std::string_view sub, std::string_view text);

// The characters from 1-based position From to position To, both included,
// limited to the text; empty when the range is empty.
AnsiString CopyRange(std::string_view text, int from, int to);

// Append to a dynamic list; AppendInteger returns the new length.
void AppendString(std::vector<AnsiString>& list, const AnsiString& s);
int AppendInteger(std::vector<int>& list, int n);

// Decodes a hex-coded byte string: the first two characters give, in hex, how
// many hex digits make one byte (1 or 2; a wider field keeps its low 8 bits);
// the rest is decoded. Empty when that width is 0, the rest's length is not a
// multiple of it, or a character is not a hex digit.
AnsiString HexToBytes(std::string_view text);

// Every byte minus one, a zero byte becoming 255.
AnsiString DecrementBytes(std::string_view text);

// Text without leading / trailing blanks and control characters (bytes up to " ").
AnsiString TrimText(std::string_view text);
AnsiString TrimRightText(std::string_view text);

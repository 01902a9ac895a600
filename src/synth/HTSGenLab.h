#pragma once
// Full-context labels for the parametric voices: a phoneme string (one letter
// per phone, words separated by blanks) becomes one label line per phone that
// names the phone, two neighbours on each side, and its place in the
// syllable, word and utterance, in the layout of the HTS English labels.
//
// Pure string processing on the user-interface thread. The phone table is the
// one piece of state kept between calls: it maps this writer's phone names
// onto the phone set of the voice in use (see LoadLabelPhoneTable).

#include "AnsiText.h"

#include <map>
#include <string>

// The engine's phoneme letters made label letters: a glottal stop "w" before
// a vowel and that vowel become one onset-vowel letter (wA->W, wa->H, we->E,
// wi->I, wo->O, wu->U); "E" becomes "e" and "T" becomes "t".
AnsiString ToLabelLetters(const AnsiString& Phonemes);

// The label text of one utterance, one label a line, each ended by CR LF.
// BreakChars are the phrase-break characters ("?", ","...): each one in the
// text (or written as the byte 0x9D followed by 21..30, naming the 1st..10th
// of them) becomes its own lines among the labels.
AnsiString MakeLabels(const AnsiString& Phonemes, const AnsiString& BreakChars);

// Phone name -> the voice's phone name. A name the table lacks is written as
// it stands, so an empty table suits a voice trained on these names.
using TLabelPhoneTable = std::map<std::string, std::string>;

// The table from its text: one "name<TAB or blanks>voice-name" per line, "#"
// starts a comment. Lines that are not two fields, or whose voice name is not
// printable ASCII, are skipped.
TLabelPhoneTable ParseLabelPhoneTable(const std::string& text);

// Makes table the one every later MakeLabels writes with.
void SetLabelPhoneTable(TLabelPhoneTable table);

// Reads the table from path; a file that does not exist gives the empty table.
// False when the file exists but cannot be read (the table is then empty too).
bool LoadLabelPhoneTable(const std::string& path);

/*
 * Converts tag sets and feature masks to and from comma-separated text and tests verb records for
 * the after-می rule. Tag sets are listed in a fixed class order rather than by ordinal. TextOrder
 * builds that order at compile time, TextOrderRuns folds it into masks of consecutive ordinals,
 * and ForEachInTextOrder walks a set through those masks. Every tag-to-text or tag-to-list
 * conversion goes through that walk.
 */
#include "Define.h"

#include <algorithm>
#include <bit>
#include <cctype>

namespace {

// The order in which tag texts list their members: by class, not by ordinal.
constexpr std::array<TType, TagCount> TextOrder = [] {
    std::array<TType, TagCount> order{};
    int at = 0;
    const auto range = [&](TType first, TType last) {
        for (int t = static_cast<int>(first); t <= static_cast<int>(last); ++t)
            order[at++] = static_cast<TType>(t);
    };
    // Each of the 63 ordinals appears exactly once across these ranges: 18+1+7+1+17+1+1+3+14 = 63.
    range(TType::N1, TType::S10);
    range(TType::S11, TType::S11);
    range(TType::M1, TType::Z4);
    range(TType::Z5, TType::Z5);
    range(TType::H1, TType::A5);
    range(TType::AL, TType::AL);
    range(TType::SY, TType::SY);
    range(TType::TA, TType::TF);
    range(TType::F1, TType::AB);
    return order;
}();

// TextOrder as runs of consecutive ordinals, each run a mask of its bits, so
// that the members of a set are visited in text order bit by bit.
struct TOrdinalRuns {
    std::array<std::uint64_t, TagCount> Masks{};
    int Count = 0;
};
constexpr TOrdinalRuns TextOrderRuns = [] {
    TOrdinalRuns runs;
    // Starting at -2 makes ordinal 0 open the first run, since 0 is not -1. The order folds into
    // seven runs: 0-17, 43, 18-24, 45, 25-42 (AL follows A5), 44, and 46-62.
    int previous = -2;
    for (TType tag : TextOrder) {
        const int t = static_cast<int>(tag);
        if (t != previous + 1)
            ++runs.Count;
        runs.Masks[runs.Count - 1] |= std::uint64_t{1} << t;
        previous = t;
    }
    return runs;
}();

// Calls member(ordinal) for each member of tags, in text order.
template <typename Member> void ForEachInTextOrder(TTagSet tags, Member member) {
    // Within one run the ordinals are consecutive, so visiting bits from low to high matches text
    // order. Bits 63 and above lie in no mask and are never visited.
    for (int r = 0; r < TextOrderRuns.Count && tags.Bits != 0; ++r)
        for (std::uint64_t bits = tags.Bits & TextOrderRuns.Masks[r]; bits != 0; bits &= bits - 1)
            member(std::countr_zero(bits));
}

constexpr std::array<const char*, FeatureCount> FeatureNames = {
    "bartar", "Eltezam", "manfi", "Estemrar", "No_tartib", "plus",   "sh1",     "sh2",
    "sh3",    "sh4",     "sh5",   "sh6",      "Kasreh",    "Nesbat", "Nakareh", "Feal"};

std::string_view Trimmed(std::string_view text) {
    // The unsigned cast treats only control bytes and spaces as blank, so high bytes such as Farsi
    // letters are kept.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Calls piece(text) for each comma-separated piece.
template <typename Piece> void ForEachPiece(std::string_view text, Piece piece) {
    // Empty text gives one empty piece, and a trailing comma gives a final empty piece; callers
    // match these against no name.
    while (true) {
        const std::size_t comma = text.find(',');
        piece(text.substr(0, comma));
        if (comma == std::string_view::npos)
            return;
        text.remove_prefix(comma + 1);
    }
}

} // namespace

std::string_view LastTagName(TTagSet tags) {
    std::string_view last;
    ForEachInTextOrder(tags, [&](int t) { last = TagNames[t]; });
    return last;
}

AnsiString TagsToText(TTagSet tags) {
    AnsiString text;
    // The last name also gets a trailing comma, and an empty set gives empty text.
    ForEachInTextOrder(tags, [&](int t) { text.append(TagNames[t]).push_back(','); });
    return text;
}

ArrayTType TagsToList(TTagSet tags) {
    ArrayTType list;
    ForEachInTextOrder(tags, [&](int t) { list.push_back(static_cast<TType>(t)); });
    return list;
}

TTagSet TextToTags(std::string_view text) {
    // Only the whole text is trimmed, so a piece with a space beside its comma matches no tag
    // name. Names are matched case-insensitively, unlike feature names.
    std::string upper(Trimmed(text));
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    TTagSet tags;
    ForEachPiece(upper, [&](std::string_view piece) {
        for (int t = 0; t < TagCount; ++t)
            if (piece == TagNames[t])
                tags.Include(static_cast<TType>(t));
    });
    return tags;
}

bool ListMeetsTags(const ArrayTType& list, TTagSet tags) {
    return std::any_of(list.begin(), list.end(), [&](TType tag) { return tags.Has(tag); });
}

AnsiString FeaturesToText(TFeatures features) {
    AnsiString text;
    for (int bit = 0; bit < FeatureCount; ++bit)
        if ((features >> bit) & 1U)
            text.append(FeatureNames[bit]).push_back(',');
    return text;
}

TFeatures TextToFeatures(std::string_view text) {
    TFeatures features = 0;
    ForEachPiece(text, [&](std::string_view piece) {
        piece = Trimmed(piece);
        for (int bit = 0; bit < FeatureCount; ++bit)
            if (piece == FeatureNames[bit])
                features |= static_cast<TFeatures>(1U << bit);
    });
    return features;
}

bool ReadOnlyAfterMi(const TAfalREC& verb) {
    // The tags must be exactly {F2}, not merely include it.
    return verb.Tags == TTagSet{TType::F2} && !verb.Phonemes.starts_with("bi") &&
           !verb.Phonemes.starts_with("na");
}

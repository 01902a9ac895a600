/*
 * Packs a payload into the self-checking block layout and unpacks it again. WrapBlock scrambles
 * the payload, derives a check from the scrambled bytes and the length, and lays out check, mask,
 * two key digits and scrambled bytes in that order. UnwrapBlock takes every size from the block
 * length alone, verifies the key digits and the check, and then runs the same scrambling to get
 * the payload back. The check width, 4 or 8 bytes, follows the form throughout.
 */
#include "WrappedBlock.h"

namespace {

constexpr std::size_t KeyDigits = 2;

std::size_t CheckSize(TWrapForm form) {
    return form == TWrapForm::Ansi ? 4 : 8;
}

// The check value is kept in the width of the form: 32 bits or 64 bits.
std::uint64_t Narrowed(std::uint64_t value, TWrapForm form) {
    // In the ANSI form only the low 32 bits survive, so sums and the inverted check compare equal
    // in both directions.
    return form == TWrapForm::Ansi ? value & 0xFFFFFFFFULL : value;
}

std::uint64_t SumOf(std::string_view bytes, TWrapForm form) {
    std::uint64_t sum = 0;
    for (char c : bytes)
        sum += static_cast<unsigned char>(c);
    return Narrowed(sum, form);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Scrambling and unscrambling are the same operation.
std::string Scrambled(std::string_view bytes, std::string_view mask, std::uint8_t key) {
    // Byte i is XORed with the inverted key and with the inverted mask byte counted from the end,
    // so byte 0 pairs with mask[n-1]; applying the same two XORs again restores the input.
    const auto k = static_cast<std::uint8_t>(~key);
    const std::size_t n = bytes.size();
    std::string out(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<char>(static_cast<std::uint8_t>(bytes[i]) ^ k ^
                                   static_cast<std::uint8_t>(~mask[n - 1 - i]));
    return out;
}

} // namespace

std::size_t WrappedSize(std::size_t payloadSize, TWrapForm form) {
    // With a 4-byte check, a 10-byte payload makes a block of 4 + 10 + 2 + 10 = 26 bytes.
    return 2 * payloadSize + KeyDigits + CheckSize(form);
}

std::string WrapBlock(std::string_view payload, std::string_view mask, std::uint8_t key,
                      TWrapForm form) {
    const std::size_t n = payload.size();
    const std::string scrambled = Scrambled(payload, mask.substr(0, n), key);
    // The check is the inverted sum of the scrambled bytes XORed with the length, so a change to
    // either makes UnwrapBlock reject the block.
    const std::uint64_t check = Narrowed(~(SumOf(scrambled, form) ^ Narrowed(n, form)), form);
    std::string block;
    block.reserve(WrappedSize(n, form));
    // The check is written least significant byte first.
    for (std::size_t i = 0; i < CheckSize(form); ++i)
        block.push_back(static_cast<char>((check >> (8 * i)) & 0xFF));
    block.append(mask.substr(0, n));
    constexpr char Digits[] = "0123456789ABCDEF";
    // The high nibble of the key comes first, as an upper-case hex digit.
    block.push_back(Digits[key >> 4]);
    block.push_back(Digits[key & 0xF]);
    block.append(scrambled);
    return block;
}

std::optional<std::string> UnwrapBlock(std::string_view block, TWrapForm form) {
    const std::size_t overhead = KeyDigits + CheckSize(form);
    // Both overheads (6 and 10) are even, so an odd length cannot come from WrapBlock.
    if (block.size() < overhead || block.size() % 2 != 0)
        return std::nullopt;
    // For example, a 26-byte ANSI block gives n = (26 - 6) / 2 = 10.
    const std::size_t n = (block.size() - overhead) / 2;
    std::uint64_t check = 0;
    for (std::size_t i = 0; i < CheckSize(form); ++i)
        check |= std::uint64_t{static_cast<unsigned char>(block[i])} << (8 * i);
    const std::string_view mask = block.substr(CheckSize(form), n);
    const int high = HexValue(block[CheckSize(form) + n]);
    const int low = HexValue(block[CheckSize(form) + n + 1]);
    const std::string_view scrambled = block.substr(overhead + n);
    // The stored check is ~(sum ^ n), so inverting it and XORing with n gives back the sum.
    // Lower-case key digits are accepted here, though WrapBlock writes upper case.
    if (high < 0 || low < 0 || SumOf(scrambled, form) != Narrowed(Narrowed(n, form) ^ ~check, form))
        return std::nullopt;
    return Scrambled(scrambled, mask, static_cast<std::uint8_t>(high * 16 + low));
}

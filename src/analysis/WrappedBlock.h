#pragma once
// The wrapped block: how every piece of a lexicon file is stored. A payload
// of N bytes becomes a check, a mask half of N bytes, a two-digit hex key and
// the payload scrambled with the mask and the key. The ANSI form keeps the
// check in 4 bytes (headers, records, sound blobs, the syllable key list),
// the wide form in 8 (the UTF-16 key lists).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class TWrapForm { Ansi, Wide };

std::size_t WrappedSize(std::size_t payloadSize, TWrapForm form);

// mask must hold payload.size() bytes; key is written as two upper-case hex digits.
std::string WrapBlock(std::string_view payload, std::string_view mask, std::uint8_t key,
                      TWrapForm form);

// The payload, or nothing when the block's length, key digits or check are wrong.
std::optional<std::string> UnwrapBlock(std::string_view block, TWrapForm form);

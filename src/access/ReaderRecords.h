#pragma once
// The records the organizer sends to the screen reader, and how they travel.
//
// Each message is the reader's copy-data triple: a kind (dwData), a parameter
// (wParam) and a packed little-endian record. On this system a message is one
// datagram on a Unix socket: 4 bytes kind, 4 bytes parameter, then the record
// byte for byte. Fields the sender leaves unset are sent as zeros.

#include "AnsiText.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The shared block where the reader publishes itself (its process id here).
inline constexpr char kReaderBlockName[] = "E9I1J2o3h9V2o6h";

enum class TReaderMessage : std::uint32_t {
    Registration = 0,
    Unregistration = 1,
    DisplayText = 100,
    Mode = 106,
    Deactivated = 107,
};

namespace ReaderRecord {
inline constexpr std::size_t kRegistrationSize = 48;
inline constexpr std::size_t kUnregistrationSize = 35;
inline constexpr std::size_t kDisplayTextSize = 8045;
inline constexpr std::size_t kModeSize = 5;

inline constexpr std::size_t kAppIdSize = 31; // a length byte and 30 characters
inline constexpr std::size_t kAppIdMaxLength = kAppIdSize - 1;
inline constexpr std::size_t kMaxDisplayChars = 500;

// Registration
inline constexpr std::size_t kRegModeAt = 0;
inline constexpr std::size_t kRegValueAt = 4;
inline constexpr std::size_t kRegThreadAt = 8;
inline constexpr std::size_t kRegWindowAt = 12;
inline constexpr std::size_t kRegAppIdAt = 16;
// Unregistration
inline constexpr std::size_t kUnregAppIdAt = 4;
inline constexpr std::uint32_t kUnregistrationTag = 1;
// Display text
inline constexpr std::size_t kTextAppIdAt = 4;
inline constexpr std::size_t kTextModeAt = 39;
inline constexpr std::size_t kTextAt = 40;
inline constexpr std::size_t kTextFieldSize = 8001;
inline constexpr std::size_t kTextPosAt = 8041;
inline constexpr std::uint32_t kDisplayTextTag = 100;
// Mode
inline constexpr std::size_t kModeModeAt = 4;
inline constexpr std::uint32_t kModeTag = 106;

// Modes
inline constexpr std::uint8_t kModeActive = 1;       // the organizer is active
inline constexpr std::uint8_t kModeNoWindow = 3;     // no window is registered
inline constexpr std::uint8_t kModeUnregistered = 4; // the organizer has unregistered

inline constexpr std::size_t kDatagramHeaderSize = 8;
inline constexpr std::size_t kMaxDatagramSize = kDatagramHeaderSize + kDisplayTextSize;
} // namespace ReaderRecord

using TRecord = std::vector<std::uint8_t>;
using TAppId = std::array<std::uint8_t, ReaderRecord::kAppIdSize>;

// A length byte and the first 30 characters of text.
TAppId MakeAppId(const AnsiString& text);

struct TRegistration {
    std::uint8_t Mode = 0;
    std::int32_t Value = 0;
    std::uint32_t ThreadId = 0;
    std::int32_t Window = -1;
    TAppId AppId{};
};

TRecord BuildRegistration(const TRegistration& registration);
TRecord BuildUnregistration(const TAppId& appId);
// text is taken as it is, cut to the text field (the caller cleans it).
TRecord BuildDisplayText(const TAppId& appId, std::uint8_t lastMode, const AnsiString& text,
                         std::int32_t pos);
TRecord BuildMode(std::uint8_t mode);
// The registration's fields read back (the record is 48 bytes).
TRegistration ReadRegistration(const TRecord& record);

// The datagram of one message.
std::vector<std::uint8_t> PackDatagram(TReaderMessage kind, std::uint32_t wParam,
                                       const TRecord& record);

// One message as the reader takes it in.
struct TReaderEvent {
    TReaderMessage Kind = TReaderMessage::Deactivated;
    std::uint32_t WParam = 0;
    std::uint8_t Mode = 0;   // registration, display text and mode messages
    AnsiString AppId;        // registration, unregistration and display text
    AnsiString Text;         // display text: up to its zero byte
    std::int32_t Pos = -1;   // display text: caret, negative for none
    std::int32_t Window = 0; // registration
    std::uint32_t ThreadId = 0;
};

// The message in a datagram, or nothing when the datagram does not have
// exactly the layout of its kind (unknown kind, wrong size, an application
// id longer than 30, a text without its zero byte). Never reads past size.
std::optional<TReaderEvent> ParseDatagram(const std::uint8_t* data, std::size_t size);

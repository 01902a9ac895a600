/*
 * Packs the organizer's messages into fixed-size little-endian records and datagrams, and parses
 * datagrams back into events. Each Build function lays out one record over a zero-filled vector,
 * and PackDatagram puts the 8-byte kind and wParam header in front. ParseDatagram checks the kind
 * and the exact size before ReadRecord reads any field, so reads stay inside the given bytes.
 * ReadRegistration reverses BuildRegistration and recovers the last registration sent.
 */
#include "ReaderRecords.h"

#include <algorithm>
#include <cstring>

using namespace ReaderRecord;

namespace {

void PutU32(TRecord& record, std::size_t at, std::uint32_t value) {
    // The least significant byte comes first: 0x01020304 is stored as 04 03 02 01.
    for (std::size_t i = 0; i < 4; ++i)
        record[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t GetU32(const std::uint8_t* data, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(data[at + i]) << (8 * i);
    return value;
}

void PutAppId(TRecord& record, std::size_t at, const TAppId& appId) {
    // Copies all 31 bytes, the length byte and the zero padding after the text, so at plus 31 must
    // lie within the record.
    std::copy(appId.begin(), appId.end(), record.begin() + static_cast<std::ptrdiff_t>(at));
}

// The application id at `at`, or nothing when its length byte is out of range.
std::optional<AnsiString> GetAppId(const std::uint8_t* data, std::size_t at) {
    // With sizes already checked by ParseDatagram, a length up to 30 reads only bytes at+1 to
    // at+30, which lie inside every layout.
    const std::size_t length = data[at];
    if (length > kAppIdMaxLength)
        return std::nullopt;
    return AnsiString(reinterpret_cast<const char*>(data + at + 1), length);
}

std::size_t ExpectedSize(TReaderMessage kind) {
    switch (kind) {
    case TReaderMessage::Registration:
        return kRegistrationSize;
    case TReaderMessage::Unregistration:
        return kUnregistrationSize;
    case TReaderMessage::DisplayText:
        return kDisplayTextSize;
    case TReaderMessage::Mode:
        return kModeSize;
    case TReaderMessage::Deactivated:
        // A deactivation carries no record, so its datagram is only the 8-byte header.
        return 0;
    }
    return 0;
}

bool IsKnownKind(std::uint32_t kind) {
    // Converting any 32-bit value is defined because the enum's underlying type is fixed; unlisted
    // values fall through to false.
    switch (static_cast<TReaderMessage>(kind)) {
    case TReaderMessage::Registration:
    case TReaderMessage::Unregistration:
    case TReaderMessage::DisplayText:
    case TReaderMessage::Mode:
    case TReaderMessage::Deactivated:
        return true;
    }
    return false;
}

// Fills the record fields of event from a record of the right size; false
// when a field breaks its layout.
bool ReadRecord(const std::uint8_t* record, TReaderEvent& event) {
    std::optional<AnsiString> appId;
    switch (event.Kind) {
    case TReaderMessage::Registration:
        // A registration has no tag to check, and its Value field is not copied into the event.
        event.Mode = record[kRegModeAt];
        event.ThreadId = GetU32(record, kRegThreadAt);
        event.Window = static_cast<std::int32_t>(GetU32(record, kRegWindowAt));
        appId = GetAppId(record, kRegAppIdAt);
        break;
    case TReaderMessage::Unregistration:
        if (GetU32(record, 0) != kUnregistrationTag)
            return false;
        appId = GetAppId(record, kUnregAppIdAt);
        break;
    case TReaderMessage::DisplayText: {
        if (GetU32(record, 0) != kDisplayTextTag)
            return false;
        const auto* text = record + kTextAt;
        // The text must end with a zero byte inside its 8001-byte field; 8001 nonzero bytes are
        // refused.
        const auto* end = std::find(text, text + kTextFieldSize, 0);
        if (end == text + kTextFieldSize)
            return false;
        event.Text.assign(reinterpret_cast<const char*>(text),
                          static_cast<std::size_t>(end - text));
        event.Mode = record[kTextModeAt];
        event.Pos = static_cast<std::int32_t>(GetU32(record, kTextPosAt));
        appId = GetAppId(record, kTextAppIdAt);
        break;
    }
    case TReaderMessage::Mode:
        if (GetU32(record, 0) != kModeTag)
            return false;
        event.Mode = record[kModeModeAt];
        // Mode messages carry no application id, so they return before the check below.
        return true;
    case TReaderMessage::Deactivated:
        return true;
    }
    if (!appId)
        return false;
    event.AppId = *appId;
    return true;
}

} // namespace

TAppId MakeAppId(const AnsiString& text) {
    TAppId appId{};
    // An 8-character text gives length byte 8 followed by 22 zero bytes; a 40-character text is
    // cut to 30.
    const std::size_t length = std::min(text.size(), kAppIdMaxLength);
    appId[0] = static_cast<std::uint8_t>(length);
    std::memcpy(appId.data() + 1, text.data(), length);
    return appId;
}

TRecord BuildRegistration(const TRegistration& registration) {
    TRecord record(kRegistrationSize, 0);
    record[kRegModeAt] = registration.Mode;
    // Signed values are stored as their two's complement bit pattern: Window -1 becomes FF FF FF
    // FF, and ReadRegistration gives -1 back.
    PutU32(record, kRegValueAt, static_cast<std::uint32_t>(registration.Value));
    PutU32(record, kRegThreadAt, registration.ThreadId);
    PutU32(record, kRegWindowAt, static_cast<std::uint32_t>(registration.Window));
    PutAppId(record, kRegAppIdAt, registration.AppId);
    return record;
}

TRegistration ReadRegistration(const TRecord& record) {
    // The record must hold at least 48 bytes; no size is checked here.
    TRegistration registration;
    registration.Mode = record[kRegModeAt];
    registration.Value = static_cast<std::int32_t>(GetU32(record.data(), kRegValueAt));
    registration.ThreadId = GetU32(record.data(), kRegThreadAt);
    registration.Window = static_cast<std::int32_t>(GetU32(record.data(), kRegWindowAt));
    std::copy_n(record.begin() + kRegAppIdAt, kAppIdSize, registration.AppId.begin());
    return registration;
}

TRecord BuildUnregistration(const TAppId& appId) {
    TRecord record(kUnregistrationSize, 0);
    PutU32(record, 0, kUnregistrationTag);
    PutAppId(record, kUnregAppIdAt, appId);
    return record;
}

TRecord BuildDisplayText(const TAppId& appId, std::uint8_t lastMode, const AnsiString& text,
                         std::int32_t pos) {
    TRecord record(kDisplayTextSize, 0);
    PutU32(record, 0, kDisplayTextTag);
    PutAppId(record, kTextAppIdAt, appId);
    record[kTextModeAt] = lastMode;
    // The field always keeps room for the zero byte after the text.
    const std::size_t length = std::min(text.size(), kTextFieldSize - 1);
    // The text is at most 8000 bytes and the vector is zero-filled, so the byte after the text, at
    // most byte 8040, stays zero.
    std::memcpy(record.data() + kTextAt, text.data(), length);
    PutU32(record, kTextPosAt, static_cast<std::uint32_t>(pos));
    return record;
}

TRecord BuildMode(std::uint8_t mode) {
    TRecord record(kModeSize, 0);
    PutU32(record, 0, kModeTag);
    record[kModeModeAt] = mode;
    return record;
}

std::vector<std::uint8_t> PackDatagram(TReaderMessage kind, std::uint32_t wParam,
                                       const TRecord& record) {
    TRecord datagram(kDatagramHeaderSize + record.size(), 0);
    PutU32(datagram, 0, static_cast<std::uint32_t>(kind));
    PutU32(datagram, 4, wParam);
    // An empty record, as for a deactivation, leaves just the header and skips the copy.
    if (!record.empty())
        std::memcpy(datagram.data() + kDatagramHeaderSize, record.data(), record.size());
    return datagram;
}

std::optional<TReaderEvent> ParseDatagram(const std::uint8_t* data, std::size_t size) {
    // The header must be present before the kind is read.
    if (data == nullptr || size < kDatagramHeaderSize)
        return std::nullopt;
    const std::uint32_t kind = GetU32(data, 0);
    if (!IsKnownKind(kind))
        return std::nullopt;
    TReaderEvent event;
    event.Kind = static_cast<TReaderMessage>(kind);
    event.WParam = GetU32(data, 4);
    // The size must match exactly: a display text datagram is 8 + 8045 = 8053 bytes, a mode
    // datagram 8 + 5 = 13.
    if (size - kDatagramHeaderSize != ExpectedSize(event.Kind))
        return std::nullopt;
    if (!ReadRecord(data + kDatagramHeaderSize, event))
        return std::nullopt;
    return event;
}

/*
 * Converts a diphone inventory to and from a flat little-endian image: a tag, the rate, the
 * natural pitch and a diphone count, then for each diphone its two names, sample count, begin,
 * boundary and end, its pitch marks and its 16-bit samples. WriteInventory emits that layout;
 * ReadInventory checks it field by field through a Reader whose first short read stops every later
 * one, validates each diphone's bounds and marks before storing it, and empties the inventory on
 * any failure. LoadInventoryFile reads a whole file into memory and hands it to ReadInventory.
 */
#include "DiphoneInventory.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace diphone {

namespace {

constexpr std::string_view kMagic = "SVDIPHO2";
// The top bit of a mark word flags voicing and the lower 31 bits hold the position, so only
// positions below 2^31 come back unchanged after a write and a read.
constexpr std::uint32_t kVoicedBit = 0x80000000u;
// The highest natural pitch a read accepts; zero is refused too.
constexpr std::uint32_t kMaxNaturalPitch = 1000;
// The longest name a read accepts, although the length byte could hold up to 255.
constexpr std::size_t kMaxNameBytes = 8;

void PutU32(std::string& out, std::uint32_t value) {
    // Least significant byte first: 0x01020304 is written as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void PutName(std::string& out, const std::string& name) {
    // One length byte, then the name's bytes with no terminator.
    out.push_back(static_cast<char>(name.size()));
    out += name;
}

// Reads fields off an image, remembering the first failure.
class Reader {
public:
    // Holds a reference, so the image must outlive the reader.
    explicit Reader(const std::string& image) : image_(image) {}
    bool Ok() const { return ok_; }
    bool AtEnd() const { return position_ == image_.size(); }
    std::size_t Left() const { return image_.size() - position_; }

    std::uint32_t U32() {
        if (!Need(4))
            return 0;
        std::uint32_t value = 0;
        for (int k = 0; k < 4; ++k)
            value |= static_cast<std::uint32_t>(static_cast<unsigned char>(image_[position_ + k]))
                     << (8 * k);
        position_ += 4;
        return value;
    }
    std::string Bytes(std::size_t count) {
        if (!Need(count))
            return {};
        std::string bytes = image_.substr(position_, count);
        position_ += count;
        return bytes;
    }
    std::string Name() {
        if (!Need(1))
            return {};
        // Consumes the length byte, then reads that many bytes as the name.
        const auto size = static_cast<unsigned char>(image_[position_++]);
        return Bytes(size);
    }

private:
    // Once a read falls short ok_ stays false and every later read returns 0 or empty, so callers
    // can check Ok once after a run of reads.
    bool Need(std::size_t count) {
        if (ok_ && Left() >= count)
            return true;
        ok_ = false;
        return false;
    }
    const std::string& image_;
    std::size_t position_ = 0;
    bool ok_ = true;
};

bool MarksInside(const Diphone& diphone) {
    std::uint32_t previous = 0;
    for (std::size_t k = 0; k < diphone.Marks.size(); ++k) {
        const std::uint32_t position = diphone.Marks[k].Position;
        // Positions must rise strictly and stay inside the samples: marks 10 and 20 pass in 30
        // samples, 10 and 10 do not, nor 30.
        if (position >= diphone.Samples.size() || (k > 0 && position <= previous))
            return false;
        previous = position;
    }
    return true;
}

bool ReadDiphone(Reader& reader, DiphoneInventory& inventory, std::string& error) {
    const std::string first = reader.Name();
    const std::string second = reader.Name();
    const std::uint32_t samples = reader.U32();
    const std::uint32_t begin = reader.U32();
    const std::uint32_t boundary = reader.U32();
    const std::uint32_t end = reader.U32();
    const std::uint32_t marks = reader.U32();
    // All header fields are read before one check, relying on the reader's lasting failure.
    if (!reader.Ok() || first.empty() || second.empty() || first.size() > kMaxNameBytes ||
        second.size() > kMaxNameBytes) {
        error = "a diphone's header is cut short or damaged";
        return false;
    }
    // Checked against what is left before anything is allocated.
    if (static_cast<std::uint64_t>(marks) * 4 + static_cast<std::uint64_t>(samples) * 2 >
            reader.Left() ||
        begin > boundary || boundary > end || end > samples) {
        error = "the diphone " + first + "-" + second + " is cut short or damaged";
        return false;
    }
    Diphone diphone;
    diphone.Begin = begin;
    diphone.Boundary = boundary;
    diphone.End = end;
    diphone.Marks.resize(marks);
    for (PitchMark& mark : diphone.Marks) {
        const std::uint32_t value = reader.U32();
        mark.Position = value & ~kVoicedBit;
        mark.Voiced = (value & kVoicedBit) != 0;
    }
    // Cannot fall short: the size check above already covered these bytes.
    const std::string bytes = reader.Bytes(static_cast<std::size_t>(samples) * 2);
    diphone.Samples.resize(samples);
    for (std::uint32_t k = 0; k < samples; ++k)
        diphone.Samples[k] = static_cast<std::int16_t>(
            static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2 * k])) |
            static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2 * k + 1]) << 8));
    if (!MarksInside(diphone)) {
        error = "the pitch marks of " + first + "-" + second + " are out of order";
        return false;
    }
    // A name pair seen before is refused rather than replacing the first.
    if (!inventory.Diphones.emplace(DiphoneKey{first, second}, std::move(diphone)).second) {
        error = "the diphone " + first + "-" + second + " is there twice";
        return false;
    }
    return true;
}

} // namespace

const Diphone* DiphoneInventory::Find(const std::string& first, const std::string& second) const {
    const auto found = Diphones.find({first, second});
    return found == Diphones.end() ? nullptr : &found->second;
}

std::string WriteInventory(const DiphoneInventory& inventory) {
    std::string out(kMagic);
    PutU32(out, static_cast<std::uint32_t>(inventory.Rate));
    PutU32(out, static_cast<std::uint32_t>(inventory.NaturalPitch));
    PutU32(out, static_cast<std::uint32_t>(inventory.Diphones.size()));
    for (const auto& [key, diphone] : inventory.Diphones) {
        PutName(out, key.first);
        PutName(out, key.second);
        PutU32(out, static_cast<std::uint32_t>(diphone.Samples.size()));
        PutU32(out, diphone.Begin);
        PutU32(out, diphone.Boundary);
        PutU32(out, diphone.End);
        PutU32(out, static_cast<std::uint32_t>(diphone.Marks.size()));
        for (const PitchMark& mark : diphone.Marks)
            PutU32(out, mark.Position | (mark.Voiced ? kVoicedBit : 0));
        for (std::int16_t sample : diphone.Samples) {
            const auto bits = static_cast<std::uint16_t>(sample);
            out.push_back(static_cast<char>(bits & 0xFF));
            out.push_back(static_cast<char>(bits >> 8));
        }
    }
    return out;
}

bool ReadInventory(const std::string& image, DiphoneInventory& inventory, std::string& error) {
    // Emptied first, so nothing from an earlier inventory survives a read.
    inventory = {};
    Reader reader(image);
    // A short image yields fewer bytes than the tag, which then fails to match.
    if (reader.Bytes(kMagic.size()) != kMagic) {
        error = "not a diphone inventory";
        return false;
    }
    inventory.Rate = static_cast<int>(reader.U32());
    const std::uint32_t pitch = reader.U32();
    const std::uint32_t count = reader.U32();
    if (!reader.Ok() || inventory.Rate < kMinInventoryRate || inventory.Rate > kMaxInventoryRate ||
        pitch == 0 || pitch > kMaxNaturalPitch) {
        error = "the inventory's header is damaged";
        inventory = {};
        return false;
    }
    inventory.NaturalPitch = static_cast<int>(pitch);
    for (std::uint32_t k = 0; k < count; ++k)
        if (!ReadDiphone(reader, inventory, error)) {
            inventory = {};
            return false;
        }
    // The count must account for every byte; leftover data fails the read.
    if (!reader.AtEnd()) {
        error = "the inventory has bytes after its last diphone";
        inventory = {};
        return false;
    }
    return true;
}

bool LoadInventoryFile(const std::string& path, DiphoneInventory& inventory, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path;
        inventory = {};
        return false;
    }
    std::ostringstream image;
    // The whole file is read into memory before parsing.
    image << file.rdbuf();
    if (!ReadInventory(image.str(), inventory, error)) {
        // The path goes in front of ReadInventory's message; the inventory was already emptied
        // there.
        error = path + ": " + error;
        return false;
    }
    return true;
}

} // namespace diphone

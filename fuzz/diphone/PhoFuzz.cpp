// Any bytes as .pho text: the reader skips what it cannot read, and the
// synthesiser speaks what it read over a small inventory without reading or
// writing out of bounds. Texts asking for long sound are cut to a second so that a
// run stays quick. Inputs starting with "SVDIPHO" go to the inventory reader.

#include "DiphoneInventory.h"
#include "PhoText.h"
#include "Psola.h"
#include "SyntheticDiphones.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

constexpr double kMaxFuzzMs = 1000;
constexpr std::string_view kInventoryMagic = "SVDIPHO";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.starts_with(kInventoryMagic)) {
        diphone::DiphoneInventory inventory;
        std::string error;
        diphone::ReadInventory(text, inventory, error);
        return 0;
    }
    static const diphone::DiphoneInventory inventory = synthetic::Inventory();
    diphone::PhoText pho = diphone::ParsePho(text);
    double totalMs = 0;
    for (diphone::PhoItem& item : pho.Items)
        if (item.What == diphone::PhoItem::Kind::TimeRatio)
            item.Value = std::min(item.Value, 1.0);
        else if (item.What == diphone::PhoItem::Kind::Phoneme) {
            item.Value = std::min(item.Value, kMaxFuzzMs - std::min(totalMs, kMaxFuzzMs));
            totalMs += item.Value;
        }
    diphone::SynthSettings settings;
    diphone::PsolaSynthesiser synth(inventory, pho, settings);
    std::vector<float> out;
    while (synth.Next(out))
        out.clear();
    return 0;
}

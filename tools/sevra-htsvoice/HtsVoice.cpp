// sevra-htsvoice: makes a second voice from an HTS voice file (.htsvoice) by
// baking two settings into a copy: a pitch shift in half tones (added to the
// mean of every log-F0 distribution) and the all-pass constant of the spectrum
// stream (its OPTION ALPHA), which moves the formants. The models, trees and
// everything else are copied unchanged.
//
//   sevra-htsvoice IN OUT HALF_TONES ALPHA
//
// The file is a text header ([GLOBAL], [STREAM], [POSITION]) and a [DATA]
// section; [POSITION] gives byte ranges inside [DATA]. A log-F0 pdf section is
// NUM_STATES little-endian uint32 counts, then per distribution the float32
// means of each window, their variances and one space weight.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr double kHalfTonesPerOctave = 12.0;

int Fail(const std::string& why) {
    std::fprintf(stderr, "sevra-htsvoice: %s\n", why.c_str());
    return kExitFailure;
}

// The text after "KEY:" on its header line, or nullptr.
const char* HeaderValue(const std::string& header, const std::string& key) {
    const std::size_t at = header.find("\n" + key + ":");
    return at == std::string::npos ? nullptr : header.c_str() + at + key.size() + 2;
}

long HeaderNumber(const std::string& header, const std::string& key) {
    const char* value = HeaderValue(header, key);
    return value == nullptr ? -1 : std::strtol(value, nullptr, 10);
}

// Replaces the value of ALPHA= in the spectrum stream's options.
bool SetAlpha(std::string& header, const std::string& alpha) {
    const std::size_t line = header.find("\nOPTION[MCP]:");
    const std::size_t end = header.find('\n', line + 1);
    const std::size_t key = header.find("ALPHA=", line);
    if (line == std::string::npos || key == std::string::npos || key > end)
        return false;
    const std::size_t value = key + std::strlen("ALPHA=");
    const std::size_t valueEnd = std::min(header.find_first_of(",\n", value), end);
    header.replace(value, valueEnd - value, alpha);
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 5) {
        std::fprintf(stderr, "Usage: sevra-htsvoice IN OUT HALF_TONES ALPHA\n");
        return kExitUsage;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::string voice((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string dataTag = "[DATA]\n";
    const std::size_t data = voice.find(dataTag);
    if (!in || voice.rfind("[GLOBAL]\n", 0) != 0 || data == std::string::npos)
        return Fail(std::string(argv[1]) + ": not an HTS voice file");
    std::string header = voice.substr(0, data);
    std::string body = voice.substr(data + dataTag.size());

    if (!SetAlpha(header, argv[4]))
        return Fail("the voice has no ALPHA option to change");

    const char* range = HeaderValue(header, "STREAM_PDF[LF0]");
    std::size_t first = 0;
    std::size_t last = 0;
    if (range == nullptr || std::sscanf(range, "%zu-%zu", &first, &last) != 2)
        return Fail("the voice has no log-F0 stream");
    const long states = HeaderNumber(header, "NUM_STATES");
    const long windows = HeaderNumber(header, "NUM_WINDOWS[LF0]");
    if (last >= body.size() || first > last || states <= 0 || windows <= 0)
        return Fail("the log-F0 section does not fit the file");
    const std::size_t floatsPerPdf = static_cast<std::size_t>(windows) * 2 + 1;
    std::size_t count = 0;
    for (long state = 0; state < states; ++state) {
        std::uint32_t pdfs = 0;
        std::memcpy(&pdfs, body.data() + first + 4 * state, 4);
        count += pdfs;
    }
    const std::size_t pdfStart = first + 4 * static_cast<std::size_t>(states);
    if (pdfStart + count * floatsPerPdf * 4 != last + 1)
        return Fail("the log-F0 section is not laid out as expected");

    const float shift =
        static_cast<float>(std::log(2.0) * std::atof(argv[3]) / kHalfTonesPerOctave);
    for (std::size_t pdf = 0; pdf < count; ++pdf) {
        char* mean = body.data() + pdfStart + pdf * floatsPerPdf * 4; // the static mean
        float value = 0;
        std::memcpy(&value, mean, 4);
        value += shift;
        std::memcpy(mean, &value, 4);
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << header << dataTag << body;
    return out ? kExitOk : Fail(std::string("cannot write ") + argv[2]);
}

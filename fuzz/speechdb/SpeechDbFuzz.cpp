// Random bytes as "Data.stm": opening must fail cleanly or give an index
// whose lookups and cuts never read outside the file.

#include "SpeechStream.h"

#include <cstdint>
#include <fstream>
#include <unistd.h>

namespace {

// Named with the process id so parallel fuzzer processes sharing /tmp do not overwrite each
// other's database; each run truncates and rewrites the same file.
const std::string& DatabasePath() {
    static const std::string path = "/tmp/speechdb_fuzz_" + std::to_string(getpid()) + ".stm";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        // The stream lives in its own scope, so it is closed and the bytes are on disk before
        // TSpeechStream opens the file.
        std::ofstream out(DatabasePath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    TSpeechStream stream(DatabasePath(), TSpeechStream::ReadShared, nullptr);
    // Up to eight names from each index, so lookups reach entries the file itself claims to hold.
    std::vector<AnsiString> names(stream.MainIndex().begin(),
                                  stream.MainIndex().begin() +
                                      std::min<std::size_t>(stream.MainIndex().size(), 8));
    for (std::size_t i = 0; i < std::min<std::size_t>(stream.ExtraIndex().size(), 8); ++i)
        names.push_back(stream.ExtraIndex()[i]);
    names.push_back("\x81");         // پ
    names.push_back("\xC7\xC8\xF0"); // with tanvin
    names.push_back(
        std::string(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 12)));
    for (const AnsiString& name : names) {
        stream.Exists(name);
        stream.GetSound(name);
    }
    // Index -1 and indices beyond a small index probe both edges of ReadEntry.
    for (int index = -1; index < 10; ++index)
        stream.ReadEntry(index);
    // The first and last names joined into one string are cut by Segment.
    if (!names.empty())
        stream.Segment(names.front() + names.back());
    return 0;
}

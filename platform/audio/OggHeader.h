#pragma once
// Ogg Vorbis images are checked before libsndfile sees them: libsndfile
// 1.2.0 leaks the decoder state it has allocated when a Vorbis stream's
// headers end early or are damaged (its open fails and returns nothing to
// free). The check reads the stream's first three packets, the Vorbis
// identification, comment and setup headers, with libogg and libvorbis.

#include <cstddef>
#include <cstdio>
#include <functional>

namespace audio {

enum class OggCheck {
    NotOgg,   // not an Ogg stream, or an Ogg stream of another codec
    Complete, // an Ogg Vorbis stream with all three headers whole and valid
    Damaged,  // an Ogg Vorbis stream whose headers are cut short or wrong
};

// A memory image, and a file read from its start.
OggCheck CheckOggImage(const void* data, std::size_t length);
OggCheck CheckOggFile(std::FILE* file);

} // namespace audio

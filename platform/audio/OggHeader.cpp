/*
 * Decides whether an Ogg image or file starts with the three complete Vorbis headers (id, comment
 * and setup) of its first logical stream. Both entry points wrap their source in an OggReader and
 * pass it to a HeaderReader. Its Check pulls packets through NextPacket, which pulls pages through
 * NextPage, which fills libogg's sync buffer in kReadChunk pieces. Data that lacks the capture
 * pattern, or whose first packet is not a Vorbis id header, is NotOgg. Data that ends or breaks
 * before the third header is Damaged.
 */
#include "OggHeader.h"

#include <ogg/ogg.h>
#include <string_view>
#include <vorbis/codec.h>

namespace audio {
namespace {

// Fills up to size bytes and returns how many it gave (0 at the end).
using OggReader = std::function<std::size_t(char* out, std::size_t size)>;

constexpr std::string_view kCapturePattern = "OggS";
constexpr long kReadChunk = 4096;
constexpr int kVorbisHeaders = 3;

// The libogg and libvorbis state of one check, released whatever its outcome.
class HeaderReader {
public:
    explicit HeaderReader(const OggReader& read) : read_(read) {
        ogg_sync_init(&sync_);
        vorbis_info_init(&info_);
        vorbis_comment_init(&comment_);
    }
    ~HeaderReader() {
        vorbis_comment_clear(&comment_);
        vorbis_info_clear(&info_);
        // stream_ is initialised only when the first page arrives, so it is cleared only in that
        // case.
        if (streamStarted_)
            ogg_stream_clear(&stream_);
        ogg_sync_clear(&sync_);
    }
    HeaderReader(const HeaderReader&) = delete;
    HeaderReader& operator=(const HeaderReader&) = delete;

    OggCheck Check() {
        for (int headers = 0; headers < kVorbisHeaders; ++headers) {
            ogg_packet packet;
            if (!NextPacket(packet))
                return headers == 0 && !isOgg_ ? OggCheck::NotOgg : OggCheck::Damaged;
            if (headers == 0 && vorbis_synthesis_idheader(&packet) == 0)
                return OggCheck::NotOgg; // another codec: libsndfile's own concern
            if (vorbis_synthesis_headerin(&info_, &comment_, &packet) != 0)
                return OggCheck::Damaged;
        }
        return OggCheck::Complete;
    }

private:
    // The next packet of the first logical stream; false when the data ends
    // first, is not Ogg, or has a gap.
    bool NextPacket(ogg_packet& packet) {
        while (true) {
            if (streamStarted_) {
                // 0 means another page is needed; a negative value means a gap in the packet
                // sequence.
                const int got = ogg_stream_packetout(&stream_, &packet);
                if (got == 1)
                    return true;
                if (got < 0)
                    return false;
            }
            ogg_page page;
            if (!NextPage(page))
                return false;
            // The first page fixes the logical stream; pages with other serial numbers are skipped
            // below.
            if (!streamStarted_) {
                ogg_stream_init(&stream_, ogg_page_serialno(&page));
                streamStarted_ = true;
            }
            if (ogg_page_serialno(&page) == stream_.serialno && ogg_stream_pagein(&stream_, &page))
                return false;
        }
    }

    bool NextPage(ogg_page& page) {
        while (ogg_sync_pageout(&sync_, &page) != 1) {
            char* buffer = ogg_sync_buffer(&sync_, kReadChunk);
            const std::size_t got = buffer ? read_(buffer, kReadChunk) : 0;
            // Only the first chunk read is tested for the capture pattern; a source that lacks it
            // ends the check at once.
            if (!isOgg_ && !begun_) {
                begun_ = true;
                isOgg_ = std::string_view(buffer, got).starts_with(kCapturePattern);
                if (!isOgg_)
                    return false;
            }
            // A source that has run dry, or data libogg refuses, ends the search for a page.
            if (got == 0 || ogg_sync_wrote(&sync_, static_cast<long>(got)) != 0)
                return false;
        }
        return true;
    }

    // A reference: the reader passed to the constructor must outlive this HeaderReader.
    const OggReader& read_;
    ogg_sync_state sync_;
    ogg_stream_state stream_;
    vorbis_info info_;
    vorbis_comment comment_;
    bool streamStarted_ = false;
    bool begun_ = false;
    bool isOgg_ = false;
};

} // namespace

OggCheck CheckOggImage(const void* data, std::size_t length) {
    const std::string_view image(static_cast<const char*>(data), length);
    if (!image.starts_with(kCapturePattern))
        return OggCheck::NotOgg; // the common case, decided without any copying
    std::size_t offset = 0;
    // substr clamps at the end of the image, so once offset reaches length every call returns 0.
    const OggReader read = [&](char* out, std::size_t size) {
        const std::string_view part = image.substr(offset, size);
        part.copy(out, part.size());
        offset += part.size();
        return part.size();
    };
    return HeaderReader(read).Check();
}

OggCheck CheckOggFile(std::FILE* file) {
    // Reads from the file's current position and leaves it where the last chunk ended.
    const OggReader read = [file](char* out, std::size_t size) {
        return std::fread(out, 1, size, file);
    };
    return HeaderReader(read).Check();
}

} // namespace audio

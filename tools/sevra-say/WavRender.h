#pragma once
// What sevra-say speaks, written into a WAV file instead of played. The mixer
// runs on the render device at the rate of the voice, so that the voice's
// sounds are mixed without rate conversion (sounds of another rate are still
// converted), and every period in which something sounds is appended to the
// file as 16-bit mono samples as soon as it is rendered: memory stays bounded
// whatever the length of the speech.

#include "WaveFileWriter.h"

#include <cstdint>
#include <string>
#include <vector>

class TWavRender {
public:
    // Makes the file and opens the render device at rate Hz, before any
    // player opens a device of its own; nothing is opened when the file
    // cannot be made.
    TWavRender(const std::string& path, int rate);
    ~TWavRender();
    TWavRender(const TWavRender&) = delete;
    TWavRender& operator=(const TWavRender&) = delete;

    bool IsOpen() const { return file_.IsOpen(); }
    // Closes the device and completes the file's header; false (with a
    // message) when the file could not be written.
    bool Finish();

private:
    void Append(const float* stereo, int frames);

    std::string path_;
    TWaveFileWriter file_;
    int rate_;
    std::vector<std::int16_t> samples_;
};

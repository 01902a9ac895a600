#pragma once
// The diphone synthesiser with the classic MBROLA-style interface: phoneme
// text in (.pho, see PhoText.h), speech out to the sound card (through the
// audio layer's push stream) or to a WAV file. One synthesiser per process,
// as with the original library; another diphone inventory can be chosen with
// MBR_SetDatabase at any time.
//
// Synthesis runs on one worker thread; MBR_Play returns at once unless told
// to wait. Tag lines (";TAG text") are reported through the callback on the
// user-interface thread (posted to EventLoop::Main()): for the sound card when
// the audio has reached them, for a file as the synthesis passes them.

#include <cstdint>
#include <string>

namespace diphone {

// Flags of MBR_Play (combine with |).
inline constexpr std::uint32_t MBR_OUT_DEVICE = 0x80; // play through the audio layer
inline constexpr std::uint32_t MBR_WAIT = 0x40;       // return when the file is complete
inline constexpr std::uint32_t MBR_OUT_WAVE = 0x800;  // write the WAV file named
inline constexpr std::uint32_t MBR_TAGS = 0x200000;   // report tag lines to the callback

// The callback's message for a tag line; the record's Text is the tag's text.
inline constexpr std::uint32_t MBR_MSG_TAG = 0x2004;

struct MbrMessageRecord {
    std::uint32_t Size = sizeof(MbrMessageRecord);
    std::uint32_t Reserved1 = 0;
    std::uint32_t Reserved2 = 0;
    const char* Text = nullptr;
};

// Runs on the user-interface thread; its result is not used.
using MbrCallback = int (*)(std::uint32_t message, std::uintptr_t wParam,
                            const MbrMessageRecord* record);

inline constexpr int MBR_OK = 0;
inline constexpr int MBR_ERROR = -1;

// Loads the inventory: a path, or a bare name looked for in $SEVRA_DATA_DIR
// and the installed data folder. MBR_ERROR (see MBR_LastError) when it is
// missing or damaged; the previous inventory is then dropped.
int MBR_SetDatabase(const char* name);
// Starts speaking text. With MBR_OUT_WAVE and a file name the speech is
// written there (with MBR_WAIT the file is complete on return); otherwise,
// with MBR_OUT_DEVICE, it is played. MBR_ERROR when no inventory is loaded,
// the text is null or the file cannot be made.
int MBR_Play(const char* text, std::uint32_t flags, const char* outFile, MbrCallback callback);
// Non-zero while text is being synthesised or still sounding.
int MBR_IsPlaying();
// Drops everything not yet spoken and silences the output; no tag of the
// dropped text is reported.
void MBR_Stop();
// Blocks until everything handed to MBR_Play has been synthesised (written,
// or handed to the audio layer); returns MBR_OK.
int MBR_WaitForEnd();

// Ratios for later utterances: 1 is the voice as recorded.
void MBR_SetPitchRatio(float ratio);
void MBR_SetDurationRatio(float ratio);
void MBR_SetVolumeRatio(float ratio);
// The output's sample rate in Hz: rates other than the inventory's own make
// the voice higher and faster, or lower and slower. 0 returns to the own rate.
void MBR_SetVoiceFreq(int hz);
float MBR_GetPitchRatio();
float MBR_GetDurationRatio();
float MBR_GetVolumeRatio();
int MBR_GetVoiceFreq();
// The inventory's own rate; 0 without an inventory.
int MBR_GetDefaultFreq();
// The last error's message ("" when none).
std::string MBR_LastError();

} // namespace diphone

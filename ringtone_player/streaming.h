// The MP3 file played as a never-ending stream of IMA ADPCM blocks: a WAVE image whose 32 768-byte ring the
// firmware's melody player reads while a timer refills the half it is not reading.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/firmware.h"

namespace tolvane {

constexpr std::size_t kHeaderBytes = 60;
constexpr std::size_t kRingBytes = 32768;
constexpr std::size_t kHalfBytes = kRingBytes / 2;
constexpr std::size_t kImageBytes = kHeaderBytes + kRingBytes;
constexpr std::size_t kWaveBytes = 1014;   // 507 samples, of which a block uses 505
constexpr std::size_t kMp3BufBytes = 16384;
constexpr std::size_t kProbeBytes = 4608;  // 2304 samples, the largest frame of two channels

extern const std::uint8_t WavHdr[kHeaderBytes];

// Set up by the call controller before the first play-through.
extern char filename[256];
extern fw::word* WaveParameters;
extern std::uint8_t* imabuff;
extern std::int16_t* wave;
extern std::uint8_t* MP3Buf;
extern std::int16_t* framebuf;
extern std::int16_t* Wavebuf;

// Input, decoder and encoder state.
extern int mp3handle;
extern std::uint8_t MP3EOF;
extern std::uint32_t samplerate;
extern std::int16_t ima_step;

// Ring state.
extern std::uint8_t Playing;
extern fw::Timer timer;

// The player's control word (frame/services_sound.h), before the parameter block.
fw::word& control_word();

// The buffers a call's playing works in: `imabuff` (with the WAVE header copied in), `wave`, `MP3Buf`,
// `framebuf` and a first small `Wavebuf` that the first play-through replaces. A failed allocation leaves that
// buffer null, which plays as silence.
void AllocateStreamBuffers();
// Frees them (and the decoder's own memory) and leaves every pointer null.
void FreeStreamBuffers();

void PlayCurrent();
void PB(fw::Timer*);
void Mp3Init();
void ReadMp3File();
void FreeMp3();
std::int16_t GetSound();
// Encodes blocks from GetSound into base + from, base + from + 256, ... while below `to`.
void fill_blocks(std::uint8_t* base, std::size_t from, std::size_t to);

}  // namespace tolvane

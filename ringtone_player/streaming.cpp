#include "ringtone_player/streaming.h"

#include <algorithm>

#include "frame/services.h"
#include "frame/services_sound.h"
#include "ringtone_player/ima_adpcm.h"
#include "ringtone_player/settings.h"

namespace tolvane {

namespace {

// The melody player's own numbers for an IMA ADPCM image, passed as they are.
constexpr unsigned kImaImageKind = 17;
constexpr unsigned kPlayFlags = 0xFFFF;

constexpr std::size_t kRateOffset = 24;
constexpr long kFirstRefillTicks = 32;
// The input is topped up below this: more than two of the longest frames (1441 bytes), so that a frame and the
// header after it are always at hand.
constexpr int kLowWater = 3880;
constexpr std::uint8_t kRefillsAfterEnd = 3;

enum : std::uint8_t { kFirstHalfDue = 0, kSecondHalfDue = 1, kRingUnknown = 2 };

unsigned err;
const std::uint8_t* MP3Bufpos;
int bytesLeft;
fw::MP3Decoder* decoder;
fw::MP3FrameInfo mp3FrameInfo;
std::uint32_t samplesize;
std::uint8_t channels;
std::uint32_t framepos;
std::uint8_t* buffer;
std::uint8_t currbuf;
std::size_t writebufpos;
std::uint8_t offcount;
bool file_read;  // the last read found the end of the file

void put_le32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Moves the input position to the next sync word. With none in the buffer, all but its last byte (which may be the
// first half of one) are dropped.
void skip_to_sync() {
  int offset = fw::MP3FindSyncWord(MP3Bufpos, bytesLeft);
  if (offset < 0) offset = bytesLeft > 0 ? bytesLeft - 1 : 0;
  MP3Bufpos += offset;
  bytesLeft -= offset;
}

// Decodes the next frame of the input into `out`; false once the input holds no more frames. A sync word that
// opens no frame (inside a tag, in damaged data) is stepped over, so every pass moves the input on and a bad file
// ends in silence rather than in a stall. The frames still in the buffer when the file has been read to its end
// are played too: the end of a ringtone is part of it.
bool decode_next_frame(std::int16_t* out) {
  for (;;) {
    if (bytesLeft < kLowWater && !file_read) ReadMp3File();
    skip_to_sync();
    const int result = fw::MP3Decode(decoder, &MP3Bufpos, &bytesLeft, out, 0);
    if (result == fw::kMp3InvalidFrameHeader) {
      if (bytesLeft > 0) {
        ++MP3Bufpos;
        --bytesLeft;
      } else if (file_read) {
        return false;
      }
    } else if (result == fw::kMp3InputUnderflow) {
      if (file_read) return false;
    } else {
      return true;
    }
  }
}

void open_file() { mp3handle = fw::fopen(filename, fw::kOpenRead, fw::kModeRead, &err); }

}  // namespace

const std::uint8_t WavHdr[kHeaderBytes] = {
    'R', 'I', 'F', 'F', 0x34, 0x4D, 0x4B, 0x00, 'W', 'A', 'V', 'E',   // RIFF size 4 934 964
    'f', 'm', 't', ' ', 20, 0, 0, 0,                                  // format chunk of 20 bytes
    0x11, 0x00, 1, 0,                                                 // IMA ADPCM, one channel
    0x80, 0x3E, 0x00, 0x00,                                           // 16 000 samples a second until played
    0xAE, 0x1F, 0x00, 0x00,                                           // 8110 bytes a second, never updated
    0x00, 0x01, 4, 0, 2, 0, 0xF9, 0x01,                               // 256-byte blocks, 4 bits, 505 samples
    'f', 'a', 'c', 't', 4, 0, 0, 0, 0x00, 0x89, 0x94, 0x00,           // 9 734 400 samples
    'd', 'a', 't', 'a', 0x00, 0x4D, 0x4B, 0x00};                      // 4 934 912 bytes: far more than the ring

char filename[256];
fw::word* WaveParameters;
std::uint8_t* imabuff;
std::int16_t* wave;
std::uint8_t* MP3Buf;
std::int16_t* framebuf;
std::int16_t* Wavebuf;
int mp3handle = -1;
std::uint8_t MP3EOF;
std::uint32_t samplerate;
std::int16_t ima_step;
std::uint8_t Playing;
fw::Timer timer;

fw::word& control_word() { return *(WaveParameters - fw::kPlayerControlWordsBefore); }

namespace {
constexpr std::size_t kWaveAllocation = 1014;
constexpr std::size_t kFirstWavebuf = 10;
}  // namespace

void AllocateStreamBuffers() {
  imabuff = static_cast<std::uint8_t*>(fw::malloc(kImageBytes));
  wave = static_cast<std::int16_t*>(fw::malloc(kWaveAllocation));
  if (imabuff) fw::memcpy(imabuff, WavHdr, kHeaderBytes);
  MP3Buf = static_cast<std::uint8_t*>(fw::malloc(kMp3BufBytes));
  framebuf = static_cast<std::int16_t*>(fw::malloc(kProbeBytes));
  Wavebuf = static_cast<std::int16_t*>(fw::malloc(kFirstWavebuf));
}

void FreeStreamBuffers() {
  // The decoder is the phone's: its instance goes with the buffers.
  fw::xmp3_FreeBuffers();
  for (void* block : {static_cast<void*>(MP3Buf), static_cast<void*>(framebuf), static_cast<void*>(Wavebuf),
                      static_cast<void*>(imabuff), static_cast<void*>(wave)})
    fw::mfree(block);
  MP3Buf = imabuff = nullptr;
  framebuf = Wavebuf = wave = nullptr;
}

void FreeMp3() {
  if (mp3handle == -1) return;
  fw::fclose(mp3handle, &err);
  mp3handle = -1;
}

void ReadMp3File() {
  if (bytesLeft > 0) fw::memcpy(MP3Buf, MP3Bufpos, static_cast<std::size_t>(bytesLeft));
  const int got = mp3handle == -1 ? 0 : fw::fread(mp3handle, MP3Buf + bytesLeft, kMp3BufBytes - bytesLeft, &err);
  // A failed read (a card taken out) ends the input like its end does.
  if (got <= 0) file_read = true;
  if (got > 0) bytesLeft += got;
  MP3Bufpos = MP3Buf;
}

void Mp3Init() {
  // A repeat comes here with the last play-through's file still open.
  FreeMp3();
  open_file();
  if (mp3handle == -1) {
    MP3EOF = 1;
    return;
  }
  fw::zeromem(MP3Buf, kMp3BufBytes);
  const int got = fw::fread(mp3handle, MP3Buf, kMp3BufBytes, &err);
  bytesLeft = got > 0 ? got : 0;
  MP3EOF = 0;
  file_read = false;
  decoder = fw::xmp3_AllocateBuffers();
  MP3Bufpos = MP3Buf;

  fw::mfree(framebuf);
  framebuf = static_cast<std::int16_t*>(fw::malloc(kProbeBytes));
  const bool probed = framebuf && decode_next_frame(framebuf);
  fw::mfree(framebuf);
  fw::mfree(Wavebuf);
  framebuf = nullptr;
  Wavebuf = nullptr;
  fw::MP3GetLastFrameInfo(decoder, &mp3FrameInfo);
  samplesize = static_cast<std::uint32_t>(mp3FrameInfo.outputSamps);
  channels = static_cast<std::uint8_t>(mp3FrameInfo.nChans);

  framepos = 0;
  bytesLeft = 0;
  MP3Bufpos = MP3Buf;
  FreeMp3();
  // A file in which no frame was found plays as silence, like one that cannot be opened.
  if (!probed || samplesize == 0) {
    MP3EOF = 1;
    return;
  }
  samplerate = static_cast<std::uint32_t>(mp3FrameInfo.samprate);
  framebuf = static_cast<std::int16_t*>(fw::malloc(2 * samplesize));
  Wavebuf = static_cast<std::int16_t*>(fw::malloc(2 * samplerate));
  if (!framebuf || !Wavebuf) {
    MP3EOF = 1;
    return;
  }
  fw::zeromem(Wavebuf, 2 * samplerate);
  MP3EOF = 0;
  file_read = false;
  open_file();
  ReadMp3File();
}

std::int16_t GetSound() {
  if (MP3EOF) return 0;
  framepos += channels;
  if (framepos < samplesize) return Wavebuf[framepos];
  if (!decode_next_frame(Wavebuf)) {
    MP3EOF = 1;
    return 0;
  }
  framepos = 0;
  return Wavebuf[0];
}

void fill_blocks(std::uint8_t* base, std::size_t from, std::size_t to) {
  for (writebufpos = from; writebufpos < to; writebufpos += kBlockBytes) {
    const std::int16_t* block = wave;
    for (std::size_t i = 0; i < kBlockSamples;) {
      if (MP3EOF) {
        // Past the end of the input GetSound gives nothing but silence.
        std::fill_n(wave + i, kBlockSamples - i, std::int16_t{0});
        break;
      }
      // Within a decoded frame of one channel GetSound hands out the samples in order: take them as a run, and a
      // block that lies whole in the frame where it lies.
      if (channels == 1 && framepos + 1 < samplesize) {
        const std::size_t run = std::min<std::size_t>(kBlockSamples - i, samplesize - 1 - framepos);
        if (run == kBlockSamples)
          block = Wavebuf + framepos + 1;
        else
          std::copy_n(Wavebuf + framepos + 1, run, wave + i);
        framepos += static_cast<std::uint32_t>(run);
        i += run;
      } else {
        wave[i++] = GetSound();
      }
    }
    ImaCodeBlock(block, base + writebufpos, ima_step);
  }
}

void PlayCurrent() {
  // Without its buffers (no memory at start) Tolvane stays silent.
  if (!imabuff || !wave || !MP3Buf) return;
  Mp3Init();
  offcount = 0;
  Playing = 1;
  currbuf = kRingUnknown;
  fill_blocks(imabuff, kHeaderBytes, kHeaderBytes + kHalfBytes);
  control_word() = fw::kPlayerControlPlaying;
  // The player cannot play at no rate: a file that never played keeps the header's own.
  if (samplerate != 0) put_le32(imabuff + kRateOffset, samplerate);
  fw::play_melody(kImaImageKind, imabuff, kImageBytes, kPlayFlags);
  fw::start_timer(&timer, kFirstRefillTicks, PB);
}

void PB(fw::Timer*) {
  if (!Playing) {
    MP3EOF = 0;
    FreeMp3();
    control_word() = 0;
    return;
  }
  if (currbuf == kRingUnknown) {
    currbuf = kSecondHalfDue;
    buffer = reinterpret_cast<std::uint8_t*>(WaveParameters[fw::kPlayerRingEndWord] - kRingBytes);
  }
  const auto read_offset =
      static_cast<std::intptr_t>(WaveParameters[fw::kPlayerReadAddressWord] - reinterpret_cast<fw::word>(buffer));
  bool refilled = false;
  if (currbuf == kFirstHalfDue && read_offset > static_cast<std::intptr_t>(kHalfBytes)) {
    WaveParameters[fw::kPlayerFirstHalfWord] = 0;
    fill_blocks(buffer, 0, kHalfBytes);
    currbuf = kSecondHalfDue;
    refilled = true;
  } else if (currbuf == kSecondHalfDue && read_offset < static_cast<std::intptr_t>(kHalfBytes)) {
    fill_blocks(buffer, kHalfBytes, kRingBytes);
    currbuf = kFirstHalfDue;
    refilled = true;
  }
  if (refilled && MP3EOF) ++offcount;
  if (offcount >= kRefillsAfterEnd) {
    offcount = 0;
    Playing = 0;
    if (loop == kRepeat) {
      Playing = 1;
      PlayCurrent();
      return;
    }
  }
  fw::start_timer(&timer, static_cast<long>(tmr), PB);
}

}  // namespace tolvane

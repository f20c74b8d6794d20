// wav_snr REFERENCE TEST: the signal-to-noise ratio in dB of TEST's first channel against REFERENCE's, at the lag
// that fits them best (decoders differ in the silence they put before the first frame). Both are 16-bit PCM WAVE.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::uint32_t le(const unsigned char* p, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The first channel of a 16-bit PCM WAVE file; empty if it is not one.
std::vector<double> first_channel(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<double> out;
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0) return out;
  unsigned channels = 0, bits = 0;
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::uint32_t size = le(&b[at + 4], 4);
    const std::size_t body = at + 8;
    if (std::memcmp(&b[at], "fmt ", 4) == 0 && body + 16 <= b.size()) {
      channels = le(&b[body + 2], 2);
      bits = le(&b[body + 14], 2);
    } else if (std::memcmp(&b[at], "data", 4) == 0 && channels && bits == 16) {
      const std::size_t end = std::min<std::size_t>(b.size(), body + size);
      for (std::size_t s = body; s + 2 * channels <= end; s += 2 * channels)
        out.push_back(static_cast<std::int16_t>(le(&b[s], 2)));
      return out;
    }
    at = body + size + (size & 1);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: wav_snr REFERENCE TEST\n");
    return 2;
  }
  const std::vector<double> ref = first_channel(argv[1]);
  const std::vector<double> test = first_channel(argv[2]);
  // Compared: the reference less its first and last 2048 samples, at lags up to 8192 samples either way.
  constexpr long kEdge = 2048, kMaxLag = 8192;
  const long from = kEdge, to = static_cast<long>(ref.size()) - kEdge;
  if (to - from < 4 * kEdge || test.empty()) {
    std::fprintf(stderr, "wav_snr: too little audio to compare\n");
    return 2;
  }
  double best_noise = -1, signal = 0;
  for (long i = from; i < to; ++i) signal += ref[i] * ref[i];
  for (long lag = -kMaxLag; lag <= kMaxLag; ++lag) {
    if (from + lag < 0 || to + lag > static_cast<long>(test.size())) continue;
    double noise = 0;
    for (long i = from; i < to && (best_noise < 0 || noise < best_noise); ++i) {
      const double d = test[i + lag] - ref[i];
      noise += d * d;
    }
    if (best_noise < 0 || noise < best_noise) best_noise = noise;
  }
  if (best_noise < 0) {
    std::fprintf(stderr, "wav_snr: the test file is shorter than the reference\n");
    return 2;
  }
  std::printf("%.2f\n", 10 * std::log10(signal / std::max(best_noise, 1e-9)));
  return 0;
}

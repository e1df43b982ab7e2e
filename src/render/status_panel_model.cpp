#include "render/status_panel_model.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cwchar>

double ProgressFraction(uint64_t done, uint64_t total) {
  if (total == 0) return 0;
  return std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
}

float EaseTowards(float shown, double target) {
  float eased = shown + static_cast<float>((target - shown) * 0.18);
  if (std::fabs(target - eased) < 0.002) eased = static_cast<float>(target);
  return eased;
}

void SampleSpeed(const SpeedSampler& sampler, uint64_t bytes_done, double now) {
  const double span = now - sampler.sample_time;
  if (!(span > 0.5)) return;
  // bytes_done restarts at 0 when the download begins: that sample counts as 0.
  const double rate = bytes_done >= sampler.sample_bytes
                          ? static_cast<double>(bytes_done - sampler.sample_bytes) / span
                          : 0.0;
  sampler.bytes_per_sec = 0.5 * rate + 0.5 * sampler.bytes_per_sec;
  sampler.sample_bytes = bytes_done;
  sampler.sample_time = now;
}

std::wstring PercentText(float shown) {
  return std::to_wstring(std::lround(static_cast<double>(shown) * 100.0));
}

int RemainingSeconds(uint64_t done, uint64_t total, double bytes_per_sec) {
  if (done >= total || !(bytes_per_sec > 0)) return 0;
  const double seconds = std::floor(static_cast<double>(total - done) / bytes_per_sec);
  return seconds >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(seconds);
}

std::wstring SpeedLineText(double bytes_per_sec, uint64_t done, uint64_t total) {
  if (!(bytes_per_sec > 1)) return {};
  const int seconds = RemainingSeconds(done, total, bytes_per_sec);
  wchar_t line[64];
  swprintf(line, 64, L"%.1f MB/s \u00b7 %d:%02d", bytes_per_sec / 1048576.0, seconds / 60, seconds % 60);
  return line;
}

float FillWidth(float shown, float track_width) { return std::clamp(shown * track_width, 0.0f, track_width); }

float HighlightCentre(double elapsed, float fill_width, float track_x) {
  return track_x + static_cast<float>(std::fmod(elapsed * 260.0, fill_width + 120.0)) - 60;
}

SweepSegment ConnectingSweep(double elapsed, float track_x, float track_width) {
  const double cycle = static_cast<double>(track_x) + track_width + 40.0;
  const float r = static_cast<float>(std::fmod(elapsed * 200.0, cycle));
  SweepSegment segment;
  segment.x = std::max(r, track_x);
  segment.width = std::min(track_x + track_width - segment.x, 60.0f);
  return segment;
}

int GlowLayerAlpha(double elapsed, int layer) {
  const double glow = 10 + (std::sin(elapsed * 2.4) * 0.5 + 0.5) * 14;
  return static_cast<int>((5 - layer) * glow * 0.25);
}

#pragma once
// The arithmetic of the status strip: progress, easing, speed, remaining
// time and the animation phases, as functions of their inputs. No platform
// headers, so it is tested natively as well.
#include <cstdint>
#include <string>

// done / total in [0, 1]; 0 while the total is unknown. The worker's counters
// can disagree for a frame at a phase change (done ahead of a total about to
// be replaced), which must not draw the bar beyond its track.
double ProgressFraction(uint64_t done, uint64_t total);

// One frame of easing: closes 18 % of the distance, snaps when within 0.002.
float EaseTowards(float shown, double target);

// The smoothed download speed, fed with bytes_done once per frame; samples at
// most every half second and halves the weight of the past at each sample.
struct SpeedSampler {
  uint64_t& sample_bytes;
  double& sample_time;
  double& bytes_per_sec;
};
void SampleSpeed(const SpeedSampler& sampler, uint64_t bytes_done, double now);

// v x 100 rounded half away from zero, in decimal: "0" to "100".
std::wstring PercentText(float shown);

// Whole seconds left at this speed; 0 when done has passed total. Capped at
// the largest int, which only a speed of a few bytes a second reaches.
int RemainingSeconds(uint64_t done, uint64_t total, double bytes_per_sec);

// "1.5 MB/s · 1:00" (MB = 2^20 bytes, minutes:seconds left); empty at a speed
// of 1 byte a second or less, when no line is shown.
std::wstring SpeedLineText(double bytes_per_sec, uint64_t done, uint64_t total);

// Width of the fill in pixels, from 0 to the whole track.
float FillWidth(float shown, float track_width);

// Centre x of the highlight band that runs across the fill at 260 px/s,
// entering 60 px left of the fill and leaving 60 px beyond its end; the
// fill starts at track_x.
float HighlightCentre(double elapsed, float fill_width, float track_x);

// The connecting sweep: a 60-pixel segment that rests at the track's start,
// runs right at 200 px/s and shrinks against the end; a cycle covers the
// track and 40 px before and after it (2.55 s on a 430-pixel track at x 40).
struct SweepSegment {
  float x = 0;
  float width = 0;  // 0 or less: nothing drawn
};
SweepSegment ConnectingSweep(double elapsed, float track_x, float track_width);

// Alpha of glow layer n (4 outermost to 1 innermost) of the play button; the
// glow swings with a period of about 2.6 s.
int GlowLayerAlpha(double elapsed, int layer);

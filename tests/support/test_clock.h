#pragma once
// The time tests paint at, in NowSeconds() seconds. Painting takes its time
// from the caller, so a test that passes this fixed moment sees the same
// glow, slide and sweep however slowly the machine runs it.
inline constexpr double kTestNow = 1000.0;

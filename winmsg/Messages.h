// Message numbers shared by the shell and the viewer; they keep the values the two programs have always used.
#pragma once

#include <cstdint>

namespace winmsg {

using MessageId = std::uint64_t;

constexpr MessageId WM_DESTROY = 0x0002;
constexpr MessageId WM_CLOSE = 0x0010;
constexpr MessageId WM_QUIT = 0x0012;
constexpr MessageId WM_KEYUP = 0x0101;
constexpr MessageId WM_USER = 0x0400;

// Shell to viewer.
constexpr MessageId WM_VIEWER_SEEK = WM_USER + 4;
constexpr MessageId WM_VIEWER_FAST_FORWARD = WM_USER + 5;
constexpr MessageId WM_VIEWER_REWIND = WM_USER + 6;
constexpr MessageId WM_VIEWER_PLAY = WM_USER + 7;
// Shell to viewer, beyond the original set (numbers the original set leaves unused).
// wParam: volume 0..100; lParam: bit 0 muted, bit 1 show the level on the picture for a moment.
constexpr MessageId WM_VIEWER_VOLUME = WM_USER + 20;
constexpr std::int64_t kVolumeMuted = 1;
constexpr std::int64_t kVolumeShow = 2;
// wParam: the channel number typed so far; lParam: how many digits were typed (keeps leading
// zeros); lParam 0 takes the number off the picture.
constexpr MessageId WM_VIEWER_CHANNEL_DIGITS = WM_USER + 21;
// wParam: 1 shows the statistics block on the picture, 0 hides it.
constexpr MessageId WM_VIEWER_STATISTICS = WM_USER + 22;
// A live channel kept in the viewer's timeshift store: pause without ending the viewer (WM_VIEWER_PLAY
// plays on), a step of wParam seconds (negative: back), and back to the live point.
constexpr MessageId WM_VIEWER_PAUSE = WM_USER + 23;
constexpr MessageId WM_VIEWER_TIMESHIFT_STEP = WM_USER + 24;
constexpr MessageId WM_VIEWER_LIVE = WM_USER + 25;
// Recording the live channel into the movie cache: wParam 1 starts it into the working file of
// number lParam in the recording folder (see ViewerContract.h; the shell gives the file its name once
// it is there), wParam 0 stops it.
constexpr MessageId WM_VIEWER_RECORD = WM_USER + 26;

// Viewer to shell.
constexpr MessageId WM_VIEWER_STARTED = WM_USER + 100;
constexpr MessageId WM_VIEWER_FINISHED = WM_USER + 200;
constexpr MessageId WM_VIEWER_DURATION = WM_USER + 300;
constexpr MessageId WM_VIEWER_POSITION = WM_USER + 310;
constexpr MessageId WM_VIEWER_STREAM_ENDED = WM_USER + 320;
constexpr MessageId WM_VIEWER_BANDWIDTH = WM_USER + 400;
constexpr MessageId WM_VIEWER_ACTIVE = WM_USER + 410;
// Viewer to shell while a live channel is kept in the timeshift store, a few times a second:
// wParam how far behind live the picture is, lParam the span stored behind the live point (ms).
constexpr MessageId WM_VIEWER_TIMESHIFT = WM_USER + 330;
// wParam the picture's stream time, lParam its place in the stored span (ms).
constexpr MessageId WM_VIEWER_TIMESHIFT_CLOCK = WM_USER + 331;
// The store's file could not be written: it keeps going in memory only (wParam 1). Posted once.
constexpr MessageId WM_VIEWER_TIMESHIFT_MEMORY_ONLY = WM_USER + 332;
// The recording's state (wParam: a RecordingState of ViewerContract.h) on every change and twice a
// second while it records; lParam its length (ms), for a refusal the system's error number
// (ENOSPC: below the low-space mark).
constexpr MessageId WM_VIEWER_RECORDING = WM_USER + 333;

// Virtual key codes the viewer reacts to on WM_KEYUP (upper-case letters only).
constexpr std::int64_t VK_F = 0x46;
constexpr std::int64_t VK_P = 0x50;
constexpr std::int64_t VK_R = 0x52;

}  // namespace winmsg

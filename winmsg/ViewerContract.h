// The shell and the viewer's agreement beside the message numbers: environment, settings, recording, low space.
#pragma once

#include <cstdint>
#include <string>

namespace winmsg {

// The folder the viewer writes recordings into (the movie cache), set by the shell in the
// viewer's environment at its start; a viewer started without it records nothing.
constexpr const char* kRecordingFolderVariable = "KELVO_RECORDING_FOLDER";

// The subscriber's own settings (sound level, the [Playback] section), under the XDG config home
// ($XDG_CONFIG_HOME, else ~/.config). The shell writes it; both programs read it.
constexpr const char* kPlayerSettingsFile = "kelvo/player.ini";
// The section of that file the viewer reads, and its keys (the README's table gives their meaning).
constexpr const char* kPlaybackSection = "Playback";
constexpr const char* kTimeshiftKey = "timeshift";
constexpr const char* kTimeshiftSecondsKey = "timeshiftSeconds";
constexpr const char* kTimeshiftMegabytesKey = "timeshiftMegabytes";
constexpr const char* kTimeshiftMemoryMegabytesKey = "timeshiftMemoryMegabytes";

// The recording's state as WM_VIEWER_RECORDING carries it in wParam. Idle is the viewer's own
// state before anything was asked and is never posted.
enum class RecordingState : std::int64_t { Idle = 0, Recording = 1, Finished = 2, Refused = 3, DiskFull = 4, Failed = 5 };

// The hidden working file of recording <number> in the recording folder: the viewer writes it, the
// shell gives it its real name once it is there. The dot keeps it out of the media library's list.
constexpr const char* kRecordingWorkingPrefix = ".recording-";
constexpr const char* kRecordingWorkingSuffix = ".ts";
inline std::string recordingWorkingName(std::int64_t number) {
  return kRecordingWorkingPrefix + std::to_string(number) + kRecordingWorkingSuffix;
}

// The movie cache manager's low-space mark: it warns when the free space, counted in units of
// 1,024,000,000 bytes and rounded half to even, is below one, which is up to and including half a
// unit. The shell warns and refuses a recording there; the viewer writes nothing more of its own
// accord at or below it.
constexpr std::int64_t kLowSpaceMarkBytes = 512000000;

}  // namespace winmsg

// The subscriber's sound level and mute, for the stream viewer and the local player alike.
#include "shell/guide/VolumeControl.h"

#include "shell/guide/VolumeSettings.h"
#include "shell/local/MediaControl.h"

VolumeControl::VolumeControl(VolumeSettings& settings, StreamSound streamSound, MediaControl* local)
    : settings_(settings), streamSound_(std::move(streamSound)), local_(local) {
  apply(false);
}

int VolumeControl::level() const { return settings_.level(); }
bool VolumeControl::muted() const { return settings_.muted(); }

bool VolumeControl::key(const QString& text) {
  if (text.size() != 1) return false;
  switch (text.at(0).unicode()) {
    case '+':
    case '=':  // "+" without the shift key on most layouts
      change(kStep);
      return true;
    case '-':
      change(-kStep);
      return true;
    case 'm':
    case 'M':
      toggleMute();
      return true;
    default:
      return false;
  }
}

void VolumeControl::wheel(int notches) {
  if (notches != 0) change(notches * kStep);
}

void VolumeControl::change(int delta) {
  settings_.setLevel(settings_.level() + delta);
  settings_.setMuted(false);
  apply(true);
}

void VolumeControl::toggleMute() {
  settings_.setMuted(!settings_.muted());
  apply(true);
}

void VolumeControl::apply(bool show) {
  if (streamSound_) streamSound_(settings_.level(), settings_.muted(), show);
  if (local_) {
    local_->setVolume(settings_.level());
    local_->setMute(settings_.muted());
  }
  // A setting that cannot be written still holds for this run.
  if (show) settings_.save();
}

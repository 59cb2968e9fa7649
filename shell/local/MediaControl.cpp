// The media player control as local playback sees it: media, play state, transport, position and events.
#include "shell/local/MediaControl.h"

#include <QMetaEnum>

MediaControl::~MediaControl() = default;

QString MediaControl::describe(PlayState state) {
  const char* name = QMetaEnum::fromType<PlayState>().valueToKey(int(state));
  return QStringLiteral("%1 (%2)").arg(name ? QString::fromLatin1(name) : QStringLiteral("Unknown")).arg(int(state));
}

// The one owner of what the stream viewer plays: its floor built and wired, its snapshot, its verbs.
#include "shell/playback/StreamPlayback.h"

#include "shell/playback/ControlBarOffer.h"
#include "shell/playback/PlaybackFloor.h"
#include "shell/session/ControlBarModel.h"

namespace {

// The lambdas keep a reference to the floor, which is still being constructed when this runs, and
// read it only when the recording calls them.
ChannelRecording::Hooks recordingHooks(PlaybackFloor& floor, const StreamPlayback::Parts& parts) {
  ChannelRecording::Hooks hooks;
  hooks.mediaPath = parts.mediaPath;
  hooks.freeBytes = parts.freeBytes;
  // Returns a reference, not a copy, so the recording always sees the item that play() committed
  // last, or the empty record after a stop.
  hooks.playing = [&floor]() -> const MediaInfo& { return floor.state.playing; };
  hooks.liveChannelPlaying = [&floor] { return floor.liveChannelOnScreen(); };
  // As a reconnect does: a viewer started before the movie cache moved would record into the old folder.
  hooks.restartViewer = [&floor] { floor.notifications.restartOnCurrentServer(0); };
  return hooks;
}

}  // namespace

// Members are built in their declaration order, so each part gets parts built before it. The
// advertisements get a predicate that always answers false when the shell gave none.
PlaybackFloor::PlaybackFloor(const StreamPlayback::Parts& parts, const StreamPlayback::Options& options)
    : viewer(parts.process, parts.window),
      ads(state, viewer, parts.bar,
          parts.localPlayerHasItem ? parts.localPlayerHasItem : std::function<bool()>([] { return false; })),
      stop(viewer, parts.bar, ads.timer(), state, parts.window, parts.guide),
      reconnect(viewer, state, parts.window, options.reconnect),
      recovery(viewer, state, parts.messages, options.bitrateQuietMs),
      notifications(viewer, state, ads, stop, reconnect, recovery, parts.messages, parts.desktop),
      timeshift(viewer),
      recording(viewer, parts.messages, parts.desktop, recordingHooks(*this, parts)) {
  // An empty program name leaves the viewer's own default in place.
  if (!options.viewerProgram.isEmpty()) viewer.setViewerProgram(options.viewerProgram);
  viewer.setRegionToShown(options.pictureWindow);
  // The viewer's recording folder comes from the same source as the recording's mediaPath hook.
  viewer.recordingFolder = parts.mediaPath;
  // These connections are made before StreamPlayback connects its own, so the notifications handle
  // each notice before `changed` fires.
  QObject::connect(&viewer, &h264Player::notification, &notifications, &ViewerNotifications::handle);
  QObject::connect(&viewer, &h264Player::viewerLost, &notifications, &ViewerNotifications::viewerLost);
  recovery.setEnabled(options.bitrateBackUp);
}

// Both conditions are needed: a paused on-demand title is not a live channel, and a live channel
// whose viewer is off the screen does not count.
bool PlaybackFloor::liveChannelOnScreen() const { return viewer.onScreen() && state.playing.isLiveChannel(); }

// An advertisement never offers transport. A non-live item always does, and a live channel does
// only while the viewer has a timeshift store.
bool PlaybackFloor::offersTransport() const {
  return !state.ad_playing && (!state.playing.isLiveChannel() || viewer.timeshiftAvailable());
}

StreamPlayback::StreamPlayback(Parts parts, Options options, QObject* parent)
    : QObject(parent), floor_(std::make_unique<PlaybackFloor>(parts, options)), bar_(parts.bar),
      localHasItem_(std::move(parts.localPlayerHasItem)) {
  // The bar first: whoever reads the snapshot on `changed` finds the bar showing it already.
  connect(this, &StreamPlayback::changed, this, &StreamPlayback::showOnBar);
  // Every part's news comes after the part itself has handled it (they were connected first).
  h264Player& viewer = floor_->viewer;
  // These three viewer signals are forwarded as they are, with no handling of their own.
  connect(&viewer, &h264Player::statusChanged, this, &StreamPlayback::changed);
  connect(&viewer, &h264Player::notification, this, &StreamPlayback::changed);
  connect(&viewer, &h264Player::viewerLost, this, &StreamPlayback::changed);
  // The transport buttons are only ever shown here, never hidden. Hiding is left to play() and the
  // bar's other callers.
  connect(&viewer, &h264Player::timeshiftAvailabilityChanged, this, [this](bool available) {
    // A channel kept in the store gets pause, play on and winding on the bar.
    if (available && controlBarOffer(snapshot()).transportButtons) bar_.setButtonsVisible(true);
    emit changed();
  });
  connect(&floor_->ads, &Advertisements::changed, this, &StreamPlayback::changed);
  connect(&floor_->reconnect, &StreamReconnect::stateChanged, this, &StreamPlayback::changed);
  connect(&floor_->recording, &ChannelRecording::stateChanged, this, &StreamPlayback::changed);
  connect(&floor_->recording, &ChannelRecording::finished, this, &StreamPlayback::recordingFinished);
  // The timeshift reports where the viewer was asked to land, in milliseconds from the store's
  // oldest part.
  floor_->timeshift.landed = [this](qint64 positionMs) { emit jumped(positionMs); };
}

StreamPlayback::~StreamPlayback() = default;

// The snapshot is built fresh from the floor's state and the viewer's answers on each call;
// nothing is cached.
PlaybackSnapshot StreamPlayback::snapshot() const {
  using Kind = PlaybackSnapshot::Kind;
  const PlaybackFloor& f = *floor_;
  PlaybackSnapshot s;
  const h264Player::Status status = f.viewer.PlayerCurrentStatus();
  s.holdsProgramme = status == h264Player::Status::Playing || status == h264Player::Status::Paused;
  s.paused = status == h264Player::Status::Paused;
  s.onScreen = f.viewer.onScreen();
  s.programme = f.state.playing;
  // After a stop both fields are empty, so the title is empty too.
  s.title = f.state.video_name.isEmpty() ? f.state.playing.mediaTitle : f.state.video_name;
  // An advertisement is checked first, so it wins over a live channel or a title. LocalTitle
  // applies only when the viewer holds nothing and the local player has an item. Otherwise the
  // kind stays Nothing.
  if (f.state.ad_playing)
    s.kind = Kind::Advertisement;
  else if (f.state.playing.isLiveChannel())
    s.kind = Kind::LiveChannel;
  else if (f.state.playing.isOnDemand())
    s.kind = Kind::OnDemand;
  else if (!s.holdsProgramme && localHasItem_ && localHasItem_())
    s.kind = Kind::LocalTitle;
  s.positionSeconds = f.viewer.currentPosition();
  s.lengthSeconds = f.viewer.duration();
  s.looping = f.state.playlist;
  s.timeshift = f.timeshift.figures();
  s.recording.state = f.recording.state();
  s.recording.lengthMs = f.recording.lengthMs();
  s.recording.filePath = f.recording.filePath();
  s.transport = f.offersTransport();
  s.liveChannel = f.liveChannelOnScreen();
  return s;
}

void StreamPlayback::showOnBar() {
  const ControlBarOffer offer = controlBarOffer(snapshot());
  bar_.setTimeshift(offer.timeshift, offer.behindLive, offer.storedSpanSeconds, offer.storedPositionSeconds,
                    offer.atLive);
  bar_.setRecordAvailable(offer.recordButton);
  bar_.setRecording(offer.recording, offer.recordingMark);
  bar_.setAdvertisement(offer.advertisement);
  // The times are set only when the viewer reported a length, so the bar keeps its last text in
  // between. The countdown is always sent, as -1 while no length is known.
  if (offer.elapsed) bar_.setCurrentTime(*offer.elapsed);
  if (offer.total) bar_.setTotalTime(*offer.total);
  bar_.setSecondsLeft(offer.secondsLeft);
}

// Everything is committed and the advertisements are armed before the first offer is read, so the
// slash and times reflect the new programme. The offer is read again after loading because the
// viewer's status has changed by then.
void StreamPlayback::play(const Programme& programme, std::optional<qint64> resumeAt) {
  PlaybackFloor& f = *floor_;
  PlaybackState& st = f.state;
  st.video_name = programme.item.mediaTitle;
  st.ladder = programme.ladder;
  st.decrypted_url = programme.ladder.address();
  st.ad_preroll = programme.ads.preroll;
  st.ad_number = programme.ads.count;
  st.ad_interval = programme.ads.intervalSeconds;
  st.commercial_url = programme.ads.address;
  st.playing = programme.item;
  st.playlist = programme.looping;
  f.ads.arm();
  const ControlBarOffer committed = controlBarOffer(snapshot());
  bar_.setSlashVisible(committed.slash);
  bar_.setTimesVisible(committed.times);

  if (resumeAt) {
    f.viewer.loadContentEx(st.decrypted_url, *resumeAt);
  } else {
    // A paused viewer would start any address at its own paused position; "from the start" means it.
    if (f.viewer.PlayerCurrentStatus() == h264Player::Status::Paused) f.viewer.stopPlaying();
    // Only a looping channel asks for a time-of-day start; if no start comes back, the channel
    // loads from its beginning.
    const std::optional<qint64> loopAt = st.playlist ? f.notifications.timeOfDayStart(st.decrypted_url) : std::nullopt;
    if (loopAt)
      f.viewer.loadContentEx(st.decrypted_url, *loopAt);
    else
      f.viewer.loadContent(st.decrypted_url);
  }
  const ControlBarOffer started = controlBarOffer(snapshot());
  bar_.showBar();
  bar_.setSlashVisible(started.slash);
  bar_.setButtonsVisible(started.transportButtons);
  bar_.setTitle(programme.item.mediaTitle);
  emit changed();
  // resumeAt is in seconds while `jumped` carries milliseconds, so 90 seconds goes out as 90000.
  if (resumeAt) emit jumped(*resumeAt * 1000);
}

// Only the title and address are recorded, so the snapshot's title names the web stream.
void StreamPlayback::handOverToWebStream(const QString& title, const QString& address) {
  floor_->state.video_name = title;
  floor_->state.decrypted_url = address;
  emit changed();
}

// When the viewer holds a programme, endProgramme clears what plays along with the rest. Otherwise
// clearing the record is all that is left to do.
void StreamPlayback::yieldToLocalPlayer() {
  if (snapshot().holdsProgramme)
    floor_->stop.endProgramme();
  else
    floor_->state.playing = {};  // stopped already
  emit changed();
}

void StreamPlayback::prepareViewer() { floor_->viewer.prepareViewer(); }

void StreamPlayback::pause() { floor_->viewer.pausePlaying(); }

void StreamPlayback::resume() { floor_->viewer.playPause(); }

void StreamPlayback::fastForward() { floor_->viewer.fastforward(); }

void StreamPlayback::rewind() { floor_->viewer.rewind(); }

void StreamPlayback::stop() {
  floor_->stop.run();
  emit changed();
}

void StreamPlayback::shutDown() {
  floor_->viewer.unloadContent();
  emit changed();
}

void StreamPlayback::step(int seconds) { floor_->timeshift.step(seconds); }

bool StreamPlayback::seekInStore(int secondsFromOldest) { return floor_->timeshift.seekTo(secondsFromOldest); }

void StreamPlayback::backToLive() { floor_->timeshift.backToLive(); }

bool StreamPlayback::timeshiftKey(int qtKey) { return floor_->timeshift.key(qtKey); }

void StreamPlayback::toggleRecording() { floor_->recording.toggle(); }

void StreamPlayback::discardRecording() { floor_->recording.discard(); }

void StreamPlayback::toggleFullScreen() {
  floor_->viewer.taggleFullScreen();
  emit changed();
}

void StreamPlayback::leaveFullScreen() {
  floor_->viewer.normalScreen();
  emit changed();
}

// The current flag is read and its opposite is set, so each call flips the statistics.
void StreamPlayback::toggleStatistics() { floor_->viewer.setStatistics(!floor_->viewer.statistics()); }

void StreamPlayback::showChannelDigits(int number, int digits) { floor_->viewer.showChannelDigits(number, digits); }

void StreamPlayback::setSound(int level, bool muted, bool show) { floor_->viewer.setVolume(level, muted, show); }

// This depends only on whether the viewer's picture is on the screen; the resize itself changes
// nothing here.
bool StreamPlayback::pictureResized() { return floor_->viewer.onScreen(); }

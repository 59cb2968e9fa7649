// What a click on a guide item does.
#include "shell/guide/GuideSelection.h"

#include "shell/download/DownloadQueue.h"
#include "shell/guide/PlayFlow.h"
#include "shell/model/GuidePanelModel.h"
#include "shell/session/General.h"
#include "shell/session/PlayerProperties.h"

using Button = GuidePanelModel::Button;

bool GuideSelection::isInCache(const MediaInfo& item) const {
  return General::isFile(props_.mediaPath() + item.videoFileName()) &&
         General::isFile(props_.mediaPath() + item.markerFileName());
}

void GuideSelection::select(const MediaInfo& item) {
  if (flow_.holdsTheChoice()) return;
  current_ = item;
  for (Button b : {Button::Play, Button::Download, Button::Delete, Button::AddToPlaylist}) panel_.setVisible(b, false);
  panel_.setSelectedName(item.mediaTitle);

  if (item.isStreaming()) {
    queue_.setPreviewing(false);
    panel_.setSelectedName({});
    panel_.setVisible(Button::StopDownload, false);
    panel_.setVisible(Button::Preview, false);
    panel_.setStatus({});
    flow_.play(item);
    return;
  }

  showDownloadable(item);
}

void GuideSelection::refresh() {
  if (current_.isStreaming() || current_.remoteFileName.isEmpty()) return;
  for (Button b : {Button::Play, Button::Download, Button::Delete, Button::AddToPlaylist}) panel_.setVisible(b, false);
  showDownloadable(current_);
}

void GuideSelection::showDownloadable(const MediaInfo& item) {
  const auto& downloading = queue_.downloadingMedia();
  if (isInCache(item)) {
    queue_.setPreviewing(false);
    panel_.setVisible(Button::Play, true);
    panel_.setVisible(Button::Delete, true);
    panel_.setVisible(Button::AddToPlaylist, true);
    panel_.setStatus(QStringLiteral("Video On Demand"));
  } else if (!downloading) {
    panel_.setStatus(QStringLiteral("Download"));
    // The title can be fetched: offer it (the engine is idle).
    panel_.setVisible(Button::Download, true);
    panel_.setVisible(Button::StopDownload, false);
    panel_.setVisible(Button::Preview, false);
    return;
  } else if (downloading->remoteFileName == item.remoteFileName) {
    panel_.setStatus(QStringLiteral("Downloading"));
    panel_.setStatusVisible(true);
    panel_.setVisible(Button::StopDownload, true);
    panel_.setVisible(Button::Preview, true);
    return;
  } else {
    panel_.setStatus(QStringLiteral("Download"));
    panel_.setStatusVisible(true);
    panel_.setSelectedNameVisible(true);
    // Another title downloads: this one can wait in the queue behind it.
    panel_.setVisible(Button::Download, true);
  }
  panel_.setVisible(Button::StopDownload, false);
  panel_.setVisible(Button::Preview, false);
}

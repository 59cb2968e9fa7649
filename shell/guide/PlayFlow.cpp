// The play flow: turns a chosen guide item into playback.
#include "shell/guide/PlayFlow.h"

#include "shell/guide/StreamPlayback.h"
#include "shell/guide/feed/AESDecrypt.h"
#include "shell/guide/feed/AddressKey.h"
#include "shell/guide/feed/AdvertisingSettings.h"
#include "shell/guide/feed/FeedRequests.h"
#include "shell/guide/feed/StreamServerList.h"
#include "shell/guide/feed/webfunction.h"
#include "shell/guide/feed/xml_parser.h"
#include "shell/guide/local/Bookmark.h"
#include "shell/guide/local/PlayerAdaptor.h"
#include "shell/guide/model/FlowDialogs.h"
#include "shell/guide/model/GuidePanelModel.h"
#include "shell/guide/model/GuideView.h"
#include "shell/guide/model/PlaybackWindow.h"
#include "shell/guide/model/ShellMessages.h"
#include "shell/session/ControlBarModel.h"
#include "shell/session/General.h"
#include "shell/session/PlayerProperties.h"
#include "shell/session/StringTable.h"

namespace {

// Shown on the guide while a request of the flow runs.
const QString kBusyText = QStringLiteral("Please wait...");

bool isEntitled(const QString& isSubscribed) {
  return isSubscribed == QLatin1String("1") || isSubscribed == QLatin1String("2");
}

}  // namespace

PlayFlow::PlayFlow(Parts parts, QObject* parent) : QObject(parent), p_(std::move(parts)) {}

bool PlayFlow::holdsTheChoice() const {
  switch (step_) {
    case Step::ConfirmingRental:
    case Step::Charging:
    case Step::RefusingCharge:
    case Step::AskingResume:
    case Step::AskingBookmark:
      return true;
    default:
      return false;
  }
}

void PlayFlow::setStep(Step s) {
  if (step_ == s) return;
  step_ = s;
  emit stepChanged(s);
}

void PlayFlow::end() {
  p_.panel.setBusyText({});
  setStep(Step::Idle);
  emit runEnded();
}

void PlayFlow::abandon() {
  if (step_ == Step::Idle) return;
  ++run_;
  cancelRequest();
  end();
}

void PlayFlow::cancelRequest() {
  if (!request_) return;
  const WebServices::RequestId id = request_;
  request_ = 0;
  p_.services.cancel(id);
}

void PlayFlow::post(const QString& path, const QByteArray& body, std::function<void(const WebAnswer&)> then) {
  p_.panel.setBusyText(kBusyText);
  const quint64 run = run_;
  request_ = p_.services.postXml(path, body, [this, run, then = std::move(then)](const WebAnswer& answer) {
    if (run != run_) return;  // a later choice took over
    request_ = 0;
    p_.panel.setBusyText({});
    then(answer);
  });
}

bool PlayFlow::failed(const WebAnswer& answer) {
  if (answer.ok()) return false;
  const quint64 run = run_;
  const QString text =
      answer.outcome == WebAnswer::Outcome::Unreachable ? unreachableText() : webAnswerMessage(answer);
  p_.messages.popup(text, [this, run] {
    if (run == run_) p_.guide.showGuide();
  });
  p_.guide.showGuide();
  end();
  return true;
}

void PlayFlow::play(const MediaInfo& item) {
  if (holdsTheChoice()) return;
  // A run that waited for a web answer gives way; it committed nothing, so nothing is put back.
  ++run_;
  cancelRequest();
  setStep(Step::Idle);
  item_ = item;
  if (!item_.isStreaming()) {
    playDownloadedFile();
    return;
  }
  playStream();
}

// ---- downloaded file ----------------------------------------------------------------------------

void PlayFlow::playDownloadedFile() {
  const MediaInfo sel = item_;
  const QString file = p_.props.mediaPath() + sel.videoFileName();
  const QString bookmark = Bookmark::fileFor(file);
  if (General::isFile(bookmark)) {
    setStep(Step::AskingBookmark);
    const quint64 run = run_;
    p_.messages.askYesNo(QStringLiteral("Do you want to play the video from where you left off?"), true,
                         [this, run, file, bookmark, sel](bool yes) {
                           if (run != run_) return;
                           if (!yes) {
                             afterDownloadedFile();
                             return;
                           }
                           if (const auto pos = Bookmark::readPosition(bookmark)) {
                             p_.local.loadContentAndResume(file, *pos);
                           } else {
                             p_.local.loadContent(file);
                           }
                           p_.local.setCurrentPlayingItem(sel);
                           p_.window.focusMainWindow();
                           p_.guide.hideGuide();
                           end();
                         });
    return;
  }
  afterDownloadedFile();
}

void PlayFlow::afterDownloadedFile() {
  const MediaInfo& sel = item_;
  p_.bar.hideBar();
  p_.local.setCurrentPlayingItem(sel);
  p_.local.loadContent(p_.props.mediaPath() + sel.videoFileName());
  p_.panel.setStatus(QStringLiteral("Now Playing"));
  p_.guide.hideGuide();
  end();
}

// ---- streams ------------------------------------------------------------------------------------

void PlayFlow::playStream() {
  GuideState& st = p_.playback.state();
  const MediaInfo& sel = item_;
  // Nothing of what plays changes before this choice is committed (a reconnect during the rental
  // question or the feed's wait restarts what plays, as it is): the address is this run's own.
  sameTitle_ = st.video_name == sel.mediaTitle;
  p_.bar.clearTimes();
  p_.bar.setSlashVisible(false);

  QString address = sel.remoteFileName;
  keyText_.clear();
  if (!address.startsWith(QLatin1String("http")) && !address.startsWith(QLatin1String("mms")) &&
      !address.startsWith(QLatin1String("rvs"))) {
    keyText_ = AddressKey::addressKeyText(p_.props.addressPassphrase(), p_.sessionAttribute(QStringLiteral("secureToken")));
    const DecryptedAddress plain = decryptStreamAddress(address, keyText_);
    if (!plain.ok()) {
      // A text that is not an address must never reach a player as one.
      p_.messages.messageBox(notPlayableText(), {});
      p_.guide.showGuide();
      end();
      return;
    }
    address = plain.address.trimmed();
  }

  if (!address.startsWith(QLatin1String("rvs"))) {
    p_.playback.viewer().stopPlaying();
    p_.window.resetPictureArea();
    if (p_.local.currentPlayingMedia()) {
      p_.local.stopPlaying();
      p_.local.unloadContent();
    }
    p_.bar.hideBar();
    if (address == xml_parser::kTagNotFound) {
      p_.messages.messageBox(QStringLiteral("no stream is found"), {});
      end();
      return;
    }
    // A web stream needs no feed: it is committed as it starts in the local player.
    st.video_name = sel.mediaTitle;
    st.decrypted_url = address;
    p_.local.setCurrentPlayingItem(sel);
    p_.local.loadStreamingContent(st.decrypted_url);
    p_.window.setFullScreenButtonVisible(true);
    p_.guide.hideGuide();
    end();
    return;
  }

  if (p_.local.currentPlayingMedia()) {
    p_.window.setFullScreenButtonVisible(false);
    p_.local.stopPlaying();
    p_.local.unloadContent();
  }
  if (sel.isOnDemand()) {
    setStep(Step::CheckingSubscription);
    post(FeedRequests::kPayPerViewPath,
         FeedRequests::payPerViewBody(p_.props.contentDistributor(), p_.props.userID(), p_.props.userPass(),
                                      sel.mediaID, FeedRequests::Charge::SubscriptionCheck),
         [this](const WebAnswer& answer) {
           if (failed(answer)) return;
           onSubscription(xml_parser::getTagText(answer.text(), QStringLiteral("isSubscribed"), 1));
         });
    return;
  }
  onSubscription(QString());
}

void PlayFlow::onSubscription(const QString& isSubscribed) {
  const MediaInfo& sel = item_;
  if (sel.isOnDemand() && (isSubscribed == QLatin1String("0") || isSubscribed.isEmpty())) {
    rent();
    return;
  }
  if (sel.isLiveChannel()) {
    p_.hits.iptv_hits(p_.props, sel);
  } else if (!isEntitled(isSubscribed)) {
    end();  // not a type the shell plays, or a refusal: nothing plays
    return;
  }
  startRvs();
}

void PlayFlow::rent() {
  const MediaInfo& sel = item_;
  if (p_.guide.isGuideVisible()) p_.guide.hideGuide();
  if (sel.tokens <= 0) {
    charge();  // a title without a price is charged without asking
    return;
  }
  RentalQuestion q;
  q.title = sel.mediaTitle;
  q.cost = StringTable::tr(0) + " " + sel.priceFormatted + " (" + QString::number(sel.tokens) + " points) ";
  q.period = StringTable::tr(1) + " " + General::durationText(sel.numhours);
  // The question mark is added where the language's own text does not end with one already.
  const QString ask = StringTable::tr(2);
  q.question = ask + (ask.endsWith(u'?') ? QStringLiteral(" ") : QStringLiteral("? "));
  setStep(Step::ConfirmingRental);
  const quint64 run = run_;
  p_.dialogs.askRental(q, [this, run](bool ok) {
    if (run != run_ || step_ != Step::ConfirmingRental) return;
    if (!ok) {
      p_.guide.showGuide();
      end();
      return;
    }
    charge();
  });
}

void PlayFlow::charge() {
  const MediaInfo& sel = item_;
  p_.window.focusMainWindow();
  setStep(Step::Charging);
  post(FeedRequests::kPayPerViewPath,
       FeedRequests::payPerViewBody(p_.props.contentDistributor(), p_.props.userID(), p_.props.userPass(), sel.mediaID,
                                    FeedRequests::Charge::Charge),
       [this](const WebAnswer& answer) {
         if (failed(answer)) return;
         const QString isSubscribed = xml_parser::getTagText(answer.text(), QStringLiteral("isSubscribed"), 1);
         if (!isEntitled(isSubscribed) || item_.tokens < 0) {
           setStep(Step::RefusingCharge);
           const quint64 run = run_;
           p_.messages.popup(StringTable::tr(15), [this, run] {
             if (run != run_) return;
             p_.guide.showGuide();
             end();
           });
           return;
         }
         p_.guide.accountCharged();
         startRvs();
       });
}

void PlayFlow::startRvs() {
  const MediaInfo& sel = item_;
  p_.bar.showPause();
  if (p_.local.currentPlayingMedia()) {
    p_.local.stopPlaying();
    p_.local.unloadContent();
  }
  setStep(Step::FetchingFeed);
  const bool vod = sel.isOnDemand();
  const QByteArray body =
      vod ? FeedRequests::payPerViewBody(p_.props.contentDistributor(), p_.props.userID(), p_.props.userPass(),
                                         sel.mediaID, FeedRequests::Charge::StreamFeed)
          : FeedRequests::channelFeedBody(p_.props.contentDistributor(), p_.props.userID(), sel.mediaID);
  post(vod ? FeedRequests::kPayPerViewPath : FeedRequests::kChannelFeedPath, body, [this](const WebAnswer& answer) {
    if (failed(answer)) return;
    onFeed(answer.text());
  });
}

void PlayFlow::onFeed(const QString& doc) {
  GuideState& st = p_.playback.state();
  const MediaInfo& sel = item_;
  const QString token = p_.sessionAttribute(QStringLiteral("secureToken"));
  const StreamServerList list = buildStreamServerList(doc, token, p_.props.addressPassphrase());
  if (list.outcome == StreamServerList::Outcome::NoServerList) {
    const quint64 run = run_;
    const QString raw = doc.size() > kRawAnswerChars ? doc.left(kRawAnswerChars) + QStringLiteral("...") : doc;
    p_.messages.messageBox(QStringLiteral("ppv error"), [this, run, raw] {
      if (run == run_) p_.messages.messageBox(raw, {});
    });
    p_.guide.showGuide();
    end();
    return;
  }
  if (!list.ok()) {
    p_.messages.messageBox(notPlayableText(), {});
    p_.guide.showGuide();
    end();
    return;
  }
  // The commit: from here on the programme is this run's, all of it at once (its title, address and
  // servers, its advertisements, the record of what plays).
  st.video_name = sel.mediaTitle;
  st.ladder = {list.streamServers, list.streamBitrates, list.adaptive_streaming, 0};
  st.decrypted_url = list.decrypted_url;

  const AdvertisingSettings ads = readAdvertisingSettings(doc, token, p_.props.addressPassphrase());
  st.ad_preroll = ads.ad_preroll;
  st.ad_number = ads.ad_number;
  st.ad_interval = ads.ad_interval;
  st.commercial_url = ads.commercial_url;
  // An advertisement that cannot play would end the programme it interrupts: without one, none.
  if (ads.commercial == AdvertisingSettings::Commercial::NotDecrypted ||
      ads.commercial == AdvertisingSettings::Commercial::Missing)
    st.ad_number = 0;
  st.playing = sel;
  p_.playback.ads().arm();

  const bool iptv = sel.isLiveChannel();
  if (iptv && st.decrypted_url.endsWith(QLatin1String("mp4"))) {
    st.playlist = true;
    p_.bar.setSlashVisible(false);
    p_.bar.setTimesVisible(false);
  } else {
    st.playlist = false;
    p_.bar.setSlashVisible(!iptv);
    p_.bar.setTimesVisible(!iptv);
  }

  if (sameTitle_ && sel.isOnDemand()) {
    setStep(Step::AskingResume);
    const quint64 run = run_;
    p_.dialogs.askResume(QStringLiteral("Do you want to resume where you left off?"), [this, run](bool yes) {
      if (run != run_ || step_ != Step::AskingResume) return;
      startViewer(yes);
    });
    return;
  }
  startViewer(false);
}

void PlayFlow::startViewer(bool resume) {
  GuideState& st = p_.playback.state();
  if (resume) {
    p_.playback.viewer().loadContentEx(st.decrypted_url, p_.playback.viewer().currentPosition());
  } else {
    // A paused viewer would start any address at its own paused position; "from the start" means it.
    if (p_.playback.viewer().PlayerCurrentStatus() == h264Player::Status::Paused) p_.playback.viewer().stopPlaying();
    const std::optional<qint64> loopAt =
        st.playlist ? p_.playback.notifications().timeOfDayStart(st.decrypted_url) : std::nullopt;
    if (loopAt) {
      p_.playback.viewer().loadContentEx(st.decrypted_url, *loopAt);
    } else {
      p_.playback.viewer().loadContent(st.decrypted_url);
    }
  }
  finishStream();
}

void PlayFlow::finishStream() {
  GuideState& st = p_.playback.state();
  const MediaInfo& sel = item_;
  p_.bar.showBar();
  p_.bar.setButtonsVisible(true);
  const bool transport = st.transportShown();
  p_.bar.setSlashVisible(transport && !st.playlist);
  p_.bar.setButtonsVisible(transport);
  p_.bar.setTitle(sel.mediaTitle);
  p_.guide.hideGuide();
  end();
}

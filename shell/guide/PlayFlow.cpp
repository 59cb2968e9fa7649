// The play flow: turns a chosen guide item into playback.
#include "shell/guide/PlayFlow.h"

#include "shell/feed/AESDecrypt.h"
#include "shell/feed/AddressKey.h"
#include "shell/feed/AdvertisingSettings.h"
#include "shell/feed/FeedRequests.h"
#include "shell/feed/StreamServerList.h"
#include "shell/feed/webfunction.h"
#include "shell/feed/xml_parser.h"
#include "shell/local/Bookmark.h"
#include "shell/local/PlayerAdaptor.h"
#include "shell/model/FlowDialogs.h"
#include "shell/model/GuidePanelModel.h"
#include "shell/model/GuideView.h"
#include "shell/model/PlaybackWindow.h"
#include "shell/model/ShellMessages.h"
#include "shell/playback/StreamPlayback.h"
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
  const MediaInfo& sel = item_;
  // Nothing of what plays changes before this choice is committed (a reconnect during the rental
  // question or the feed's wait restarts what plays, as it is): the address is this run's own.
  sameTitle_ = p_.playback.snapshot().title == sel.mediaTitle;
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
    p_.playback.yieldToLocalPlayer();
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
    p_.playback.handOverToWebStream(sel.mediaTitle, address);
    p_.local.setCurrentPlayingItem(sel);
    p_.local.loadStreamingContent(address);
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
  // The programme, whole: it is committed to the player at once when it starts (its title, address
  // and servers, its advertisements, the record of what plays).
  programme_ = {};
  programme_.item = sel;
  programme_.ladder = {list.streamServers, list.streamBitrates, list.adaptive_streaming, 0};
  const AdvertisingSettings ads = readAdvertisingSettings(doc, token, p_.props.addressPassphrase());
  programme_.ads = {ads.ad_preroll, ads.ad_number, ads.ad_interval, ads.commercial_url};
  // An advertisement that cannot play would end the programme it interrupts: without one, none.
  if (ads.commercial == AdvertisingSettings::Commercial::NotDecrypted ||
      ads.commercial == AdvertisingSettings::Commercial::Missing)
    programme_.ads.count = 0;
  programme_.looping = sel.isLiveChannel() && list.decrypted_url.endsWith(QLatin1String("mp4"));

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
  // Resumed where the same title's viewer stands now.
  std::optional<qint64> at;
  if (resume) at = p_.playback.snapshot().positionSeconds;
  p_.playback.play(programme_, at);
  p_.guide.hideGuide();
  end();
}

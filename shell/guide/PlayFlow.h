// The play flow: turns a chosen guide item into playback. It classifies the item
// (downloaded file, web stream, RVS stream), decrypts its address, checks the subscription, asks
// before a rental and charges it, fetches the stream feed, arms the advertisements, offers to
// resume a title that still plays, and starts the right player. Its waits (web requests and
// dialogs) are steps of a state machine, never nested event loops.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

#include "shell/feed/WebServices.h"
#include "shell/library/MediaInfo.h"
#include "shell/playback/Programme.h"

class ControlBarModel;
class FlowDialogs;
class GuidePanelModel;
class GuideView;
class PlaybackWindow;
class PlayerAdaptor;
class PlayerProperties;
class ShellMessages;
class StreamPlayback;
class webfunction;

class PlayFlow : public QObject {
  Q_OBJECT
 public:
  enum class Step {
    Idle,
    CheckingSubscription,  // the pay-per-view service is asked whether the title may be watched
    ConfirmingRental,      // the rental dialog waits for the subscriber
    Charging,              // the rental is being charged
    RefusingCharge,        // "not enough tokens" shows
    FetchingFeed,          // the stream feed is on its way
    AskingResume,          // the resume dialog waits
    AskingBookmark,        // the yes/no question about a downloaded file's bookmark waits
  };
  Q_ENUM(Step)

  struct Parts {
    // The one owner of what the viewer plays: the flow starts its programme and arms its advertisements.
    StreamPlayback& playback;
    const PlayerProperties& props;
    // A value of the session's movie list ("secureToken").
    std::function<QString(const QString&)> sessionAttribute;
    WebServices& services;
    webfunction& hits;
    PlayerAdaptor& local;
    ControlBarModel& bar;
    GuidePanelModel& panel;
    FlowDialogs& dialogs;
    ShellMessages& messages;
    GuideView& guide;
    PlaybackWindow& window;
  };

  // The texts the flow shows beyond the shell's string table.
  static QString unreachableText() { return QStringLiteral("The service is not reachable. Please try again later."); }
  static QString notPlayableText() {
    return QStringLiteral("This title cannot be played: its address could not be read. Please choose another title.");
  }
  // The raw answer shown after "ppv error" is cut to this many characters.
  static constexpr int kRawAnswerChars = 300;

  explicit PlayFlow(Parts parts, QObject* parent = nullptr);

  // Plays item (the guide's play button, a streamed item clicked in the guide, a preview). The run
  // works on its own copy: what the guide shows meanwhile never changes what is asked, charged or
  // played. A run that waits for a web answer gives way to the new one; while a dialog waits (or a
  // charge is on its way) the call is ignored and the dialog stays in front.
  void play(const MediaInfo& item);
  // True while a new choice would be ignored.
  bool holdsTheChoice() const;
  // The shell exits: the run ends where it is, its request is cancelled, and an answer still to come
  // (a dialog closed by the exit counts as no) changes nothing.
  void abandon();
  Step step() const { return step_; }

 signals:
  void stepChanged(PlayFlow::Step step);
  // A run ended, whatever its outcome (for tests and the busy indicator).
  void runEnded();

 private:
  void setStep(Step s);
  void end();
  void cancelRequest();
  void post(const QString& path, const QByteArray& body, std::function<void(const WebAnswer&)> then);
  // A web answer that is not a document: the attempt ends with a message and the guide back.
  bool failed(const WebAnswer& answer);

  void playDownloadedFile();
  void afterDownloadedFile();
  void playStream();
  void onSubscription(const QString& isSubscribed);
  void rent();
  void charge();
  void startRvs();  // steps 11 onwards
  void onFeed(const QString& doc);
  void startViewer(bool resume);

  Parts p_;
  MediaInfo item_;  // what this run plays
  // What its feed said, committed to the player when it starts.
  Programme programme_;
  Step step_ = Step::Idle;
  quint64 run_ = 0;
  WebServices::RequestId request_ = 0;
  // The title chosen is the one that played last: an on-demand title is offered for resuming.
  bool sameTitle_ = false;
  QString keyText_;
};

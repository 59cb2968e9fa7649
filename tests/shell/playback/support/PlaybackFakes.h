// Fakes of the windows and the viewer process that the playback cores drive, for headless tests.
#pragma once

#include <QMetaObject>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

#include "shell/model/FlowDialogs.h"
#include "shell/model/GuideView.h"
#include "shell/model/PlaybackWindow.h"
#include "shell/model/ShellMessages.h"
#include "shell/playback/ViewerSpawner.h"
#include "tests/shell/model/FakeDesktopNotifier.h"

// A viewer "process" that only records: the test decides when it ends.
class FakeViewerSpawner : public ViewerSpawner {
 public:
  // One recorded `start` call; `starts` keeps these in call order, so the newest is at the back.
  struct Start {
    QString program;
    QStringList arguments;
  };
  void start(const QString& program, const QStringList& arguments) override {
    starts.push_back({program, arguments});
    running = true;
  }
  // Counts every call, even when nothing runs. Only a running child is ended, and only while
  // `endOnStop` holds; it then emits `ended(true)`, a requested end.
  void stop() override {
    ++stops;
    if (!running) return;
    if (endOnStop) end(true);
  }
  bool isRunning() const override { return running; }

  // The child goes (by itself unless requested).
  void end(bool requested = false) {
    running = false;
    emit ended(requested);
  }
  // A start failure emits `failedToStart` and never `ended`, so code listening only for `ended`
  // sees nothing here.
  void failStart(const QString& why) {
    running = false;
    emit failedToStart(why);
  }
  // Empty when `start` was never called, so callers that index it with `value()` get an empty
  // string instead of a crash.
  QStringList lastArguments() const { return starts.empty() ? QStringList() : starts.back().arguments; }

  std::vector<Start> starts;
  int stops = 0;
  bool running = false;
  bool endOnStop = true;  // false: the old child lingers until the test ends it
};

// Records each call: counters for the actions it repeats, and the last value passed for the
// settings and the note.
class FakePlaybackWindow : public PlaybackWindow {
 public:
  void resetPictureArea() override { ++resets; }
  void layOutPictureArea(bool full) override { fullScreen = full; }
  void showMenuAndExitButtons() override { ++buttonsShown; }
  void setFullScreenButtonVisible(bool v) override { fullScreenButton = v; }
  void focusMainWindow() override { ++focused; }
  void showPictureNote(const QString& text) override { note = text; }
  QString note;
  int resets = 0, buttonsShown = 0, focused = 0;
  bool fullScreen = false, fullScreenButton = false;
};

// The guide starts out visible; only `showGuide` is counted, `hideGuide` just clears the flag.
class FakeGuideView : public GuideView {
 public:
  void showGuide() override {
    visible = true;
    ++shown;
  }
  void hideGuide() override { visible = false; }
  bool isGuideVisible() const override { return visible; }
  bool visible = true;
  int shown = 0;
};

// Records every message; pop-ups close at once unless holdPopups is set.
class FakeShellMessages : public ShellMessages {
 public:
  void showMessage(const QString& t) override { messages << t; }
  void showLockedMessage(const QString& t) override { locked << t; }
  void releaseLockedMessage() override { ++released; }
  // With `holdPopups`, the callback is queued, even an empty one, until `closePopups`. Otherwise
  // it runs at once, inside this call.
  void popup(const QString& t, std::function<void()> closed) override {
    popups << t;
    if (holdPopups) pendingPopups.push_back(std::move(closed));
    else if (closed) closed();
  }
  // Message boxes ignore `holdPopups` and always close at once.
  void messageBox(const QString& t, std::function<void()> closed) override {
    boxes << t;
    if (closed) closed();
  }
  // Always answers synchronously with `yesNoAnswer`; `answered` is called without a null check, so
  // it must be set.
  void askYesNo(const QString& q, bool defaultYes, std::function<void(bool)> answered) override {
    questions << q;
    lastDefaultYes = defaultYes;
    answered(yesNoAnswer);
  }
  // Moves the queue out before running it. A callback that opens another held popup therefore
  // lands in a fresh queue and is not run in this pass.
  void closePopups() {
    auto pending = std::move(pendingPopups);
    // A moved-from vector is valid but its contents are unspecified, so it is cleared explicitly.
    pendingPopups.clear();
    for (auto& f : pending)
      if (f) f();
  }
  QStringList messages, locked, popups, boxes, questions;
  int released = 0;
  bool holdPopups = false, yesNoAnswer = true, lastDefaultYes = false;
  std::vector<std::function<void()>> pendingPopups;
};

// Answers the rental and resume questions as told, at once or when the test says.
class FakeFlowDialogs : public FlowDialogs {
 public:
  // Each question replaces `pending`, so with `hold` set, an earlier unanswered callback is
  // dropped. The answer is read from `rentalAnswer` when `answer()` runs, not when the question is
  // asked.
  void askRental(const RentalQuestion& q, std::function<void(bool)> answered) override {
    rentals.push_back(q);
    pending = [answered = std::move(answered), this] { answered(rentalAnswer); };
    if (!hold) answer();
  }
  void askResume(const QString& text, std::function<void(bool)> answered) override {
    resumes << text;
    pending = [answered = std::move(answered), this] { answered(resumeAnswer); };
    if (!hold) answer();
  }
  // Takes the callback out and clears it before calling. A callback that asks again leaves its new
  // `pending` in place for the next `answer()`.
  void answer() {
    auto f = std::move(pending);
    pending = nullptr;
    if (f) f();
  }
  std::vector<RentalQuestion> rentals;
  QStringList resumes;
  bool rentalAnswer = true, resumeAnswer = true, hold = false;
  std::function<void()> pending;
};

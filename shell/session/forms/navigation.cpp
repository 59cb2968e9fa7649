// The control bar over the picture: transport buttons, title, emblem and times, drawn from its model.
#include "shell/session/forms/navigation.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

#include "shell/session/forms/ElidingLabel.h"
#include "shell/session/forms/KeyButton.h"
#include "shell/session/forms/OverlayWindow.h"
#include "shell/session/forms/TransPictureBox.h"
#include "shell/session/forms/TransportIcons.h"
#include "shell/session/forms/Twips.h"
#include "shell/session/forms/popupwindow.h"

namespace {

constexpr int kButtonTwips = 600;       // a square button that still leaves room for a long title
constexpr int kIconTwips = 330;         // a little over half the button, leaving room for the focus frame
constexpr int kEmblemWidthTwips = 1455;  // the picture box's size, fixed with the bar
constexpr int kEmblemHeightTwips = 375;
// emblemPicture paints at four times the box's pixel size in each direction.
constexpr int kEmblemScale = 4;         // the picture is drawn larger than shown so it scales down cleanly

// Each transport button is a square of kButtonTwips holding a square icon of kIconTwips.
// StrongFocus lets both Tab and a click give it the keys, and the yellow focus frame in the bar's
// style sheet then shows which one has them.
QPushButton* transportButton(QWidget* parent, const char* name, TransportIcons::Glyph glyph, const QString& tip,
                             const QString& accessible) {
  auto* b = new KeyButton(parent);
  b->setObjectName(QLatin1String(name));
  b->setIcon(TransportIcons::icon(glyph));
  b->setIconSize(QSize(Twips::toPixels(kIconTwips), Twips::toPixels(kIconTwips)));
  b->setFixedSize(Twips::toPixels(kButtonTwips), Twips::toPixels(kButtonTwips));
  b->setToolTip(tip);
  b->setAccessibleName(accessible);
  b->setFocusPolicy(Qt::StrongFocus);
  return b;
}

}  // namespace

// The model is held through a QPointer, so refresh becomes a no-op if the model is destroyed
// first. The constructor builds every widget, connects the model, and only then calls refresh, so
// the first state shown is the model's.
navigation::navigation(ControlBarModel& model, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::FramelessWindowHint), model_(&model) {
  setObjectName(QStringLiteral("navigation"));
  setWindowTitle(QStringLiteral("navigation"));
  // Showing the bar must not take the keys from the guide; it takes them only when asked.
  setAttribute(Qt::WA_ShowWithoutActivating);
  // This is needed for the "navigation" rule's gradient and border to be painted on this plain
  // QWidget subclass.
  setAttribute(Qt::WA_StyledBackground);
  setFixedSize(Twips::toPixels(kWidthTwips), Twips::toPixels(kHeightTwips));
  setStyleSheet(QStringLiteral(
      "navigation { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #26324a, stop:1 #05080f);"
      " border: 1px solid #4a5d85; }"
      "QLabel { color: white; background: transparent; }"
      "QFrame#navigation_buttons { background: transparent; border: none; }"
      "QPushButton { background: rgba(255,255,255,20); border: 1px solid #55698f; border-radius: 6px; }"
      "QPushButton:hover { background: rgba(255,255,255,55); }"
      "QPushButton:pressed { background: rgba(255,255,255,95); }"
      "QPushButton:focus { border: 2px solid #ffd24a; }"));

  buttons_ = new QFrame(this);
  // This object name matches the QFrame#navigation_buttons rule, which keeps the button row free
  // of the bar's border.
  buttons_->setObjectName(QStringLiteral("navigation_buttons"));
  using TransportIcons::Glyph;
  rewind_ = transportButton(buttons_, "rewind_button", Glyph::Rewind,
                            QStringLiteral("Rewind,click again to change the speed"), QStringLiteral("Rewind"));
  play_ = transportButton(buttons_, "play_button", Glyph::Play, QStringLiteral("Play"), QStringLiteral("Play"));
  pause_ = transportButton(buttons_, "pause_button", Glyph::Pause, QStringLiteral("Pause"), QStringLiteral("Pause"));
  forward_ = transportButton(buttons_, "forward_button", Glyph::Forward,
                             QStringLiteral("Fast forward,click again to change the speed"),
                             QStringLiteral("Fast forward"));
  stop_ = transportButton(buttons_, "stop_button", Glyph::Stop, QStringLiteral("Stop"), QStringLiteral("Stop"));
  auto* group = new QHBoxLayout(buttons_);
  group->setContentsMargins(0, 0, 0, 0);
  group->setSpacing(Twips::toPixels(60));
  // Play and pause take turns in one place of the row.
  for (QPushButton* b : {rewind_, play_, pause_, forward_, stop_}) group->addWidget(b);
  // The chain from rewind to stop continues to record further down. Whichever of play and pause is
  // hidden is skipped by Tab, because a hidden widget cannot take focus.
  setTabOrder(rewind_, play_);
  setTabOrder(play_, pause_);
  setTabOrder(pause_, forward_);
  setTabOrder(forward_, stop_);

  QFont labelFont(QStringLiteral("Arial"));
  labelFont.setPointSizeF(12);
  // The title gets stretch 1 in the row, so it takes spare width and elides whatever does not fit.
  videoname_ = new ElidingLabel(this);
  videoname_->setObjectName(QStringLiteral("videoname"));
  videoname_->setFont(labelFont);
  videoname_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  videoname_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

  emblem_ = new TransPictureBox(this);
  emblem_->setObjectName(QStringLiteral("cTransPictureBox1"));
  emblem_->setFixedSize(Twips::toPixels(kEmblemWidthTwips), Twips::toPixels(kEmblemHeightTwips));
  // The emblem is painted once here, not on each refresh.
  emblem_->setPicture(emblemPicture());

  currenttime_ = new QLabel(this);
  slash_ = new QLabel(QStringLiteral("/"), this);
  totaltime_ = new QLabel(this);
  currenttime_->setObjectName(QStringLiteral("currenttime"));
  slash_->setObjectName(QStringLiteral("slash"));
  totaltime_->setObjectName(QStringLiteral("totaltime"));
  // Room for "00:00:00" either side, so the bar does not jump while the times run.
  const int timeWidth = QFontMetrics(labelFont).horizontalAdvance(QStringLiteral("00:00:00")) + 4;
  for (QLabel* l : {currenttime_, slash_, totaltime_}) l->setFont(labelFont);
  currenttime_->setMinimumWidth(timeWidth);
  totaltime_->setMinimumWidth(timeWidth);
  currenttime_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  totaltime_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  // Timeshift of a live channel: back to live, the stored span, how far behind live.
  timeshift_ = new QFrame(this);
  timeshift_->setObjectName(QStringLiteral("timeshift"));
  live_ = new KeyButton(timeshift_);
  live_->setObjectName(QStringLiteral("live_button"));
  live_->setText(QStringLiteral("Live"));
  live_->setToolTip(QStringLiteral("Back to the live picture (End)"));
  live_->setAccessibleName(QStringLiteral("Live"));
  live_->setFocusPolicy(Qt::StrongFocus);
  live_->setFixedHeight(Twips::toPixels(kButtonTwips));
  // Values are seconds of the stored span, so an arrow key moves 10 s and Page Up or Page Down
  // moves 60 s.
  slider_ = new QSlider(Qt::Horizontal, timeshift_);
  slider_->setObjectName(QStringLiteral("timeshift_slider"));
  slider_->setAccessibleName(QStringLiteral("Stored span of the channel"));
  slider_->setToolTip(QStringLiteral("What the player kept of this channel: drag to go back"));
  slider_->setFocusPolicy(Qt::StrongFocus);
  slider_->setSingleStep(10);
  slider_->setPageStep(60);
  slider_->setMinimumWidth(Twips::toPixels(1500));
  behindLive_ = new QLabel(timeshift_);
  behindLive_->setObjectName(QStringLiteral("behind_live"));
  behindLive_->setFont(labelFont);
  behindLive_->setMinimumWidth(timeWidth);
  behindLive_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  auto* shiftRow = new QHBoxLayout(timeshift_);
  shiftRow->setContentsMargins(0, 0, 0, 0);
  shiftRow->setSpacing(Twips::toPixels(90));
  shiftRow->addWidget(live_);
  shiftRow->addWidget(slider_, 1);
  shiftRow->addWidget(behindLive_);
  // The timeshift group stays hidden until refresh finds timeshiftVisible in the model; a hidden
  // widget takes no room in the row.
  timeshift_->setVisible(false);

  record_ = new KeyButton(this);
  record_->setObjectName(QStringLiteral("record_button"));
  record_->setText(QStringLiteral("Rec"));
  record_->setToolTip(QStringLiteral("Record this channel into the movie cache (Ctrl+R)"));
  record_->setAccessibleName(QStringLiteral("Record"));
  record_->setFocusPolicy(Qt::StrongFocus);
  record_->setFixedHeight(Twips::toPixels(kButtonTwips));
  // The button's own sheet adds white text and side padding to the bar-wide QPushButton rule.
  record_->setStyleSheet(QStringLiteral("QPushButton { color: white; padding: 0 6px; }"));
  // Wide enough for its longer text, so the bar does not move when a recording starts.
  record_->setMinimumWidth(record_->fontMetrics().horizontalAdvance(QStringLiteral("Stop Rec")) + 20);
  // The record button stays hidden until refresh sees recording available or already running.
  record_->setVisible(false);
  setTabOrder(stop_, record_);
  recMark_ = new QLabel(this);
  recMark_->setObjectName(QStringLiteral("recording_mark"));
  recMark_->setFont(labelFont);
  recMark_->setStyleSheet(QStringLiteral("color: #ff4040; font-weight: bold;"));
  recMark_->setAccessibleName(QStringLiteral("Recording"));
  recMark_->setVisible(false);

  // Stretch 1 for the title and 2 for the timeshift group splits spare width 1:2 while the group
  // shows. When the group is hidden, the title takes all the spare width.
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Twips::toPixels(150), 0, Twips::toPixels(150), 0);
  row->setSpacing(Twips::toPixels(150));
  row->addWidget(buttons_);
  row->addWidget(record_);
  row->addWidget(recMark_);
  row->addWidget(videoname_, 1);
  row->addWidget(timeshift_, 2);
  row->addWidget(emblem_);
  auto* times = new QHBoxLayout;
  times->setSpacing(Twips::toPixels(45));
  times->addWidget(currenttime_);
  times->addWidget(slash_);
  times->addWidget(totaltime_);
  row->addLayout(times);

  connect(rewind_, &QPushButton::clicked, this, &navigation::rewindClicked);
  connect(play_, &QPushButton::clicked, this, &navigation::playClicked);
  connect(pause_, &QPushButton::clicked, this, &navigation::pauseClicked);
  connect(forward_, &QPushButton::clicked, this, &navigation::forwardClicked);
  connect(stop_, &QPushButton::clicked, this, &navigation::stopClicked);
  connect(live_, &QPushButton::clicked, this, &navigation::liveClicked);
  connect(record_, &QPushButton::clicked, this, &navigation::recordClicked);
  // Dragging shows where it would go; the place is taken when the slider is let go or moved by a key.
  connect(slider_, &QSlider::sliderReleased, this, [this] { emit timeshiftPositionChosen(slider_->value()); });
  // actionTriggered fires before the new value is stored, so the queued call reads the value after
  // the step or page move has been applied. SliderMove is skipped because drags report only once,
  // through sliderReleased.
  connect(slider_, &QSlider::actionTriggered, this, [this](int action) {
    if (action == QAbstractSlider::SliderMove) return;
    QMetaObject::invokeMethod(this, [this] { emit timeshiftPositionChosen(slider_->value()); }, Qt::QueuedConnection);
  });
  // Each change of the model redraws the whole bar.
  connect(&model, &ControlBarModel::changed, this, &navigation::refresh);
  connect(&model, &ControlBarModel::focusRequested, this, &navigation::takeFocus);

  // Mapped in the guide's colour, not black, in the moment before its first paint.
  OverlayWindow::prepare(this);
  General::setWindowOpacity(this, kOpacity);
  refresh();
  if (mainWindow) placeOver(mainWindow);
}

// For a main window at 0,0 sized 1920×1080 and a bar of 900×84, left is (1920 − 900) / 2 = 510 and
// top is 1080 − lround(112) = 968. The bar's bottom then sits at 1052, a third of its height above
// the window's bottom.
QPoint navigation::placement(const QRect& mainWindow, const QSize& bar) {
  const int left = mainWindow.x() + (mainWindow.width() - bar.width()) / 2;
  const int top = mainWindow.y() + mainWindow.height() - int(std::lround(bar.height() * 4.0 / 3.0));
  return {left, top};
}

void navigation::placeOver(const QWidget* mainWindow) { move(placement(mainWindow->geometry(), size())); }

// Every widget is set from the model on each call, so calling it again with an unchanged model
// changes nothing.
void navigation::refresh() {
  if (!model_) return;
  const ControlBarModel& m = *model_;
  // Whichever of play and pause had the keys hands them to the other as they swap places.
  const bool hadFocus = focusWidget() == play_ || focusWidget() == pause_;
  QPushButton* shown = m.playVisible() ? play_ : pause_;
  QPushButton* hidden = m.playVisible() ? pause_ : play_;
  shown->setVisible(true);
  hidden->setVisible(false);
  if (hadFocus) shown->setFocus(Qt::OtherFocusReason);

  // The row of transport buttons is shown or hidden as a whole, independent of play and pause.
  buttons_->setVisible(m.buttonsVisible());
  if (m.advertisement()) {
    // An advertisement is named as one, with its own time left: not the title it interrupts.
    videoname_->setText(advertisementText());
    videoname_->setToolTip(QString());
    videoname_->setStyleSheet(QStringLiteral("color: #ffd24a; font-weight: bold;"));
    currenttime_->setVisible(false);
    slash_->setVisible(false);
    // The slash and current time are hidden, and only the countdown remains where the total time
    // was.
    totaltime_->setText(countdownText(m.secondsLeft()));
    totaltime_->setVisible(m.timesVisible());
  } else {
    videoname_->setText(m.title());
    videoname_->setToolTip(m.title());
    videoname_->setStyleSheet(QString());
    currenttime_->setText(m.currentTime());
    totaltime_->setText(m.totalTime());
    currenttime_->setVisible(m.timesVisible());
    totaltime_->setVisible(m.timesVisible());
    slash_->setVisible(m.timesVisible() && m.slashVisible());
  }
  // While recording, the button stays visible even if recordAvailable turns false, so a running
  // recording can still be stopped.
  record_->setVisible(m.recordAvailable() || m.recording());
  record_->setText(m.recording() ? QStringLiteral("Stop Rec") : QStringLiteral("Rec"));
  record_->setToolTip(m.recording() ? QStringLiteral("Stop the recording (Ctrl+R)")
                                    : QStringLiteral("Record this channel into the movie cache (Ctrl+R)"));
  recMark_->setVisible(m.recording());
  recMark_->setText(m.recordingText());
  timeshift_->setVisible(m.timeshiftVisible());
  if (m.timeshiftVisible()) {
    // At live there is nothing to return to, so the distance is blanked and the Live button is
    // disabled.
    behindLive_->setText(m.atLive() ? QString() : m.behindLive());
    live_->setEnabled(!m.atLive());
    // The subscriber's drag wins over the notices until it is let go.
    if (!slider_->isSliderDown()) {
      // The blocker keeps setRange and setValue from emitting the slider's value signals. max(0,
      // …) keeps the range from running below 0 if the model reports a negative span, and setValue
      // clamps the position into that range.
      const QSignalBlocker quiet(slider_);
      slider_->setRange(0, std::max(0, m.storedSpanSeconds()));
      slider_->setValue(m.storedPositionSeconds());
    }
  }
  // Visibility is touched only when it differs. raise on showing puts the bar above the main
  // window it floats over.
  if (m.barVisible() != isVisible()) {
    setVisible(m.barVisible());
    if (m.barVisible()) raise();
  }
}

QString navigation::advertisementText() { return QStringLiteral("Advertisement"); }

// A negative count gives an empty string. 69 gives "1:09 left", and 3700 gives "61:40 left",
// because minutes are not folded into hours.
QString navigation::countdownText(qint64 secondsLeft) {
  if (secondsLeft < 0) return QString();
  const qint64 s = secondsLeft;
  return QStringLiteral("%1:%2 left").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// A hidden bar never takes the keys. raise and activateWindow are needed because showing it did
// not activate it, and the focus goes to whichever of play and pause is shown, only while the
// button row is visible.
void navigation::takeFocus() {
  if (!isVisible()) return;
  raise();
  activateWindow();
  if (buttons_->isVisible()) (play_->isVisible() ? play_ : pause_)->setFocus(Qt::ActiveWindowFocusReason);
}

QImage navigation::emblemPicture() {
  const QSize size(Twips::toPixels(kEmblemWidthTwips) * kEmblemScale, Twips::toPixels(kEmblemHeightTwips) * kEmblemScale);
  // RGB32 has no alpha, so the black fill stands for "see-through" only through how the picture
  // box draws it.
  QImage img(size, QImage::Format_RGB32);
  img.fill(Qt::black);  // black is left out when the box draws it
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const double h = size.height();
  // A small screen with a play mark, then the name.
  const QRectF screen(h * 0.08, h * 0.14, h * 1.25, h * 0.72);
  p.setPen(QPen(QColor(0x5a, 0xa9, 0xff), h * 0.09));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(screen, h * 0.1, h * 0.1);
  TransportIcons::paint(p, screen.adjusted(h * 0.2, h * 0.16, -h * 0.2, -h * 0.16), TransportIcons::Glyph::Play,
                        QColor(0xff, 0xd2, 0x4a));
  QFont f(QStringLiteral("Arial"));
  f.setBold(true);
  f.setPixelSize(int(h * 0.62));
  p.setFont(f);
  p.setPen(QColor(0xf4, 0xf6, 0xfa));
  p.drawText(QRectF(screen.right() + h * 0.22, 0, size.width() - screen.right() - h * 0.22, h),
             Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("ZELTO"));
  return img;
}

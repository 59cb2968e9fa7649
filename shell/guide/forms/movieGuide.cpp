// The guide form: the provider's guide page in a browser, a hidden second browser that loads each
// page first, the click forwarder wired to every "clip_control" item after each load, and the item
// panel with the state text and per-item buttons.
#include "shell/guide/forms/movieGuide.h"

#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QProgressBar>
#include <QVariantMap>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <algorithm>
#include <utility>

#include "shell/guide/forms/PageCover.h"
#include "shell/guide/forms/clsForward.h"
#include "shell/session/forms/WindowStack.h"

namespace {

// The channel and the wiring live in a world of their own: the page's scripts see none of it.
constexpr quint32 kBridgeWorld = QWebEngineScript::ApplicationWorld;

// Connects the bridge world to the forwarder as soon as a document exists. The channel opens a
// moment after the page; a click in that moment is handed on once it is open, not lost.
const char* const kChannelBootstrap = R"JS(
new QWebChannel(qt.webChannelTransport, function (channel) {
  window.kelvoForwarder = channel.objects.clickForwarder;
  if (window.kelvoClickWaiting) {
    window.kelvoClickWaiting = false;
    window.kelvoForwarder.My_Default_Method();
  }
});
)JS";

// Every "clip_control" element's click goes to the forwarder; the count goes back to the form.
const char* const kWireItems = R"JS(
(function () {
  var items = document.getElementsByName("clip_control");
  var forward = function () {
    if (window.kelvoForwarder) window.kelvoForwarder.My_Default_Method();
    else window.kelvoClickWaiting = true;
    return 0;
  };
  for (var i = 0; i < items.length; ++i) items[i].onclick = forward;
  return items.length;
})()
)JS";

// What the visible browser holds until the provider's first page.
QUrl emptyPage() { return QUrl(QStringLiteral("about:blank")); }

QString readFieldsScript() {
  QStringList names;
  for (const MediaInfo::PageField& f : MediaInfo::pageFields()) names << QStringLiteral("\"%1\"").arg(f.field);
  // One round for every field: the values of the elements that exist, by name.
  return QStringLiteral(R"JS(
(function () {
  var names = [%1];
  var out = {};
  names.forEach(function (name) {
    var element = document.getElementsByName(name)[0];
    if (element && typeof element.value === "string") out[name] = element.value;
  });
  return out;
})()
)JS")
      .arg(names.join(u','));
}

// Each item's own fields, in page order: an item carries them as data-c_* attributes, or as named
// elements inside it.
QString readItemsScript() {
  QStringList names;
  for (const MediaInfo::PageField& f : MediaInfo::pageFields()) names << QStringLiteral("\"%1\"").arg(f.field);
  return QStringLiteral(R"JS(
(function () {
  var names = [%1];
  return Array.prototype.map.call(document.getElementsByName("clip_control"), function (item) {
    var out = {};
    names.forEach(function (name) {
      var value = item.getAttribute("data-" + name);
      if (value === null) {
        var inner = item.querySelector("[name='" + name + "']");
        if (inner && typeof inner.value === "string") value = inner.value;
      }
      if (value !== null) out[name] = value;
    });
    return out;
  });
})()
)JS")
      .arg(names.join(u','));
}

QString qWebChannelSource() {
  QFile f(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QWebEngineView* darkBrowser(QWidget* parent) {
  auto* view = new QWebEngineView(parent);
  view->page()->setBackgroundColor(movieGuide::pageBackground());
  return view;
}

struct ButtonSpec {
  GuidePanelModel::Button button;
  const char* name;
  const char* caption;
  const char* tip;
};
const ButtonSpec kButtons[] = {
    {GuidePanelModel::Button::Play, "MLplay", "Play", "Play the title"},
    {GuidePanelModel::Button::Download, "MLdownload", "Download", "Download the title into the movie cache"},
    {GuidePanelModel::Button::Preview, "previewbt", "Preview", "Play the part downloaded so far"},
    {GuidePanelModel::Button::StopDownload, "stopDownload", "Cancel download", "Stop the running download"},
    {GuidePanelModel::Button::AddToPlaylist, "MLFavour", "Add to playlist", "Add the title to the media library"},
    {GuidePanelModel::Button::Delete, "MLDelete", "Delete", "Delete the title from the movie cache"},
    {GuidePanelModel::Button::ViewQueue, "view_queue", "Download queue", "Show the titles waiting to download"},
};

}  // namespace

movieGuide::movieGuide(GuidePanelModel& panel, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint), panel_(panel) {
  setWindowTitle(QStringLiteral("Zelto Movie DownStream Manager"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral(
      "movieGuide { background: #0a0f1c; }"
      "QWidget#panel { background: rgba(10, 15, 28, 230); border-top: 1px solid #2b3b5c; }"
      "QLabel { color: #e8ecf4; font-size: 16px; }"
      "QLabel#second_line_status { color: #f0b429; font-weight: bold; }"
      "QPushButton { color: #e8ecf4; background: #22345a; border: 1px solid #3a5a99; border-radius: 6px;"
      " padding: 6px 14px; font-size: 15px; }"
      "QPushButton:focus, QPushButton:hover { background: #f0b429; color: #111; }"));
  setWindowOpacity(kOpacity / 255.0);

  clickForwarder_ = new clsForward(this);
  clickForwarder_->Set_Destination(this, "processEPGControlClick");
  channel_ = new QWebChannel(this);
  channel_->registerObject(QStringLiteral("clickForwarder"), clickForwarder_);

  epgBrowser_ = darkBrowser(this);
  epgBrowser_->page()->setWebChannel(channel_, kBridgeWorld);
  QWebEngineScript bridge;
  bridge.setName(QStringLiteral("kelvo-bridge"));
  bridge.setWorldId(kBridgeWorld);
  bridge.setInjectionPoint(QWebEngineScript::DocumentCreation);
  bridge.setRunsOnSubFrames(false);
  bridge.setSourceCode(qWebChannelSource() + QString::fromLatin1(kChannelBootstrap));
  epgBrowser_->page()->scripts().insert(bridge);

  connect(epgBrowser_, &QWebEngineView::loadFinished, this, [this] {
    // The empty page the browser starts with is no guide page. A page to follow that came while it
    // loaded waited for it: two loads at once leave no telling whose end is whose.
    if (emptyLoading_) {
      emptyLoading_ = false;
      if (!pendingFollow_.isEmpty()) epgBrowser_->setUrl(std::exchange(pendingFollow_, QUrl()));
      return;
    }
    visibleBusy_ = false;
    wirePage();
    // The visible browser holds the page now; the loading browser, with a renderer process of its
    // own, would only hold memory until the next refresh.
    if (following_ && !bufferBusy_ && bufferView_) {
      bufferView_->deleteLater();
      bufferView_ = nullptr;
    }
    following_ = false;
  });

  panelBar_ = new QWidget(this);
  panelBar_->setObjectName(QStringLiteral("panel"));
  panelBar_->setAttribute(Qt::WA_StyledBackground);
  auto* row = new QHBoxLayout(panelBar_);
  row->setContentsMargins(16, 8, 16, 8);
  row->setSpacing(12);
  status_ = new QLabel(panelBar_);
  status_->setObjectName(QStringLiteral("second_line_status"));
  selectedName_ = new QLabel(panelBar_);
  selectedName_->setObjectName(QStringLiteral("SelectedNameLabel"));
  selectedName_->setTextFormat(Qt::PlainText);
  row->addWidget(status_);
  row->addWidget(selectedName_);
  for (const ButtonSpec& b : kButtons) {
    auto* button = new QPushButton(QString::fromLatin1(b.caption), panelBar_);
    button->setObjectName(QString::fromLatin1(b.name));
    button->setToolTip(QString::fromLatin1(b.tip));
    button->setAutoDefault(true);  // Enter on the focused button presses it
    const GuidePanelModel::Button which = b.button;
    connect(button, &QPushButton::clicked, this, [this, which] { emit panelButtonClicked(which); });
    buttons_[int(b.button)] = button;
    row->addWidget(button);
  }
  row->addStretch(1);
  download_ = new QLabel(panelBar_);
  download_->setObjectName(QStringLiteral("currentDLLabel"));
  download_->setTextFormat(Qt::PlainText);
  // The running download's bar and figures, where the subscriber looks for the title's state.
  downloadBar_ = new QProgressBar(panelBar_);
  downloadBar_->setObjectName(QStringLiteral("downloadProgress"));
  downloadBar_->setRange(0, 100);
  downloadBar_->setTextVisible(false);
  downloadBar_->setFixedSize(kDownloadBarWidth, kDownloadBarHeight);
  downloadBar_->setStyleSheet(QStringLiteral(
      "QProgressBar { background: #0b1426; border: 1px solid #4a5d85; border-radius: 4px; }"
      "QProgressBar::chunk { background: #f0b429; border-radius: 3px; }"));
  downloadBar_->hide();
  downloadDetail_ = new QLabel(panelBar_);
  downloadDetail_->setObjectName(QStringLiteral("downloadDetail"));
  downloadDetail_->setTextFormat(Qt::PlainText);
  busy_ = new QLabel(panelBar_);
  busy_->setObjectName(QStringLiteral("busy"));
  row->addWidget(download_);
  row->addWidget(downloadBar_);
  row->addWidget(downloadDetail_);
  row->addWidget(busy_);

  exit_movieguide_ = new QPushButton(QStringLiteral("Close guide"), this);
  exit_movieguide_->setObjectName(QStringLiteral("exit_movieguide"));
  exit_movieguide_->setToolTip(QStringLiteral("close video guide window"));
  exit_movieguide_->setAutoDefault(true);
  connect(exit_movieguide_, &QPushButton::clicked, this, &movieGuide::hideGuide);

  // The library windows are reached from here: the guide is where a subscriber looks for titles.
  libraryBar_ = new QWidget(this);
  libraryBar_->setObjectName(QStringLiteral("libraryBar"));
  auto* libraryRow = new QHBoxLayout(libraryBar_);
  libraryRow->setContentsMargins(0, 0, 0, 0);
  libraryRow->setSpacing(8);
  const struct {
    const char* name;
    const char* caption;
    const char* tip;
    void (movieGuide::*signal)();
  } libraryButtons[] = {
      {"MLlibrary", "Media library", "Your playlist of downloaded titles", &movieGuide::mediaLibraryRequested},
      {"MLcache", "Movie cache", "Where downloaded titles are kept, and the space left", &movieGuide::cacheManagerRequested},
      {"MLqueue", "Downloads", "The titles waiting to download", &movieGuide::downloadQueueRequested},
  };
  for (const auto& b : libraryButtons) {
    auto* button = new QPushButton(QString::fromLatin1(b.caption), libraryBar_);
    button->setObjectName(QString::fromLatin1(b.name));
    button->setToolTip(QString::fromLatin1(b.tip));
    button->setAutoDefault(true);
    connect(button, &QPushButton::clicked, this, b.signal);
    libraryRow->addWidget(button);
  }

  cover_ = new PageCover(epgBrowser_, kBridgeWorld, pageBackground(), this);

  connect(&panel_, &GuidePanelModel::changed, this, &movieGuide::renderPanel);
  renderPanel();
  if (owner) setGeometry(owner->geometry());
}

movieGuide::~movieGuide() { delete bufferView_; }

void movieGuide::loadInBuffer(const QString& url) {
  if (!bufferView_) {
    // The loading browser is never shown; it only loads each page before the visible one follows.
    bufferView_ = darkBrowser(nullptr);
    bufferView_->setAttribute(Qt::WA_DontShowOnScreen);
    bufferView_->resize(33, 33);
    QWebEngineView* view = bufferView_;
    connect(view, &QWebEngineView::loadStarted, this, [this, view] {
      if (view == bufferView_) bufferBusy_ = true;
    });
    connect(view, &QWebEngineView::loadFinished, this, [this, view] {
      if (view != bufferView_) return;
      visibleBusy_ = true;
      bufferBusy_ = false;
      following_ = true;
      if (emptyLoading_)
        pendingFollow_ = view->url();
      else
        epgBrowser_->setUrl(view->url());
    });
  }
  bufferBusy_ = true;
  bufferView_->setUrl(QUrl(url));
}

void movieGuide::startEngine() {
  if (engineStarted_) return;
  engineStarted_ = true;
  // An empty page: its renderer takes the provider's first page as well, so the browser never
  // changes renderers in front of the subscriber (the change shows a white surface until the new
  // renderer's first frame) and the first page needs no process started for it.
  emptyLoading_ = true;
  epgBrowser_->setUrl(emptyPage());
}

void movieGuide::loadFirstPage(const QString& url) {
  firstPage_ = url;
  startEngine();
  loadInBuffer(url);
}

void movieGuide::refresh() {
  if (!firstPage_.isEmpty()) loadInBuffer(firstPage_);
}

void movieGuide::showGuide() {
  if (parentWidget()) {
    parentWidget()->activateWindow();
    setGeometry(parentWidget()->geometry());
  }
  show();
  WindowStack::raise(this);
  activateWindow();
  epgBrowser_->setFocus();
  coverUntilDrawn();
}

void movieGuide::hideGuide() {
  hide();
  // The picture is where the subscriber types next (its keys, Alt+F4 for the player). Asked from
  // the event loop, once the window manager has seen the guide go, and again a moment later: a
  // manager may turn down a request older than the key that closed the guide.
  for (const int delayMs : {0, 150, 400}) {
    QTimer::singleShot(delayMs, this, [this] {
      QWidget* owner = parentWidget();
      if (owner && owner->isVisible() && !isVisible() && !owner->isActiveWindow()) owner->activateWindow();
    });
  }
}

void movieGuide::hideEvent(QHideEvent* event) {
  cover_->uncover();
  QWidget::hideEvent(event);
}

void movieGuide::coverUntilDrawn() {
  // Without OpenGL, a page that comes back on the screen shows a white surface until the engine's
  // first frame for it; the guide's own colour covers it until then.
  cover_->coverUntilDrawn();
  panelBar_->raise();
  libraryBar_->raise();
  exit_movieguide_->raise();
}

QString movieGuide::currentLocation() const { return epgBrowser_->url().toString(); }

void movieGuide::accountCharged() {
  // The same page again: the balance in its header and its items' figures come new from the provider.
  const QUrl url = epgBrowser_->url();
  if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) return;
  loadInBuffer(url.toString());
}

void movieGuide::wirePage() {
  // Only a real page of the provider is wired; the black page in between is not.
  const QUrl url = epgBrowser_->url();
  if (url.scheme() == QLatin1String("about") || url.scheme() == QLatin1String("data")) return;
  epgBrowser_->page()->runJavaScript(QString::fromLatin1(kWireItems), kBridgeWorld, [this](const QVariant& count) {
    wiredItems_ = count.isValid() ? count.toInt() : 0;
    emit pageWired(wiredItems_);
    readPageItems();
  });
}

void movieGuide::readPageItems() {
  epgBrowser_->page()->runJavaScript(readItemsScript(), kBridgeWorld, [this](const QVariant& result) {
    QList<MediaInfo> items;
    for (const QVariant& entry : result.toList()) {
      QMap<QString, QString> values;
      const QVariantMap map = entry.toMap();
      for (auto it = map.constBegin(); it != map.constEnd(); ++it) values.insert(it.key(), it.value().toString());
      MediaInfo item;
      item.fillNeededInfo(values);
      items.append(item);
    }
    emit pageItemsRead(items);
  });
}

void movieGuide::processEPGControlClick() {
  epgBrowser_->page()->runJavaScript(readFieldsScript(), kBridgeWorld, [this](const QVariant& result) {
    QMap<QString, QString> values;
    const QVariantMap map = result.toMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) values.insert(it.key(), it.value().toString());
    MediaInfo item;
    item.fillNeededInfo(values);
    emit itemClicked(item);
  });
}

void movieGuide::renderPanel() {
  status_->setText(panel_.status());
  status_->setVisible(panel_.statusVisible() && !panel_.status().isEmpty());
  selectedName_->setText(panel_.selectedName());
  selectedName_->setVisible(panel_.selectedNameVisible() && !panel_.selectedName().isEmpty());
  bool any = status_->isVisibleTo(panelBar_) || selectedName_->isVisibleTo(panelBar_);
  for (const ButtonSpec& b : kButtons) {
    const bool on = panel_.isVisible(b.button);
    buttons_[int(b.button)]->setVisible(on);
    any = any || on;
  }
  // With a bar the figures stand beside it; without one (no size known yet) the share follows the title.
  const bool bar = !panel_.downloadTitle().isEmpty() && panel_.progress() >= 0;
  const QString download = panel_.downloadTitle().isEmpty() ? QString()
                           : bar ? panel_.downloadTitle()
                                 : panel_.downloadTitle() + QStringLiteral("  ") + panel_.percentText();
  download_->setText(download);
  download_->setVisible(!download.isEmpty());
  downloadBar_->setValue(std::clamp(panel_.progress(), 0, 100));
  downloadBar_->setVisible(bar);
  downloadDetail_->setText(panel_.progressDetail());
  downloadDetail_->setVisible(bar && !panel_.progressDetail().isEmpty());
  busy_->setText(panel_.busyText());
  busy_->setVisible(!panel_.busyText().isEmpty());
  any = any || !download.isEmpty() || !panel_.busyText().isEmpty();
  panelBar_->setVisible(any);
  setCursor(panel_.busyText().isEmpty() ? Qt::ArrowCursor : Qt::BusyCursor);
  placeOverlays();
}

void movieGuide::placeOverlays() {
  const int bar = panelBar_->isVisibleTo(this) ? panelBar_->sizeHint().height() : 0;
  epgBrowser_->setGeometry(0, 0, width(), height() - bar);
  panelBar_->setGeometry(0, height() - bar, width(), bar);
  exit_movieguide_->adjustSize();
  exit_movieguide_->move(width() - exit_movieguide_->width() - 16,
                         height() - bar - exit_movieguide_->height() - 16);
  exit_movieguide_->raise();
  libraryBar_->adjustSize();
  libraryBar_->move(exit_movieguide_->x() - libraryBar_->width() - 12, exit_movieguide_->y());
  libraryBar_->raise();
}

void movieGuide::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeOverlays();
}

void movieGuide::keyPressEvent(QKeyEvent* event) {
  // Escape closes the guide as its close button does.
  if (event->key() == Qt::Key_Escape) {
    hideGuide();
    return;
  }
  QWidget::keyPressEvent(event);
}

void movieGuide::closeEvent(QCloseEvent* event) {
  if (event->spontaneous()) {
    event->ignore();
    hideGuide();
    return;
  }
  emit closing();
  QWidget::closeEvent(event);
}

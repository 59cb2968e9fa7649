// The media library window: the playlist page in a browser, driven by keys and the mouse.
#include "shell/library/forms/mediaLibrary.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include "shell/library/PlaylistEntryHtml.h"
#include "shell/library/Recordings.h"
#include "shell/library/forms/PlaylistPageBridge.h"
#include "shell/session/General.h"
#include "shell/session/ShellPaths.h"
#include "shell/session/forms/Twips.h"
#include "shell/session/forms/WindowStack.h"
#include "shell/session/forms/popupwindow.h"

namespace {

// Large enough for a row of three buttons and a handful of titles, small enough to leave the guide
// visible around it.
constexpr int kPreferredWidth = 1000;
constexpr int kPreferredHeight = 720;

// Indexed by button number (0 play, 1 repeat, 2 exit); these are the page's element names that the
// pointer script maps back to the same numbers.
const char* const kButtonNames[MediaLibraryNavigator::kButtonCount] = {"playbutton_over", "repeatbutton_over",
                                                                       "exitbutton_over"};

// A JavaScript string literal holding text, whatever the text contains.
QString jsString(const QString& text) {
  // A JSON array of one string serialises as ["..."], with quotes and control characters escaped.
  // Dropping the first and last byte leaves a quoted literal; for example, a"b gives ["a\"b"] and
  // then "a\"b".
  const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(json.mid(1, json.size() - 2));
}

// Calling the element's own handler draws or removes the highlight in the same way as the mouse
// does.
QString handler(bool on) { return on ? QStringLiteral("onmouseover") : QStringLiteral("onmouseout"); }

}  // namespace

QString mediaLibrary::defaultSkinPath() {
  return ShellPaths::dataFile(QLatin1String(kSkinFile));
}

// A frameless tool window owned by the main window, which showMainWindow brings back.
mediaLibrary::mediaLibrary(QWidget* mainWindow, const QString& skinPath)
    : QWidget(mainWindow, Qt::Tool | Qt::FramelessWindowHint), skinPath_(skinPath) {
  setObjectName(QStringLiteral("mediaLibrary"));
  setWindowTitle(QStringLiteral("Media Library"));
  setAttribute(Qt::WA_StyledBackground);
  // A thin frame: the window has no border of its own.
  setStyleSheet(QStringLiteral("mediaLibrary { background: #2b3b5c; }"));
  message = [](const QString& text) { General::showMessage(text); };
  // The default brings the owning window to the front with the focus; it can be replaced after
  // construction.
  showMainWindow = [this] {
    if (QWidget* owner = parentWidget()) {
      owner->show();
      owner->raise();
      owner->activateWindow();
      owner->setFocus();
    }
  };

  view_ = new QWebEngineView(this);
  view_->setObjectName(QStringLiteral("PlayListView"));
  view_->setContextMenuPolicy(Qt::NoContextMenu);
  view_->page()->setBackgroundColor(QColor(0x0a, 0x0f, 0x1c));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->addWidget(view_);

  bridge_ = new PlaylistPageBridge(this);
  channel_ = new QWebChannel(this);
  channel_->registerObject(QStringLiteral("library"), bridge_);
  // The channel and the pointer script share ApplicationWorld, so only that script can reach
  // qt.webChannelTransport.
  view_->page()->setWebChannel(channel_, QWebEngineScript::ApplicationWorld);
  QWebEngineScript script;
  script.setName(QStringLiteral("kelvo-library-pointer"));
  script.setSourceCode(PlaylistPageBridge::pageScript());
  // DocumentReady lets the script attach its listeners to a finished document; it runs again on
  // every load.
  script.setInjectionPoint(QWebEngineScript::DocumentReady);
  script.setWorldId(QWebEngineScript::ApplicationWorld);
  script.setRunsOnSubFrames(false);
  view_->page()->scripts().insert(script);

  // The script calls ready once the channel is up; loadStarted clears this flag again.
  connect(bridge_, &PlaylistPageBridge::connected, this, [this] { bridgeReady_ = true; });
  connect(bridge_, &PlaylistPageBridge::pointed, this, [this](int section, int index) {
    // Sections other than 0 and 1 are ignored, so the cast always gives a known section.
    if (section == 0 || section == 1) nav_.pointAt(MediaLibraryNavigator::Section(section), index);
  });
  connect(bridge_, &PlaylistPageBridge::activated, this, [this](int section, int index) {
    if (section == 0) {
      nav_.pointAt(MediaLibraryNavigator::Section::Buttons, index);
      // The button is pressed only if the navigator has actually moved to that button after
      // pointAt.
      if (nav_.section() == MediaLibraryNavigator::Section::Buttons && nav_.index() == index) nav_.onControlClick();
    } else if (section == 1) {
      // A click on a row plays the list from that row.
      nav_.playFromEntry(index);
    }
  });
  connect(view_, &QWebEngineView::loadStarted, this, [this] {
    // While a page loads, run drops every script.
    pageLoaded_ = false;
    bridgeReady_ = false;
  });
  connect(view_, &QWebEngineView::loadFinished, this, &mediaLibrary::onLoadFinished);
  // Watching view_ lets eventFilter catch the child widgets the browser adds later.
  view_->installEventFilter(this);

  const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableSize()
                                                        : QSize(kPreferredWidth, kPreferredHeight);
  // Uses the preferred size, capped at 90% of the screen; for example, a 1280x720 screen gives
  // 1000x648.
  resize(qMin(kPreferredWidth, screen.width() * 9 / 10), qMin(kPreferredHeight, screen.height() * 9 / 10));
  Twips::centreOnScreen(this);

  // Kept absolute so that onLoadFinished can load the page again.
  skinUrl_ = QUrl::fromLocalFile(QFileInfo(skinPath_).absoluteFilePath());
  if (QFileInfo(skinPath_).isFile())
    view_->load(skinUrl_);
  else
    showMissingPage();
}

mediaLibrary::~mediaLibrary() {
  // The browser may still report a load or a key while it goes; only a whole window may hear it.
  disconnect(view_, nullptr, this, nullptr);
  delete view_;
}

void mediaLibrary::showMissingPage() {
  // Makes onLoadFinished ignore the load of this notice, whose URL is not the skin.
  missingShown_ = true;
  view_->setHtml(QStringLiteral("<html><body style='background:#0a0f1c;color:#e8ecf4;font:20px sans-serif;"
                                "padding:40px'><p>The media library page is missing:</p><p style='color:#f0b429'>") +
                 PlaylistEntryHtml::escaped(skinPath_) +
                 QStringLiteral("</p><p>Reinstall the player to get it back. Press Esc to close.</p></body></html>"));
}

void mediaLibrary::onLoadFinished(bool ok) {
  // The notice stays up whatever loads after it.
  if (missingShown_) return;  // the notice of a missing page stays
  const QUrl at = view_->url();
  // Canonical paths, so a relative path or a link to the skin counts as the skin.
  const bool onSkin = at.isLocalFile() && QFileInfo(at.toLocalFile()).canonicalFilePath() ==
                                              QFileInfo(skinPath_).canonicalFilePath();
  if (!onSkin || !ok) {
    // Something led the browser elsewhere (a file dropped on it): back to the page, once; a page
    // that will not load gets the notice instead of an endless round.
    if (returning_ || onSkin) {
      showMissingPage();
    } else {
      // Marks the single attempt to return; a second failure within the same round shows the
      // notice.
      returning_ = true;
      view_->load(skinUrl_);
    }
    return;
  }
  // A later navigation away gets its own single attempt.
  returning_ = false;
  // Must be set before nav_.pageLoaded, or run would drop the scripts the navigator sends.
  pageLoaded_ = true;
  // The loaded page may have brought new widgets.
  watchKeys();
  nav_.pageLoaded();
  emit pageReady();
}

void mediaLibrary::showLibrary() {
  show();
  WindowStack::raise(this);
  activateWindow();
  // Catches widgets the browser created while the window was hidden.
  watchKeys();
  view_->setFocus();
}

bool mediaLibrary::FileExists(QString& name) const { return General::FileExists(name, mediaPath()); }

bool mediaLibrary::CreatePath(QString& path) { return General::CreatePath(path); }

// Keys reach the page's own widget, which the browser creates late: every widget it adds is watched.
void mediaLibrary::watchKeys() {
  for (QObject* child : view_->children())
    if (child->isWidgetType()) child->installEventFilter(this);
  // The focus proxy is the widget that receives the page's keys.
  if (QWidget* proxy = view_->focusProxy()) proxy->installEventFilter(this);
}

bool mediaLibrary::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && event->type() == QEvent::ChildAdded) {
    if (QObject* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType())
      child->installEventFilter(this);
  }
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Keys with Ctrl, Alt or Meta go on to the browser untouched.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    // Keys that handleKey does not know return false and reach the page.
    return handleKey(key->key());
  }
  return QWidget::eventFilter(watched, event);
}

void mediaLibrary::keyPressEvent(QKeyEvent* event) {
  // Covers keys sent to the window itself rather than to the browser.
  if (!handleKey(event->key())) QWidget::keyPressEvent(event);
}

// Arrows move, Enter on a button presses it and on an entry plays from there, Delete removes the
// entry, Escape leaves.
bool mediaLibrary::handleKey(int key) {
  using Section = MediaLibraryNavigator::Section;
  switch (key) {
    case Qt::Key_Left: nav_.onControlKeyLeft(); return true;
    case Qt::Key_Right: nav_.onControlKeyRight(); return true;
    case Qt::Key_Up: nav_.onControlKeyUp(); return true;
    case Qt::Key_Down: nav_.onControlKeyDown(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter on an entry plays from it; on a button it presses that button.
      if (nav_.section() == Section::Playlist)
        nav_.playFromEntry(nav_.index());
      else
        nav_.onControlClick();
      return true;
    case Qt::Key_Delete: deleteCurrent(); return true;
    case Qt::Key_Escape: nav_.MLExit(); return true;
    default: return false;
  }
}

void mediaLibrary::deleteCurrent() {
  using Section = MediaLibraryNavigator::Section;
  // Read whatever the section is; the next line rejects anything that is not a valid playlist row.
  const int i = nav_.index(Section::Playlist);
  if (nav_.section() != Section::Playlist || i < 0 || i >= nav_.playlist().size()) return;
  const MediaInfo media = nav_.playlist().at(i);
  // Entries that are not recordings, or that have no deleteRecording hook, are removed by the
  // navigator straight away.
  if (!Recordings::isRecording(media) || !deleteRecording) {
    nav_.onDelete();
    return;
  }
  // The hook may answer after the window has gone; self is then null and the callback does
  // nothing.
  QPointer<mediaLibrary> self(this);
  // Removes by name rather than by row, since the list may have changed before the answer arrives.
  deleteRecording(media, [self, name = media.remoteFileName] {
    if (self) self->nav_.removeTitle(name);
  });
}

void mediaLibrary::run(const QString& script) {
  // A page still loading gets everything again from the navigator once it is ready.
  if (pageLoaded_) view_->page()->runJavaScript(script);
}

void mediaLibrary::highlightButton(int button, bool on) {
  // Guards the kButtonNames lookup against numbers the page did not send.
  if (button < 0 || button >= MediaLibraryNavigator::kButtonCount) return;
  // For example, button 1 with on true calls repeatbutton_over's onmouseover.
  run(QStringLiteral("(function(){var e=document.getElementsByName('%1')[0];if(e&&e.%2)e.%2();})();")
          .arg(QLatin1String(kButtonNames[button]), handler(on)));
}

void mediaLibrary::highlightEntry(int index, bool on) {
  // Finds the row's cell by its place among the selectionControl elements; a highlighted row is
  // scrolled into view only as far as needed.
  run(QStringLiteral("(function(){var e=document.querySelectorAll('[id=selectionControl]')[%1];"
                     "if(!e)return;if(e.%2)e.%2();%3})();")
          .arg(index)
          .arg(handler(on), on ? QStringLiteral("e.scrollIntoView({block:'nearest'});") : QString()));
}

void mediaLibrary::insertRow(const QString& cellHtml) {
  // The cell is passed as a string literal and set as innerHTML, so it is the escaping done by
  // cell() that keeps a title shown as text.
  run(QStringLiteral("(function(){var t=document.getElementById('myPlayList');"
                     "if(t)t.insertRow(-1).insertCell(0).innerHTML=%1;})();")
          .arg(jsString(cellHtml)));
}

void mediaLibrary::deleteRow(int index) {
  run(QStringLiteral("(function(){var t=document.getElementById('myPlayList');"
                     "if(t&&%1<t.rows.length)t.deleteRow(%1);})();")
          .arg(index));
}

void mediaLibrary::setRepeatText(const QString& text) {
  // textContent shows the text as it is, never as markup.
  run(QStringLiteral("(function(){var e=document.getElementById('MLRepeat');if(e)e.textContent=%1;})();")
          .arg(jsString(text)));
}

void mediaLibrary::showMessage(const QString& text) {
  if (message) message(text);
}

void mediaLibrary::playList(const QList<MediaInfo>& titles) {
  // With no hook set, nothing plays.
  if (loadThisPlayList) loadThisPlayList(titles);
}

void mediaLibrary::setPlayListRepeat(bool repeat) {
  if (setPlayListToRepeat) setPlayListToRepeat(repeat);
}

void mediaLibrary::leaveLibrary() {
  // The main window comes up before the library hides, so the focus has a window to go to.
  if (showMainWindow) showMainWindow();
  hide();
}

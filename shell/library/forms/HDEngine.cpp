// The movie cache manager: the volume that holds the cache, its space, and moving the cache.
#include "shell/library/forms/HDEngine.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

#include "shell/library/CacheSpaceText.h"
#include "shell/library/SystemVolumeQuery.h"
#include "shell/session/forms/Twips.h"
#include "shell/session/forms/popupwindow.h"

namespace {
constexpr const char* kWaiting = "\u2026";  // shown while the system answers
}

// With no query given, the dialog asks the system through SystemVolumeQuery; tests pass their own
// query instead.
HDEngine::HDEngine(std::shared_ptr<const VolumeQuery> volumes, QWidget* parent)
    : QDialog(parent), volumes_(volumes ? std::move(volumes) : std::make_shared<SystemVolumeQuery>()) {
  setObjectName(QStringLiteral("HDEngine"));
  setWindowTitle(QStringLiteral("MOVIE CACHE MANAGER"));
  setModal(false);
  // Can be replaced after construction; showSpace checks it before each call.
  message = [](const QString& text) { General::showMessage(text); };
  setStyleSheet(QStringLiteral(
      "HDEngine { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #1b2a4a, stop:1 #0a0f1c); }"
      "QLabel { color: #e8ecf4; font-size: 15px; }"
      "QLabel#heading { color: #f0b429; font-size: 20px; font-weight: bold; letter-spacing: 1px; }"
      "QLabel#HDlabel, QLabel#totalSizeLabel, QLabel#freeSpaceLabel { font-weight: bold; }"
      "QLabel#cacheFolderLabel { color: #8fa6d6; }"
      "QLabel#lowSpaceNote { color: #ff9f43; }"
      "QComboBox { background: #16223c; color: #e8ecf4; border: 1px solid #2b3b5c; border-radius: 6px;"
      "  padding: 6px 10px; font-size: 15px; min-width: 260px; }"
      "QComboBox:focus { border-color: #f0b429; }"
      "QComboBox QAbstractItemView { background: #16223c; color: #e8ecf4; selection-background-color: #f0b429;"
      "  selection-color: #111; }"
      "QPushButton { background: #16223c; color: #e8ecf4; border: 2px solid #22345a; border-radius: 8px;"
      "  padding: 8px 18px; font-size: 15px; }"
      "QPushButton:hover, QPushButton:focus { border-color: #f0b429; }"
      "QPushButton:default { background: #f0b429; color: #111; border-color: #ffd36b; }"
      "QPushButton:disabled { background: #121b30; color: #5b6b8c; border-color: #1b2a4a; }"));

  auto* heading = new QLabel(QStringLiteral("MOVIE CACHE MANAGER"), this);
  heading->setObjectName(QStringLiteral("heading"));

  hdLabel_ = new QLabel(this);
  hdLabel_->setObjectName(QStringLiteral("HDlabel"));
  currentHDLabel_ = new QLabel(this);
  currentHDLabel_->setObjectName(QStringLiteral("currentHDLabel"));
  // Never shown; its text is the root of the cache's volume, which updateButton compares with the
  // selection.
  currentHDLabel_->hide();
  auto* using1 = new QLabel(QStringLiteral("Currently using "), this);
  auto* using2 = new QLabel(QStringLiteral("drive for movie cache"), this);
  auto* usingRow = new QHBoxLayout;
  usingRow->setSpacing(6);
  usingRow->addWidget(using1);
  usingRow->addWidget(hdLabel_);
  usingRow->addWidget(using2);
  usingRow->addStretch();

  cacheFolderLabel_ = new QLabel(this);
  cacheFolderLabel_->setObjectName(QStringLiteral("cacheFolderLabel"));
  cacheFolderLabel_->setWordWrap(true);
  cacheFolderLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  hd_ = new QComboBox(this);
  hd_->setObjectName(QStringLiteral("HD"));
  hd_->setToolTip(QStringLiteral("Mounted volumes that can hold the movie cache"));
  totalSizeLabel_ = new QLabel(this);
  totalSizeLabel_->setObjectName(QStringLiteral("totalSizeLabel"));
  freeSpaceLabel_ = new QLabel(this);
  freeSpaceLabel_->setObjectName(QStringLiteral("freeSpaceLabel"));
  // Made visible only by showSpace, when the shown volume is valid and low on space.
  lowSpaceNote_ = new QLabel(QStringLiteral("Less than 1GB left: free up space there or pick another drive."), this);
  lowSpaceNote_->setObjectName(QStringLiteral("lowSpaceNote"));
  lowSpaceNote_->setWordWrap(true);
  lowSpaceNote_->hide();

  auto* form = new QFormLayout;
  form->setHorizontalSpacing(14);
  form->setVerticalSpacing(10);
  auto* driveCaption = new QLabel(QStringLiteral("&Drive:"), this);
  // The buddy lets Alt+D move the focus to the drive list.
  driveCaption->setBuddy(hd_);
  form->addRow(QStringLiteral("Cache folder:"), cacheFolderLabel_);
  form->addRow(driveCaption, hd_);
  form->addRow(QStringLiteral("Total Size:"), totalSizeLabel_);
  form->addRow(QStringLiteral("Free hardddrive space:"), freeSpaceLabel_);

  changeHDButton_ = new QPushButton(QStringLiteral("&Use this drive"), this);
  changeHDButton_->setObjectName(QStringLiteral("changeHDButton"));
  changeHDButton_->setToolTip(QStringLiteral("Store the movies on the drive picked above"));
  // Enter presses "Use this drive"; Close has no auto-default, so focusing it does not take Enter
  // away from the default button.
  changeHDButton_->setDefault(true);
  hdClose_ = new QPushButton(QStringLiteral("Close"), this);
  hdClose_->setObjectName(QStringLiteral("HDClose"));
  hdClose_->setToolTip(QStringLiteral("close window"));
  hdClose_->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(changeHDButton_);
  buttons->addWidget(hdClose_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->setSpacing(12);
  layout->addWidget(heading);
  layout->addLayout(usingRow);
  layout->addWidget(currentHDLabel_);
  layout->addLayout(form);
  layout->addWidget(lowSpaceNote_);
  layout->addStretch();
  layout->addLayout(buttons);
  setMinimumWidth(520);

  // Each new selection asks for that volume's space. showVolumes blocks this signal while it
  // refills the list.
  connect(hd_, &QComboBox::currentIndexChanged, this, [this] { querySelected(); });
  connect(changeHDButton_, &QPushButton::clicked, this, &HDEngine::changeDrive);
  connect(hdClose_, &QPushButton::clicked, this, &QWidget::hide);
  // The list is still empty, so the button starts disabled.
  updateButton();
}

// The result is shared by the worker and the finished handler.
template <typename Result>
void HDEngine::offUiThread(std::function<Result()> work, std::function<void(const Result&)> done) {
  // A mount that hangs (a lost network share) must not freeze the window: the system is asked on a
  // thread of its own, and the answer comes back only while this window still exists.
  auto result = std::make_shared<Result>();
  // The worker fills result on its own thread. finished is emitted only after the worker has
  // returned, so the handler always reads a complete answer.
  QThread* thread = QThread::create([work = std::move(work), result] { *result = work(); });
  // pending_ counts running queries; isBusy, and so the button, depends on it.
  ++pending_;
  // finished comes from the worker thread, so this handler is queued and runs done on the window's
  // thread.
  connect(thread, &QThread::finished, this, [this, done = std::move(done), result] {
    --pending_;
    done(*result);
    // Called again after each answer, so the button is enabled again once pending_ is back at 0.
    updateButton();
  });
  // Each thread deletes itself once it has finished.
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start();
}

void HDEngine::reload() {
  // Numbers this query. If the user picks another drive before the answer arrives, querySelected
  // takes the next number and showVolumes drops this answer.
  const quint64 seq = ++seq_;
  // With no mediaPath hook, the path is empty.
  const QString path = mediaPath ? mediaPath() : QString();
  cacheFolderLabel_->setText(path);
  totalSizeLabel_->setText(QString::fromUtf8(kWaiting));
  freeSpaceLabel_->setText(QString::fromUtf8(kWaiting));
  updateButton();
  struct Answer {
    QList<VolumeInfo> all;
    VolumeInfo current;
  };
  // The worker holds its own reference, so the query outlives a dialog that goes away while the
  // answer is awaited.
  auto volumes = volumes_;
  // The list and the cache's volume come from one thread, one after the other; the reply carries
  // the path and seq of this call.
  offUiThread<Answer>([volumes, path] { return Answer{volumes->volumes(), volumes->volumeAt(path)}; },
                      [this, path, seq](const Answer& a) { showVolumes(a.all, a.current, path, seq); });
}

void HDEngine::showVolumes(const QList<VolumeInfo>& all, const VolumeInfo& current, const QString& path,
                           quint64 seq) {
  // An answer to an older query changes nothing.
  if (seq != seq_) return;
  QList<VolumeInfo> list = all;
  // The cache's own volume is always offered, even where the list leaves such volumes out.
  const auto holds = [&](const VolumeInfo& v) { return v.rootPath == current.rootPath; };
  // For example, a read-only volume that isCacheCandidate leaves out is put first. An invalid
  // current volume is not added, so findData finds nothing and the list has no selection.
  if (current.valid && std::none_of(list.cbegin(), list.cend(), holds)) list.prepend(current);

  {
    // Without the blocker, each change of index would call querySelected, which bumps seq_ and
    // would make showSpace below drop the cache's own volume.
    const QSignalBlocker block(hd_);
    hd_->clear();
    for (const VolumeInfo& v : list) hd_->addItem(v.displayText(), v.rootPath);
    hd_->setCurrentIndex(hd_->findData(current.rootPath));
  }
  // Set even when current is invalid, so updateButton compares the selection with whatever root
  // the system reported.
  currentHDLabel_->setText(current.rootPath);
  // Shows "?" when the system could not read the cache's volume.
  hdLabel_->setText(current.valid ? current.rootPath : QStringLiteral("?"));
  cacheFolderLabel_->setText(path);
  // Passes the same seq, which still matches because the signals were blocked.
  showSpace(current, seq);
}

void HDEngine::showSpace(const VolumeInfo& volume, quint64 seq) {
  if (seq != seq_) return;
  // An invalid volume clears the waiting ellipsis and leaves the labels empty.
  totalSizeLabel_->setText(volume.valid ? CacheSpaceText::sizeText(volume.bytesTotal) : QString());
  freeSpaceLabel_->setText(volume.valid ? CacheSpaceText::sizeText(volume.bytesFree) : QString());
  // The warning follows every valid low answer, so each reload or pick of a low volume shows the
  // pop-up again.
  const bool low = volume.valid && CacheSpaceText::isLow(volume.bytesFree);
  lowSpaceNote_->setVisible(low);
  if (low && message) message(CacheSpaceText::lowSpaceWarning());
  // Emitted for invalid volumes too: the labels no longer wait.
  emit spaceShown();
}

void HDEngine::querySelected() {
  const QString root = selectedRoot();
  // Any later reload or pick makes this answer stale.
  const quint64 seq = ++seq_;
  totalSizeLabel_->setText(QString::fromUtf8(kWaiting));
  freeSpaceLabel_->setText(QString::fromUtf8(kWaiting));
  updateButton();
  // Copied for the same reason as in reload.
  auto volumes = volumes_;
  offUiThread<VolumeInfo>([volumes, root] { return volumes->volumeAt(root); },
                          [this, seq](const VolumeInfo& v) { showSpace(v, seq); });
}

QString HDEngine::selectedRoot() const { return hd_->currentData().toString(); }

void HDEngine::updateButton() {
  const QString root = selectedRoot();
  // Only a selection that differs from the cache's current root is a move.
  const bool other = !root.isEmpty() && root != currentHDLabel_->text();
  // Also needs the changeDataPath hook and no running query, so a move never starts on labels that
  // are still waiting.
  changeHDButton_->setEnabled(bool(changeDataPath) && other && !isBusy());
}

void HDEngine::changeDrive() {
  const QString root = selectedRoot();
  if (root.isEmpty() || !changeDataPath) return;
  // Its result is not used: reload reads the place again either way.
  changeDataPath(root);
  // Whatever the answer, the labels show where the cache now is.
  reload();
}

void HDEngine::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Centred only on the first show.
  if (!placed_) {  // later shows keep where the subscriber put it
    Twips::centreOnScreen(this);
    placed_ = true;
  }
  // Every show reads the volumes again and puts the focus on the list for the keyboard.
  reload();
  hd_->setFocus();
}

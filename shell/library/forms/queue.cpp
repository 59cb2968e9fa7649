// The download queue window: the titles waiting behind the running download, and removing one.
#include "shell/library/forms/queue.h"

#include <QAbstractItemModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/session/forms/Twips.h"

queue::queue(QAbstractItemModel* titles, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("queue"));
  setWindowTitle(QStringLiteral("Download Queue"));
  setModal(false);
  setStyleSheet(QStringLiteral(
      "queue { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #1b2a4a, stop:1 #0a0f1c); }"
      "QLabel { color: #e8ecf4; font-size: 15px; }"
      "QLabel#heading { color: #f0b429; font-size: 20px; font-weight: bold; letter-spacing: 1px; }"
      "QLabel#emptyNote { color: #8fa6d6; }"
      "QListView { background: #121b30; color: #e8ecf4; border: 1px solid #2b3b5c; border-radius: 8px;"
      "  padding: 6px; outline: none; }"
      "QListView::item { padding: 8px 10px; border-radius: 6px; }"
      "QListView::item:selected { background: #f0b429; color: #111; }"
      "QListView::item:hover:!selected { background: #1d3157; }"
      "QPushButton { background: #16223c; color: #e8ecf4; border: 2px solid #22345a; border-radius: 8px;"
      "  padding: 8px 18px; font-size: 15px; }"
      "QPushButton:hover, QPushButton:focus { border-color: #f0b429; }"
      "QPushButton:disabled { background: #121b30; color: #5b6b8c; border-color: #1b2a4a; }"));

  auto* heading = new QLabel(QStringLiteral("Waiting to download"), this);
  heading->setObjectName(QStringLiteral("heading"));

  list_ = new QListView(this);
  list_->setObjectName(QStringLiteral("movieNameList"));
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setUniformItemSizes(true);
  QFont font(QStringLiteral("Lucida Sans Unicode"));
  // Where that face is missing, faces of the same build that cover as many scripts.
  font.setFamilies({QStringLiteral("Lucida Sans Unicode"), QStringLiteral("DejaVu Sans"),
                    QStringLiteral("Liberation Sans"), QStringLiteral("Noto Sans CJK KR")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(13);
  list_->setFont(font);
  list_->installEventFilter(this);

  empty_ = new QLabel(QStringLiteral("No titles are waiting: the queue is empty."), this);
  empty_->setObjectName(QStringLiteral("emptyNote"));
  empty_->setAlignment(Qt::AlignCenter);

  remove_ = new QPushButton(QStringLiteral("&Remove from queue"), this);
  remove_->setObjectName(QStringLiteral("removeFromQueue"));
  remove_->setToolTip(QStringLiteral("Take the selected title out of the queue (Delete)"));
  remove_->setAutoDefault(false);
  close_ = new QPushButton(QStringLiteral("Close"), this);
  close_->setObjectName(QStringLiteral("close"));
  close_->setToolTip(QStringLiteral("Close window"));
  close_->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(remove_);
  buttons->addStretch();
  buttons->addWidget(close_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 18, 20, 18);
  layout->setSpacing(12);
  layout->addWidget(heading);
  layout->addWidget(list_, 1);
  layout->addWidget(empty_);
  layout->addLayout(buttons);
  resize(480, 420);

  removeQueuedTitle = [this](int row, const QString&) {
    if (model_) model_->removeRow(row);
  };
  connect(remove_, &QPushButton::clicked, this, &queue::removeSelected);
  connect(close_, &QPushButton::clicked, this, &QWidget::hide);
  setModel(titles);
}

void queue::setModel(QAbstractItemModel* titles) {
  if (model_) disconnect(model_, nullptr, this, nullptr);
  model_ = titles;
  QItemSelectionModel* old = list_->selectionModel();
  list_->setModel(titles);
  delete old;  // the view leaves its former selection model to whoever replaces the model
  if (titles) {
    connect(titles, &QAbstractItemModel::rowsInserted, this, &queue::updateState);
    connect(titles, &QAbstractItemModel::rowsRemoved, this, &queue::updateState);
    connect(titles, &QAbstractItemModel::modelReset, this, &queue::updateState);
    connect(titles, &QObject::destroyed, this, [this] {
      model_ = nullptr;
      updateState();
    });
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &queue::updateState);
  }
  updateState();
}

void queue::removeSelected() {
  if (!model_) return;
  const QModelIndex current = list_->currentIndex();
  if (!current.isValid() || !list_->selectionModel()->isSelected(current)) return;
  const int row = current.row();
  const QString title = current.data().toString();
  if (removeQueuedTitle) removeQueuedTitle(row, title);
  // The next line takes the selection, so Delete can go on down the list.
  const int rows = model_ ? model_->rowCount() : 0;
  if (rows > 0) {
    const QModelIndex next = model_->index(qMin(row, rows - 1), 0);
    list_->setCurrentIndex(next);
  }
  list_->setFocus();
  updateState();
}

void queue::updateState() {
  const int rows = model_ ? model_->rowCount() : 0;
  list_->setVisible(rows > 0);
  empty_->setVisible(rows == 0);
  remove_->setEnabled(rows > 0 && list_->selectionModel() && list_->selectionModel()->hasSelection());
}

bool queue::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    removeSelected();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void queue::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!placed_) {  // later shows keep where the subscriber put it
    Twips::centreOnScreen(this);
    placed_ = true;
  }
  if (model_ && model_->rowCount() > 0 && !list_->currentIndex().isValid())
    list_->setCurrentIndex(model_->index(0, 0));
  list_->setFocus();
  updateState();
}

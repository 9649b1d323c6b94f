/*
 * Shows a LocalPathState as a path field, a stack of three pages and a list, and passes the user's
 * input back to it. The state's callback runs render(), which brings the field, the visible page
 * and the list in line with the state. A tap on a row or, in folder mode, the confirm button may
 * yield a path; both then go through pick(), which reports it and closes the dialog.
 */
#include "app/sharing/ui/transfer_local_path_dialog.h"

#include "app/controls/ui/icon_button.h"

#include <utility>

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace sharing::detail {

namespace {

// The values are page indexes in pages_ and must match the order of the addWidget() calls in the
// constructor: spinner, failure label, list.
enum Page { kListing = 0, kFailed = 1, kEntries = 2 };

// Enter in the path field opens the path; no push button may take it as the default.
QPushButton* plainButton(const QString& text) {
  auto* button = new QPushButton(text);
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

}  // namespace

LocalPath::LocalPath(bool folderMode, QWidget* parent, std::string start,
                     LocalPathState::Lister lister)
    : QDialog(parent) {
  setWindowTitle(folderMode ? QStringLiteral("选择保存目录") : QStringLiteral("选择发送文件"));
  auto* layout = new QVBoxLayout(this);

  auto* row = new QHBoxLayout;
  up_ = controls::iconButton(style()->standardIcon(QStyle::SP_ArrowUp), QStringLiteral("上级目录"),
                             this);
  row->addWidget(up_);
  field_ = new QLineEdit(this);
  field_->setAccessibleName(QStringLiteral("路径"));
  row->addWidget(field_, 1);
  go_ = controls::iconButton(style()->standardIcon(QStyle::SP_ArrowForward),
                             QStringLiteral("打开目录"), this);
  row->addWidget(go_);
  layout->addLayout(row);

  pages_ = new QStackedWidget(this);
  pages_->setFixedSize(490, 360);
  auto* spinner = new QProgressBar(pages_);
  spinner->setRange(0, 0);  // busy
  spinner->setTextVisible(false);
  spinner->setAccessibleName(QStringLiteral("正在读取目录"));
  auto* spinnerPage = new QWidget(pages_);
  auto* spinnerLayout = new QVBoxLayout(spinnerPage);
  spinnerLayout->addStretch();
  spinnerLayout->addWidget(spinner);
  spinnerLayout->addStretch();
  pages_->addWidget(spinnerPage);
  auto* failed = new QLabel(QStringLiteral("无法读取目录"), pages_);
  failed->setAlignment(Qt::AlignCenter);
  pages_->addWidget(failed);
  list_ = new QListWidget(pages_);
  list_->setTextElideMode(Qt::ElideRight);
  list_->setUniformItemSizes(true);
  pages_->addWidget(list_);
  layout->addWidget(pages_);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* cancel = plainButton(QStringLiteral("取消"));
  buttons->addButton(cancel, QDialogButtonBox::RejectRole);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // In file mode there is no confirm button and confirm_ stays null; a pick then comes from the
  // list alone.
  if (folderMode) {
    confirm_ = plainButton(QStringLiteral("接收到此目录"));
    buttons->addButton(confirm_, QDialogButtonBox::ActionRole);
    connect(confirm_, &QPushButton::clicked, this, [this] {
      // textEdited reports only the user's edits, so the field's present text is handed over once
      // more before it is acted on.
      state_->setField(field_->text().toStdString());
      // Without a path from the state the dialog stays open.
      if (std::optional<std::string> path = state_->confirmFolder()) pick(*path);
    });
  }
  layout->addWidget(buttons);

  // textEdited is not emitted by setText(), so the text render() writes does not come back as
  // input.
  connect(field_, &QLineEdit::textEdited, this,
          [this](const QString& text) { state_->setField(text.toStdString()); });
  connect(field_, &QLineEdit::returnPressed, this, [this] {
    state_->setField(field_->text().toStdString());
    state_->openField();
  });
  connect(go_, &QToolButton::clicked, this, [this] {
    state_->setField(field_->text().toStdString());
    state_->openField();
  });
  connect(up_, &QToolButton::clicked, this, [this] { state_->openParent(); });
  // A tap may replace the list: handled once the view's own signal has returned.
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    // The row number is taken now because the item may be deleted by a list refill before the
    // queued call runs.
    const int index = list_->row(item);
    QMetaObject::invokeMethod(
        this, [this, index] { tapped(index); }, Qt::QueuedConnection);
  });

  if (start.empty()) start = startFolder();
  if (!lister) lister = backgroundLister();
  // Created last, since render() needs the widgets above. A callback during the state's
  // construction finds state_ null and is dropped; the render() call below makes up for it.
  state_ = std::make_unique<LocalPathState>(folderMode, std::move(start), std::move(lister),
                                            [this] { render(); });
  render();
}

LocalPath::~LocalPath() = default;

void LocalPath::render() {
  if (!state_) return;  // the first open() of the constructor
  const QString dir = QString::fromStdString(state_->field());
  // setText() moves the cursor to the end, so an unchanged text is left alone; otherwise a render
  // could disturb someone typing in the middle of a path.
  if (field_->text() != dir) field_->setText(dir);
  switch (state_->show()) {
    case LocalPathState::Show::listing:
      pages_->setCurrentIndex(kListing);
      break;
    case LocalPathState::Show::failed:
      pages_->setCurrentIndex(kFailed);
      break;
    case LocalPathState::Show::entries:
      pages_->setCurrentIndex(kEntries);
      break;
  }
  // Refilling the list would lose its scroll position and selection, so that happens only when the
  // entries differ.
  if (shown_ == state_->entries()) return;
  shown_ = state_->entries();
  list_->clear();
  const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
  const QIcon file = style()->standardIcon(QStyle::SP_FileIcon);
  for (const LocalEntry& entry : shown_)
    list_->addItem(new QListWidgetItem(entry.folder ? folder : file,
                                       QString::fromStdString(std::string(entryName(entry.path)))));
}

// Runs after the click, when the list may already have changed: row 7 with only 3 entries left is
// ignored. A row that still exists stands for the entry now shown there.
void LocalPath::tapped(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= shown_.size()) return;
  // A copy, because tap() may lead to render(), which overwrites shown_ and would invalidate a
  // reference into it.
  const LocalEntry entry = shown_[static_cast<std::size_t>(row)];
  // A returned path ends the dialog; with none it stays open.
  if (std::optional<std::string> path = state_->tap(entry)) pick(*path);
}

void LocalPath::pick(const std::string& path) {
  emit chosen(QString::fromStdString(path));
  accept();
}

}  // namespace sharing::detail

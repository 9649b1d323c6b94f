#include "app/viewer/ui/viewer_bars.h"

#include <QAction>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

#include "app/controls/ui/glyph_icon.h"
#include "app/viewer/ui/keyed_button.h"
#include "app/viewer/view_bars.h"
#include "app/viewer/viewer_state.h"

namespace viewer {

using controls::Glyph;
using controls::glyphIcon;

namespace {

constexpr int kTitleShare = 3;  // the title takes at most a third of the bar

QLabel* plainLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);  // remote texts are never markup
  return label;
}

// Buttons keep the keyboard focus on the image area when clicked; Tab still reaches them.
QToolButton* textButton(QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setFocusPolicy(Qt::TabFocus);
  button->setAutoRaise(true);
  return button;
}

// An icon button; its tooltip is also its accessible name.
QToolButton* iconButton(QWidget* parent, QStyle::StandardPixmap icon) {
  QToolButton* button = textButton(parent);
  button->setIcon(parent->style()->standardIcon(icon));
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  return button;
}

// An icon button with one of our glyphs, in the bar's text colour.
QToolButton* glyphButton(QWidget* parent, Glyph glyph) {
  QToolButton* button = textButton(parent);
  button->setIcon(glyphIcon(glyph, parent->palette().color(QPalette::ButtonText)));
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  return button;
}

void setTip(QToolButton* button, const QString& tip) {
  button->setToolTip(tip);
  button->setText(tip);  // the icon-only style hides the text; accessibility reads it
  button->setAccessibleName(tip);
}

QWidget* gap(QWidget* parent, QHBoxLayout* row, bool flexible) {
  auto* widget = new QWidget(parent);
  widget->setSizePolicy(flexible ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                        QSizePolicy::Preferred);
  row->addWidget(widget, flexible ? 1 : 0);
  return widget;
}

}  // namespace

// --- Top bar -----------------------------------------------------------------------------

ViewerTopBar::ViewerTopBar(detail::OrvixViewerState& state, QWidget* parent)
    : QWidget(parent), state_(state) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 0, 12, 0);
  row->setSpacing(6);

  product_ = plainLabel(this);
  QFont bold = product_->font();
  bold.setBold(true);
  product_->setFont(bold);
  row->addWidget(product_);
  divider_ = new QFrame(this);
  divider_->setFrameShape(QFrame::VLine);
  row->addWidget(divider_);
  title_ = plainLabel(this);
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(title_, 1);

  imeSwitch_ = iconButton(this, QStyle::SP_BrowserReload);
  connect(imeSwitch_, &QToolButton::clicked, this, [this] {
    state_.switchIme();
    emit refocus();
  });
  row->addWidget(imeSwitch_);
  keysMode_ = textButton(this);
  connect(keysMode_, &QToolButton::clicked, this, [this] {
    state_.setMacKeys(!state_.input().macKeys());
    emit refocus();
  });
  row->addWidget(keysMode_);
  appSwitch_ = iconButton(this, QStyle::SP_ArrowRight);
  connect(appSwitch_, &QToolButton::clicked, this, [this] {
    state_.shortcut("tab");
    emit refocus();
  });
  row->addWidget(appSwitch_);
  control_ = textButton(this);
  control_->setCheckable(true);  // checked while control is on: the bar's colours swapped
  control_->setObjectName(QStringLiteral("controlButton"));
  control_->setStyleSheet(QStringLiteral(
      "QToolButton#controlButton { border: 1px solid palette(mid); border-radius: 6px;"
      " padding: 3px 10px; color: palette(button-text); }"
      "QToolButton#controlButton:hover { background: palette(button); }"
      "QToolButton#controlButton:checked { background: palette(button-text);"
      " color: palette(window); border-color: palette(button-text); }"));
  connect(control_, &QToolButton::clicked, this, [this] {
    state_.toggleControl();
    render(width());
  });
  row->addWidget(control_);
  readOnly_ = plainLabel(this);
  row->addWidget(readOnly_);
  flexGap_ = gap(this, row, true);
  fixedGap_ = gap(this, row, false);

  resolution_ = iconButton(this, QStyle::SP_ComputerIcon);  // a monitor
  setTip(resolution_, QStringLiteral("分辨率"));
  resolution_->setPopupMode(QToolButton::InstantPopup);
  resolutionMenu_ = new QMenu(resolution_);
  resolution_->setMenu(resolutionMenu_);
  connect(resolutionMenu_, &QMenu::aboutToShow, this, &ViewerTopBar::fillResolutionMenu);
  row->addWidget(resolution_);

  for (int level = 0; level < 3; ++level) {
    auto* button = new KeyedButton(this);
    button->setFocusPolicy(Qt::TabFocus);
    button->setAutoRaise(true);
    button->setCheckable(true);  // the current level is checked
    connect(button, &QToolButton::clicked, this, [this, level] {
      state_.zoom(level);
      render(width());
    });
    row->addWidget(button);
    zoom_[static_cast<std::size_t>(level)] = button;
  }
  pauseGap_ = gap(this, row, false);
  pause_ = glyphButton(this, Glyph::pause);
  connect(pause_, &QToolButton::clicked, this, [this] { state_.toggle(); });
  row->addWidget(pause_);
}

void ViewerTopBar::setLogo(QWidget* logo) {
  delete logo_;
  logo_ = logo;
  if (logo_ == nullptr) return;
  static_cast<QHBoxLayout*>(layout())->insertWidget(0, logo_);
  shown_.reset();  // the logo's visibility is still to be set
  render(width());
}

void ViewerTopBar::render(int width) {
  const TopBar bar = topBar(state_.barFacts(width));
  // A click toggles a checkable button on its own: its state follows the bar every time.
  control_->setChecked(bar.controlInverted);
  for (std::size_t i = 0; i < zoom_.size(); ++i) zoom_[i]->setChecked(bar.zoom[i].highlighted);
  // The same bar at the same width in the same title font: nothing else to touch (the
  // screen renders the bars after every change of its state, mostly for other things).
  if (shown_ == bar && width == shownWidth_ && title_->font() == titleFont_) return;
  shown_ = bar;
  shownWidth_ = width;
  setFixedHeight(bar.height);

  if (logo_ != nullptr) logo_->setVisible(bar.brandShown);
  product_->setVisible(bar.brandShown);
  divider_->setVisible(bar.brandShown);
  title_->setVisible(bar.brandShown);
  if (bar.brandShown) {
    product_->setText(bar.productName);
    // Measuring the title costs more than the rest of the bar: only when it or the room
    // for it changed.
    const int room = width / kTitleShare;
    if (bar.title != fullTitle_ || room != titleRoom_ || title_->font() != titleFont_) {
      title_->setText(title_->fontMetrics().elidedText(bar.title, Qt::ElideRight, room));
      title_->setToolTip(bar.title);
      title_->setAccessibleName(bar.title);
      fullTitle_ = bar.title;
      titleRoom_ = room;
      titleFont_ = title_->font();
    }
  }

  imeSwitch_->setVisible(bar.imeSwitchShown);
  setTip(imeSwitch_, bar.imeSwitchTooltip);
  keysMode_->setVisible(bar.keysModeShown);
  keysMode_->setText(bar.keysModeText);
  keysMode_->setToolTip(bar.keysModeTooltip);
  appSwitch_->setVisible(bar.appSwitchShown);
  setTip(appSwitch_, bar.appSwitchTooltip);

  control_->setVisible(bar.controlButtonShown);
  readOnly_->setVisible(!bar.controlButtonShown);
  if (bar.controlButtonShown) {
    control_->setText(bar.controlText);
  } else {
    readOnly_->setText(bar.controlText);
  }
  flexGap_->setVisible(bar.flexibleGap);
  fixedGap_->setVisible(!bar.flexibleGap);
  fixedGap_->setFixedWidth(bar.gap);

  resolution_->setVisible(bar.resolutionMenuShown);
  for (std::size_t i = 0; i < zoom_.size(); ++i) {
    const ZoomButton& z = bar.zoom[i];
    KeyedButton* button = zoom_[i];
    button->setVisible(bar.zoomShown);
    button->setText(z.label);
    button->setKeyName(bar.keyNameShown ? z.keyName : QString());
    button->setToolTip(z.tooltip);
    button->setFixedSize(bar.zoomButtonSize);
  }
  pauseGap_->setFixedWidth(bar.pauseGap);
  // A new icon (looked up, and the button laid out again) only when it changes.
  if (pauseShowsPlay_ != bar.pauseShowsPlay) {
    pause_->setIcon(glyphIcon(bar.pauseShowsPlay ? Glyph::play : Glyph::pause,
                              palette().color(QPalette::ButtonText)));
    pauseShowsPlay_ = bar.pauseShowsPlay;
  }
  setTip(pause_, bar.pauseTooltip);
}

void ViewerTopBar::fillResolutionMenu() {
  resolutionMenu_->clear();
  const OrvixFrame* frame = state_.shownFrame();
  if (!frame || !frame->displayModes) return;
  const QImage image = state_.image();
  menuModel_.emplace(
      *frame->displayModes, image.width(), image.height(), state_.control() && frame->desktop,
      state_.wantedQuality(), [this](int cap) { state_.setQuality(cap); },
      [this](std::optional<DisplayMode> mode) { state_.setMode(std::move(mode)); });
  ResolutionMenuModel::Size pixels;
  if (const QScreen* screen = this->screen()) {
    const QSizeF size = QSizeF(screen->size()) * screen->devicePixelRatio();
    pixels = {size.width(), size.height()};
  }
  const QSize window = this->window()->size();
  const ResolutionMenuModel::Size windowSize{static_cast<double>(window.width()),
                                             static_cast<double>(window.height())};
  for (const MenuItem& item : menuModel_->items(pixels, windowSize)) {
    const QString label = QString::fromStdString(item.label);
    switch (item.kind) {
      case MenuItem::Kind::divider:
        resolutionMenu_->addSeparator();
        break;
      case MenuItem::Kind::heading: {
        QAction* heading = resolutionMenu_->addAction(label);
        heading->setEnabled(false);
        break;
      }
      case MenuItem::Kind::choice: {
        // The note shows at the right, where menus put key names.
        const QString text = item.note.empty()
                                 ? label
                                 : label + QLatin1Char('\t') + QString::fromStdString(item.note);
        QAction* action = resolutionMenu_->addAction(text);
        action->setCheckable(item.selected);
        action->setChecked(item.selected);
        action->setEnabled(item.enabled);
        connect(action, &QAction::triggered, this, [this, item] {
          if (menuModel_) menuModel_->choose(item);
        });
        break;
      }
    }
  }
}

// --- Footer ------------------------------------------------------------------------------

ViewerFooter::ViewerFooter(detail::OrvixViewerState& state, QWidget* parent)
    : QWidget(parent), state_(state) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 0, 12, 0);
  row->setSpacing(4);
  // Small type; the UI fonts' digits are all of one width, so the figures do not jitter.
  QFont small = font();
  small.setFamilies({QStringLiteral("Roboto"), QStringLiteral("Noto Sans CJK SC")});
  small.setPointSizeF(small.pointSizeF() * 0.85);
  setFont(small);

  dot_ = plainLabel(this);
  dot_->setText(QStringLiteral("●"));
  dot_->setObjectName(QStringLiteral("statusDot"));
  dot_->setAccessibleName(QStringLiteral("状态"));
  row->addWidget(dot_);
  status_ = plainLabel(this);
  row->addWidget(status_);
  size_ = plainLabel(this);
  row->addWidget(size_);
  copyFollow_ = iconButton(this, QStyle::SP_DialogApplyButton);
  copyFollow_->setCheckable(true);
  connect(copyFollow_, &QToolButton::clicked, this, [this] {
    state_.clipboard().toggleReceiveCopies();
    render(width());
  });
  row->addWidget(copyFollow_);
  clip_ = glyphButton(this, clipGlyph_);
  clipMenu_ = new QMenu(clip_);
  connect(clip_, &QToolButton::clicked, this, [this] {
    if (state_.clipboard().control().copyButton) state_.clipboard().copyReceived();
  });
  row->addWidget(clip_);
  sound_ = iconButton(this, QStyle::SP_MediaVolume);
  connect(sound_, &QToolButton::clicked, this, [this] { state_.toggleAudio(); });
  row->addWidget(sound_);
  scope_ = plainLabel(this);
  row->addWidget(scope_);
  row->addStretch(1);
  kind_ = plainLabel(this);
  row->addWidget(kind_);
  controls_ = plainLabel(this);
  row->addWidget(controls_);
  bytes_ = new FigureLabel(this);
  row->addWidget(bytes_);
  latency_ = textButton(this);
  connect(latency_, &QToolButton::clicked, this, [this] { state_.notice(state_.statsSummary()); });
  latency_->installEventFilter(this);  // its tooltip is made when it shows
  row->addWidget(latency_);
  seq_ = new FigureLabel(this);
  row->addWidget(seq_);
  about_ = iconButton(this, QStyle::SP_MessageBoxInformation);
  connect(about_, &QToolButton::clicked, this, &ViewerFooter::aboutRequested);
  row->addWidget(about_);
}

namespace {

// The spaces around a footer text lay out the row; assistive technology reads the text.
void nameWithoutPadding(QLabel* label) {
  const QString name = label->text().trimmed();
  if (label->accessibleName() != name) label->setAccessibleName(name);
}

}  // namespace

void ViewerFooter::render(int width) {
  const Footer f = footer(state_.footerFacts(width));
  copyFollow_->setChecked(state_.clipboard().receiveCopies());  // a click toggles it alone
  std::optional<ClipboardControl> control;
  if (f.frameItems && f.clipboardShown) control = state_.clipboard().control();
  // Usually only the frame's figures changed from one render to the next: the rest is
  // touched when it changed.
  Footer unchanging = f;
  for (QString* figure : {&unchanging.bytesText, &unchanging.latencyText, &unchanging.seqText}) {
    if (!figure->isEmpty()) *figure = QStringLiteral("#");
  }
  if (shown_ != unchanging || control != shownControl_) {
    renderItems(f, control);
    shown_ = std::move(unchanging);
    shownControl_ = std::move(control);
  }
  bytesText_.set(bytes_, f.bytesText);
  latencyText_.set(latency_, f.latencyText);
  seqText_.set(seq_, f.seqText);
  nameWithoutPadding(bytes_);
  nameWithoutPadding(seq_);
}

void ViewerFooter::renderItems(const Footer& f, const std::optional<ClipboardControl>& control) {
  setFixedHeight(f.height);
  // A style sheet is parsed and applied anew on every set: only when the colour changes.
  if (statusAmber_ != f.statusAmber) {
    dot_->setStyleSheet(f.statusAmber ? QStringLiteral("QLabel#statusDot { color: #f0a020; }")
                                      : QStringLiteral("QLabel#statusDot { color: #2fbf71; }"));
    statusAmber_ = f.statusAmber;
  }
  status_->setText(f.statusText);

  size_->setVisible(f.frameItems);
  size_->setText(f.sizeText);
  copyFollow_->setVisible(f.frameItems && f.copyFollowShown);
  setTip(copyFollow_, f.copyFollowTooltip);

  clip_->setVisible(control.has_value());
  if (control) {
    setTip(clip_, control->tooltip);
    // The copy button's pages, the menu's clipboard, or its hourglass while busy.
    const Glyph glyph = control->copyButton  ? Glyph::copy
                        : control->hourglass ? Glyph::hourglass
                                             : Glyph::clipboard;
    // A new icon (and the button laid out again) only when the glyph changes.
    if (clipGlyph_ != glyph) {
      clip_->setIcon(glyphIcon(glyph, palette().color(QPalette::ButtonText)));
      clipGlyph_ = glyph;
    }
    clip_->setEnabled(control->copyButton || control->enabled);
    clipMenu_->clear();
    if (control->copyButton) {
      clip_->setMenu(nullptr);
    } else {
      const int generation = control->generation;
      connect(clipMenu_->addAction(control->writeItem), &QAction::triggered, this,
              [this, generation] { state_.clipboard().request(true, generation); });
      connect(clipMenu_->addAction(control->readItem), &QAction::triggered, this,
              [this, generation] { state_.clipboard().request(false, generation); });
      clip_->setMenu(clipMenu_);
      clip_->setPopupMode(QToolButton::InstantPopup);
    }
  }
  sound_->setVisible(f.frameItems && f.soundShown);
  setTip(sound_, f.soundTooltip);

  const auto shown = [&](const QString& text) { return f.frameItems && !text.isEmpty(); };
  const auto show = [&](QLabel* label, const QString& text) {
    label->setVisible(shown(text));
    label->setText(text);
    nameWithoutPadding(label);
  };
  show(scope_, f.scopeText);
  show(kind_, f.kindText);
  show(controls_, f.controlsText);
  bytes_->setVisible(shown(f.bytesText));  // the figures' texts: render()
  latency_->setVisible(f.frameItems && f.latencyShown);
  seq_->setVisible(shown(f.seqText));
  setTip(about_, f.aboutTooltip);
}

bool ViewerFooter::eventFilter(QObject* watched, QEvent* event) {
  // The statistics' summary costs a sort of the recent frames: made when asked for only.
  if (watched == latency_ && event->type() == QEvent::ToolTip)
    latency_->setToolTip(state_.statsSummary());
  return QWidget::eventFilter(watched, event);
}

}  // namespace viewer

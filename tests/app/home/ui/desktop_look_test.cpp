// What the viewer looks like inside the root screen's viewing page in the application's
// dark palette, offscreen, against the synthetic sharing host: the page's own colours stay
// on the page and never reach the viewer's layers, the bars' glyphs stand out, the control
// button swaps the bar's colours while control is on, the copy button is not the
// clipboard menu, the notice floats at its margins, and an inert button looks inert.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/home/local_data.h"
#include "app/home/program_calls.h"
#include "app/home/ui/desktop.h"
#include "app/home/ui/main_app.h"
#include "app/net/endpoint.h"
#include "app/net/ui_clock.h"
#include "app/sharing/ui/transfer_dialog.h"
#include "app/theme/dark_theme.h"
#include "app/viewer/live_waits.h"
#include "app/viewer/ui/orvix_viewer.h"
#include "app/viewer/viewer_state.h"
#include "standin/share_host.h"

namespace {

using testhost::spinUntil;
using viewer::Link;

constexpr QRgb kPicture = 0xF0C030;  // one bright colour over the whole remote picture
constexpr QRgb kTint = 0x0B131E;
constexpr double kTintOpacity = 0.86;
constexpr double kLegible = 4.5;  // the least contrast ratio of text that reads well

standin::Picture solid(std::uint32_t width, std::uint32_t height, QRgb colour) {
  standin::Picture picture{width, height, {}};
  for (std::uint32_t i = 0; i < width * height; ++i)
    picture.rgb.insert(picture.rgb.end(), {static_cast<std::uint8_t>(qRed(colour)),
                                           static_cast<std::uint8_t>(qGreen(colour)),
                                           static_cast<std::uint8_t>(qBlue(colour))});
  return picture;
}

bool near(QRgb a, QRgb b, int slack) {
  return std::abs(qRed(a) - qRed(b)) <= slack && std::abs(qGreen(a) - qGreen(b)) <= slack &&
         std::abs(qBlue(a) - qBlue(b)) <= slack;
}

QRgb mixed(QRgb under, QRgb over, double opacity) {
  const auto channel = [&](int u, int o) { return qRound(o * opacity + u * (1 - opacity)); };
  return qRgb(channel(qRed(under), qRed(over)), channel(qGreen(under), qGreen(over)),
              channel(qBlue(under), qBlue(over)));
}

// Relative luminance and contrast ratio as accessibility guidelines define them.
double luminance(QRgb c) {
  const auto linear = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
}

double contrast(QRgb a, QRgb b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour of an icon's glyph: the mean of its nearly opaque pixels.
std::optional<QRgb> glyphColour(const QImage& icon) {
  const QImage image = icon.convertToFormat(QImage::Format_ARGB32);
  double r = 0, g = 0, b = 0;
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (qAlpha(p) < 200) continue;
      r += qRed(p), g += qGreen(p), b += qBlue(p), ++count;
    }
  if (count == 0) return std::nullopt;
  return qRgb(qRound(r / count), qRound(g / count), qRound(b / count));
}

// The most contrast any pixel of `image` has against `background`.
double strongestContrast(const QImage& image, QRgb background) {
  double best = 1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      best = std::max(best, contrast(image.pixel(x, y), background));
  return best;
}

double meanLuminance(const QImage& image) {
  double sum = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) sum += luminance(image.pixel(x, y));
  return sum / (image.width() * image.height());
}

template <class W>
W* named(QWidget* parent, const QString& text) {
  for (W* widget : parent->findChildren<W*>())
    if (widget->text() == text && widget->isVisibleTo(parent)) return widget;
  return nullptr;
}

// How `part` looks where it is on screen, with everything under it.
QImage seen(QWidget* part) {
  QWidget* top = part->window();
  return top->grab(QRect(part->mapTo(top, QPoint()), part->size())).toImage();
}

// The root screen in the application's dark palette, viewing the synthetic host over TLS
// with control, the desktop and the clipboard offered.
class DesktopLook : public testing::Test {
 protected:
  void SetUp() override {
    palette_ = QApplication::palette();
    QApplication::setPalette(home::darkPalette());
    ::setenv("ORVIX_LIB", ORVIX_WEB_PATH, 1);
    host_ = standin::ShareHost::start({.width = 320, .height = 240});
    ASSERT_TRUE(host_);
    host_->set_picture(solid(320, 240, kPicture));
    host_->set_side_data({{"control", true},
                          {"desktop", true},
                          {"instant", true},
                          {"clipboard", true},
                          {"clipText", "远端的文本"}});
    connection::setEndpoint({});
    root_.reset(home::desktopShell());
    root_->resize(1000, 640);
    root_->show();
    root_->state().connectTo(QString::fromStdString(host_->tls_endpoint()));
    ASSERT_TRUE(root_->viewerScreen());
    ASSERT_TRUE(
        spinUntil([&] { return state().link() == Link::live && !state().image().isNull(); }));
  }
  void TearDown() override {
    root_.reset();
    connection::setEndpoint({});
    QApplication::setPalette(palette_);
  }

  viewer::OrvixViewer& screen() { return *root_->viewerScreen(); }
  viewer::detail::OrvixViewerState& state() { return screen().state(); }
  void controlOn() {
    if (QToolButton* b = named<QToolButton>(screen().topBar(), QStringLiteral("启用控制")))
      b->click();
    ASSERT_TRUE(state().control());
  }

  QPalette palette_;
  std::unique_ptr<standin::ShareHost> host_;
  hometest::LocalData data_;
  std::unique_ptr<home::Desktop> root_;
};

TEST_F(DesktopLook, TheLastPictureShowsFaintlyUnderTheReconnectingTint) {
  QWidget* area = screen().imageArea();
  // A point of the picture near its top-left corner, away from the overlay's centred items.
  const std::optional<viewer::Placement> at = viewer::place(state().viewInputs());
  ASSERT_TRUE(at);
  const QPoint probe = at->target.topLeft().toPoint() + QPoint(4, 4);
  ASSERT_TRUE(near(area->grab().toImage().pixel(probe), kPicture, 2));

  host_.reset();  // every request fails from now on
  ASSERT_TRUE(spinUntil([&] { return state().link() == Link::reconnecting; }));
  QApplication::processEvents();
  const QRgb under = area->grab().toImage().pixel(probe);
  EXPECT_TRUE(near(under, mixed(kPicture, kTint, kTintOpacity), 3))
      << std::hex << "0x" << (under & 0xFFFFFF);
  EXPECT_FALSE(near(under, kTint, 3));
}

TEST_F(DesktopLook, GlyphsStandOutOnTheDarkBarsAndOverlay) {
  QWidget* bar = screen().topBar();
  QWidget* footer = screen().footer();
  const auto onBar = [](QToolButton* button) {
    // The bar's own colour, just inside the button's corner.
    return seen(button).pixel(1, 1);
  };
  struct Case {
    const char* name;
    std::function<void()> before;                    // brings the glyph on screen
    std::function<std::pair<QImage, QRgb>()> glyph;  // the glyph and what is under it
  };
  const auto button = [&](QWidget* parent, const QString& text) {
    return [parent, text, onBar]() -> std::pair<QImage, QRgb> {
      QToolButton* b = named<QToolButton>(parent, text);
      if (b == nullptr) return {};
      return {b->icon().pixmap(QSize(24, 24)).toImage(), onBar(b)};
    };
  };
  const auto nothing = [] {};
  const Case cases[] = {
      {"pause", nothing, button(bar, QStringLiteral("暂停接收"))},
      {"clipboard menu", [&] { controlOn(); }, button(footer, QStringLiteral("传输剪贴板文本"))},
      {"play", [&] { state().toggle(); }, button(bar, QStringLiteral("继续接收"))},
      {"the overlay's pause", nothing,
       [&]() -> std::pair<QImage, QRgb> {
         for (QLabel* label : screen().imageArea()->findChildren<QLabel*>())
           if (label->accessibleName() == QStringLiteral("已暂停"))
             return {label->pixmap().toImage(), kTint};
         return {};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    QApplication::processEvents();
    const auto [icon, background] = c.glyph();
    const std::optional<QRgb> colour = glyphColour(icon);
    ASSERT_TRUE(colour);
    EXPECT_GE(contrast(*colour, background), kLegible);
  }
}

TEST_F(DesktopLook, TheControlButtonSwapsTheBarsColoursWhileControlIsOn) {
  QWidget* bar = screen().topBar();
  QToolButton* control = named<QToolButton>(bar, QStringLiteral("启用控制"));
  ASSERT_NE(control, nullptr);
  const QRgb barColour = seen(bar).pixel(bar->width() / 2, 2);
  EXPECT_LT(meanLuminance(seen(control)), 0.2);  // the bar's dark colour, light text
  control->click();
  ASSERT_TRUE(state().control());
  QApplication::processEvents();
  const QImage on = seen(control);
  EXPECT_EQ(control->text(), QStringLiteral("退出控制"));
  EXPECT_GT(meanLuminance(on), 0.5) << "filled with the bar's text colour";
  EXPECT_GE(strongestContrast(on, on.pixel(on.width() - 4, on.height() / 2)), kLegible)
      << "its text in a colour that reads on that fill";
  EXPECT_GE(contrast(on.pixel(on.width() - 4, on.height() / 2), barColour), kLegible);
}

TEST_F(DesktopLook, TheCopyButtonShowsACopyIconNotTheClipboardMenus) {
  controlOn();
  QWidget* footer = screen().footer();
  ASSERT_TRUE(spinUntil(
      [&] { return named<QToolButton>(footer, QStringLiteral("传输剪贴板文本")) != nullptr; }));
  QToolButton* menu = named<QToolButton>(footer, QStringLiteral("传输剪贴板文本"));
  const QImage menuIcon = menu->icon().pixmap(QSize(24, 24)).toImage();
  ASSERT_NE(menu->menu(), nullptr);
  menu->menu()->actions().at(1)->trigger();  // "获取远端剪贴板文本"
  ASSERT_TRUE(spinUntil(
      [&] { return named<QToolButton>(footer, QStringLiteral("复制到本机剪贴板")) != nullptr; }));
  QToolButton* copy = named<QToolButton>(footer, QStringLiteral("复制到本机剪贴板"));
  const QImage copyIcon = copy->icon().pixmap(QSize(24, 24)).toImage();
  EXPECT_NE(copyIcon, menuIcon);
  const std::optional<QRgb> colour = glyphColour(copyIcon);
  ASSERT_TRUE(colour);
  EXPECT_GE(contrast(*colour, seen(copy).pixel(1, 1)), kLegible);
}

TEST_F(DesktopLook, TheNoticeFloatsAtItsMarginsOverTheScreen) {
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "full screen" : "windowed");
    if (home::fullscreen() != full) home::toggleFullscreen();
    ASSERT_TRUE(spinUntil([&] { return screen().fullscreen() == full; }));
    state().notice(QStringLiteral("已发送至远端剪贴板"));
    QLabel* notice = screen().findChild<QLabel*>(QStringLiteral("viewerNotice"));
    ASSERT_NE(notice, nullptr);
    // Left, right and bottom margins on the screen, once the layout has settled.
    const auto margins = [&] {
      const QRect at(notice->mapTo(&screen(), QPoint()), notice->size());
      return std::array{at.left(), screen().width() - (at.right() + 1),
                        screen().height() - (at.bottom() + 1)};
    };
    spinUntil([&] { return margins() == std::array{12, 12, 54}; }, std::chrono::seconds(2));
    EXPECT_TRUE(notice->isVisible());
    const std::array<int, 3> got = margins();
    EXPECT_EQ(got[0], 12);
    EXPECT_EQ(got[1], 12);
    EXPECT_EQ(got[2], 54);
  }
  if (home::fullscreen()) home::toggleFullscreen();
}

// The transfer dialog in the same palette: the send button, inert until a file is chosen,
// looks it beside one that acts, and the mode switch shows which side is chosen.
TEST_F(DesktopLook, AnInertButtonLooksInertAndTheChosenModeStandsOut) {
  sharing::detail::Transfer dialog(
      [](const std::string& op, const nlohmann::ordered_json&) {
        if (op == "addresses")
          return sharing::FileReply(nlohmann::json::parse(R"({"ok":true,"ips":["192.168.1.5"]})"));
        return sharing::FileReply(sharing::FileRequestError{"unscripted"});
      },
      timing::qtClock(), root_.get());
  dialog.show();
  QApplication::processEvents();
  QPushButton* send = named<QPushButton>(&dialog, QStringLiteral("创建一次性文件邀请"));
  QPushButton* pick = named<QPushButton>(&dialog, QStringLiteral("选择本地文件"));
  ASSERT_NE(send, nullptr);
  ASSERT_NE(pick, nullptr);
  ASSERT_FALSE(send->isEnabled());
  ASSERT_TRUE(pick->isEnabled());
  const auto textContrast = [](QPushButton* button) {
    const QImage image = button->grab().toImage();
    return strongestContrast(image, image.pixel(4, image.height() / 2));
  };
  EXPECT_LT(textContrast(send) * 2, textContrast(pick));

  const QImage sending = named<QPushButton>(&dialog, QStringLiteral("发送文件"))->grab().toImage();
  const QImage receiving =
      named<QPushButton>(&dialog, QStringLiteral("接收文件"))->grab().toImage();
  EXPECT_GE(
      contrast(sending.pixel(6, sending.height() / 2), receiving.pixel(6, receiving.height() / 2)),
      2.0);
  dialog.reject();
}

// A theme change that animates ends on the new theme's disabled colours too, not on its
// active ones everywhere.
TEST(DesktopTheme, AnAnimatedChangeKeepsTheDisabledColours) {
  const QPalette before = QApplication::palette();
  home::MainApp app;
  QPalette target = home::darkPalette();
  target.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x40, 0x40, 0x40));
  app.setTheme(target);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !app.animating(); }, 5000));
  EXPECT_EQ(QApplication::palette().color(QPalette::Disabled, QPalette::ButtonText),
            QColor(0x40, 0x40, 0x40));
  EXPECT_EQ(QApplication::palette().color(QPalette::Active, QPalette::ButtonText),
            target.color(QPalette::Active, QPalette::ButtonText));
  QApplication::setPalette(before);
}

// The indicator of an unchecked check box or radio button in a dialog of the program: its
// frame stands out from the dark surface as a control's boundary must (3:1), and a light
// surface is drawn as the base style draws it.
TEST(DesktopTheme, UncheckedIndicatorsShowOnTheDarkSurface) {
  const QPalette before = QApplication::palette();
  const auto indicators = [](QStyle* style, const QPalette& palette) {
    QDialog dialog;
    dialog.setStyle(style);
    dialog.setPalette(palette);
    auto* column = new QVBoxLayout(&dialog);
    auto* box = new QCheckBox(QStringLiteral("安全码与对方一致"), &dialog);
    auto* radio = new QRadioButton(QStringLiteral("指定端口"), &dialog);
    for (QWidget* w : {static_cast<QWidget*>(box), static_cast<QWidget*>(radio)}) {
      w->setStyle(style);
      column->addWidget(w);
    }
    dialog.show();
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect boxRect = style->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    option.initFrom(radio);
    const QRect radioRect = style->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio);
    return std::array<QImage, 2>{
        box->grab(boxRect).toImage().convertToFormat(QImage::Format_RGB32),
        radio->grab(radioRect).toImage().convertToFormat(QImage::Format_RGB32)};
  };
  {
    home::MainApp app;  // the program's style and dark palette
    const QPalette dark = QApplication::palette();
    const QRgb surface = dark.color(QPalette::Window).rgb();
    for (const QImage& image : indicators(QApplication::style(), dark))
      EXPECT_GE(strongestContrast(image, surface), 3.0);
  }
  // On a light surface the indicators are the base style's own.
  std::unique_ptr<QStyle> base(QStyleFactory::create(QStringLiteral("Fusion")));
  theme::DarkIndicatorStyle framed(QStyleFactory::create(QStringLiteral("Fusion")));
  QPalette light = base->standardPalette();
  const auto plain = indicators(base.get(), light);
  const auto drawn = indicators(&framed, light);
  for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(plain[i], drawn[i]);
  QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication::setPalette(before);
}

}  // namespace

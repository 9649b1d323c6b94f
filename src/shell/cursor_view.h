// The remote cursor over the application's view: builds a QCursor from the pixels that the
// application wrote, scaled for the view's device pixel ratio (CursorScaler), reuses the
// last build when the same cursor comes again, rebuilds it when the view moves to a screen
// of another ratio, and clears it when asked or when the view goes. UI thread only; does
// not own the view.
#pragma once

#include <QCursor>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>

#include "shell/cursor_scaler.h"

namespace shell {

class CursorView {
 public:
  // The view to draw over; null forgets it and the custom cursor.
  void setView(QWidget* view);
  QWidget* view() const { return view_; }

  // An apply from the application: `buffer` holds its pixels (see classifyCursorRequest).
  void apply(const std::uint8_t* buffer, std::int32_t width, std::int32_t height, std::int32_t hotX,
             std::int32_t hotY);
  // Back to the view's normal cursor; the cache stays.
  void clear();
  // Builds the shown custom cursor again for the view's ratio now.
  void rebuild();

  // The custom cursor, when one is in use.
  const std::optional<QCursor>& custom() const { return custom_; }
  // Cursors made so far (a reused build makes none).
  int builds() const { return builds_; }

 private:
  void build(const std::uint8_t* source, std::int32_t width, std::int32_t height, std::int32_t hotX,
             std::int32_t hotY, bool fromApply);

  QPointer<QWidget> view_;
  std::optional<QCursor> custom_;
  bool onView_ = false;  // the view shows custom_
  CursorCache cache_;
  int builds_ = 0;
};

}  // namespace shell

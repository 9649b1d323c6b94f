/*
 * Mirrors the share state on a button: a click only starts the flow, and text, icon and enabled
 * state change only in refresh(), which the constructor calls once for the initial look.
 */
#include "app/sharing/ui/share_button.h"

#include <QIcon>

namespace sharing::ui {

ShareButton::ShareButton(ShareState& state, ShareFlow& flow, QWidget* parent)
    : QPushButton(parent), state_(state), flow_(flow) {
  connect(this, &QPushButton::clicked, this, [this] { flow_.share(); });
  refresh();
}

void ShareButton::refresh() {
  const ShareButtonLook look = shareButton(state_);
  setText(look.text);
  setEnabled(look.enabled);
  setIcon(QIcon::fromTheme(look.broadcast ? QStringLiteral("network-wireless")
                                          : QStringLiteral("video-display")));
}

}  // namespace sharing::ui

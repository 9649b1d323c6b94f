// The rule for clipboard text that crosses between the PCs, in either direction: plain
// text of 1 to 2048 characters (UTF-16 code units) and at most 2048 UTF-8 bytes, without
// NUL, that holds no viewer, sharing, agent or file link ("orvix://" with an optional
// "+tls", "+relay", "+ai" or "+file" suffix, in any case) and no browser-link fragment
// "#web=". Keeps invitations and their secrets on the PC where they were copied.
#pragma once

#include <QString>

namespace viewer {

inline constexpr qsizetype kClipMaxChars = 2048;
inline constexpr qsizetype kClipMaxUtf8Bytes = 2048;

bool validClipText(const QString& text);

}  // namespace viewer

/*
 * Decides whether clipboard text may cross, running the pattern last; 1000 Chinese characters pass
 * the character limit but fail as 3000 UTF-8 bytes.
 */
#include "app/viewer/clip_text.h"

#include <QRegularExpression>

namespace viewer {

bool validClipText(const QString& text) {
  if (text.isEmpty() || text.size() > kClipMaxChars) return false;
  if (text.contains(QChar(u'\0'))) return false;
  if (text.toUtf8().size() > kClipMaxUtf8Bytes) return false;
  static const QRegularExpression kLink(
      QStringLiteral(R"(orvix(?:\+(?:tls|relay|ai|file))?://|#web=)"),
      QRegularExpression::CaseInsensitiveOption);
  return !kLink.match(text).hasMatch();
}

}  // namespace viewer

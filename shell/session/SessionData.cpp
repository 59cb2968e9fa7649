// The accepted movie list kept whole as text; values are looked up by attribute name.
#include "shell/session/SessionData.h"

QString SessionData::getXMLAttributes(const QString& item) const {
  if (item.isEmpty()) return {};
  // The blank in front keeps a longer name that merely ends in item from matching.
  const QString needle = u' ' + item + u'=';
  const qsizetype at = text_.indexOf(needle);
  if (at < 0) return {};
  const qsizetype open = text_.indexOf(u'"', at + 1);
  if (open < 0) return {};
  const qsizetype close = text_.indexOf(u'"', open + 1);
  if (close < 0) return {};
  return text_.mid(open + 1, close - open - 1);
}

// The HTML of one playlist row of the media library page, with the title made safe to show.
#include "shell/library/PlaylistEntryHtml.h"

namespace PlaylistEntryHtml {

QString escaped(const QString& text) {
  QString out;
  // Reserves the text's length plus an eighth as room for entities, so a title with a few escaped
  // characters grows without reallocating; a longer result still just grows.
  out.reserve(text.size() + text.size() / 8);
  for (const QChar c : text) {
    switch (c.unicode()) {
      case u'&': out += QLatin1String("&amp;"); break;
      case u'<': out += QLatin1String("&lt;"); break;
      case u'>': out += QLatin1String("&gt;"); break;
      case u'"': out += QLatin1String("&quot;"); break;
      case u'\'': out += QLatin1String("&#39;"); break;
      default: out += c;
    }
  }
  return out;
}

QString shownTitle(const QString& title) {
  qsizetype units = 0;
  // Counts characters rather than UTF-16 units. For example, 30 characters outside the basic plane
  // (60 units) stop at units = 50; a high surrogate with no low one after it counts as one
  // character.
  for (int chars = 0; units < title.size() && chars < kShownTitleLength; ++chars) {
    const bool pair = title.at(units).isHighSurrogate() && units + 1 < title.size() &&
                      title.at(units + 1).isLowSurrogate();
    units += pair ? 2 : 1;
  }
  return title.left(units);
}

// The title is shortened before it is escaped, so the cut can never fall inside an entity such as
// "&amp;".
QString cell(const QString& title) {
  return QStringLiteral(
             "<center><div id='ninety'><div id='selectionControl' style='border-color: orange; border-width: 0.1cm;' "
             "onmouseout=this.style.borderStyle='none' onmouseover=this.style.borderStyle='solid'>"
             "<font color='white' face='Arial, Helvetica, sans-serif' size=6>") +
         escaped(shownTitle(title)) + QStringLiteral("</font></div></div></center>");
}

}  // namespace PlaylistEntryHtml

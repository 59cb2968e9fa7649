// Text reader of the web services' answers: values are cut out of the document by plain text search.
#include "shell/feed/xml_parser.h"

#include <QList>
#include <QStringView>

#include <algorithm>

namespace xml_parser {
namespace {

// Start of every occurrence of needle, scanning on after each one as a split does.
QList<qsizetype> occurrences(QStringView doc, QStringView needle) {
  QList<qsizetype> at;
  if (needle.isEmpty()) return at;
  for (qsizetype from = 0;;) {
    const qsizetype hit = doc.indexOf(needle, from, Qt::CaseInsensitive);
    if (hit < 0) break;
    at.append(hit);
    from = hit + needle.size();
  }
  return at;
}

// Piece n (from 1) of doc split at the occurrences of a separator of length sepLength.
QStringView piece(QStringView doc, const QList<qsizetype>& at, qsizetype sepLength, int n) {
  const qsizetype begin = at[n - 1] + sepLength;
  const qsizetype end = n < at.size() ? at[n] : doc.size();
  return doc.mid(begin, end - begin);
}

// The part of text before the first end (all of it when end does not occur).
QString before(QStringView text, QStringView end, Qt::CaseSensitivity cs) {
  const qsizetype stop = text.indexOf(end, 0, cs);
  return (stop < 0 ? text : text.left(stop)).toString();
}

QString openTag(const QString& tag) { return u'<' + tag + u'>'; }
QString closeTag(const QString& tag) { return QStringLiteral("</") + tag + u'>'; }
QString valueOpening(const QString& tag) { return u'<' + tag + QStringLiteral(" value=\""); }

// The n-th element's text, given where every "<tag>" starts.
QString nthText(QStringView doc, const QList<qsizetype>& opens, const QString& tag, int n) {
  if (opens.isEmpty()) return QString::fromLatin1(kTagNotFound);
  if (n < 1 || n > opens.size()) return QString::fromLatin1(kNotThatManyNodes);
  return before(piece(doc, opens, tag.size() + 2, n), closeTag(tag), Qt::CaseInsensitive);
}

// The n-th value attribute, given whether "<tag " occurs at all and where every opening starts.
QString nthValue(QStringView doc, bool tagPresent, const QList<qsizetype>& opens, const QString& tag, int n) {
  if (!tagPresent) return QString::fromLatin1(kTagNotFound);
  if (n < 1 || n > opens.size()) return QString::fromLatin1(kNotThatManyNodes);
  // The quote-and-bracket pair ends the value: a value closed by "/>" runs on to the next pair.
  return before(piece(doc, opens, valueOpening(tag).size(), n), u"\">", Qt::CaseSensitive);
}

bool containsTagAndBlank(QStringView doc, const QString& tag) {
  return doc.contains(QString(u'<' + tag + u' '), Qt::CaseInsensitive);
}

}  // namespace

QString getTagText(const QString& doc, const QString& tag, int n) {
  return nthText(doc, occurrences(doc, openTag(tag)), tag, n);
}

QString getValueAttribute(const QString& doc, const QString& tag, int n) {
  return nthValue(doc, containsTagAndBlank(doc, tag), occurrences(doc, valueOpening(tag)), tag, n);
}

QString getTagBlock(const QString& doc, const QString& tag) {
  const QString opening = u'<' + tag;
  const qsizetype at = doc.indexOf(opening, 0, Qt::CaseInsensitive);
  if (at < 0) return QString::fromLatin1(kTagNotFound);
  return before(QStringView(doc).mid(at + opening.size()), closeTag(tag), Qt::CaseInsensitive);
}

int countTag(const QString& doc, const QString& tag) {
  return static_cast<int>(occurrences(doc, openTag(tag)).size());
}

QStringList getStreamServers(const QString& doc, const QString& listTag, QStringList& bitrates) {
  static const QString kServer = QStringLiteral("rvsUrl");
  static const QString kBitrate = QStringLiteral("bitrate");
  const QString block = getTagBlock(doc, listTag);
  // Positions are found once, so a long list costs one pass and not one pass per server.
  const QList<qsizetype> servers = occurrences(block, openTag(kServer));
  const QList<qsizetype> values = occurrences(block, valueOpening(kBitrate));
  const bool bitratePresent = containsTagAndBlank(block, kBitrate);
  const int count = std::max(1, static_cast<int>(servers.size()));
  QStringList entries;
  entries.reserve(count);
  bitrates.clear();
  bitrates.reserve(count);
  for (int i = 1; i <= count; ++i) {
    entries.append(nthText(block, servers, kServer, i));
    bitrates.append(nthValue(block, bitratePresent, values, kBitrate, i));
  }
  return entries;
}

}  // namespace xml_parser

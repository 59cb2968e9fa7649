// Text reader of the web services' answers: values are cut out of the document by plain text search.
#pragma once

#include <QString>
#include <QStringList>

// Providers write their documents to these rules, so they stay as they are: every search ignores
// case, a value element is found only in the exact opening form "<tag>", and a bitrate only as
// `<tag value="...">` with the closing quote directly followed by ">".
namespace xml_parser {

// Returned in place of a value; callers compare against them.
inline constexpr const char* kTagNotFound = "Error: This tag is not found in the feed";
inline constexpr const char* kNotThatManyNodes = "Error: There are not that many nodes in the feed";

// Text of the n-th (from 1) "<tag>" element: up to its "</tag>", or to the next "<tag>" or the end
// of the document when it is not closed.
QString getTagText(const QString& doc, const QString& tag, int n);

// Value attribute of the n-th (from 1) `<tag value="` element, up to the first `">` after it.
QString getValueAttribute(const QString& doc, const QString& tag, int n);

// Everything after the first "<tag" (so it starts with the rest of the opening bracket) up to the
// first "</tag>", or to the end of the document when there is none.
QString getTagBlock(const QString& doc, const QString& tag);

// How many "<tag>" openings the document holds.
int countTag(const QString& doc, const QString& tag);

// The "rvsUrl" texts of the list element listTag in document order, with the bitrate value of the
// same number in bitrates. A missing list, or one without any "rvsUrl", gives a single entry that
// holds kTagNotFound (and the matching bitrate result).
QStringList getStreamServers(const QString& doc, const QString& listTag, QStringList& bitrates);

}  // namespace xml_parser

// The HTML of one playlist row of the media library page, with the title made safe to show.
#pragma once

#include <QString>

namespace PlaylistEntryHtml {

// Only this much of a title fits on a row of the page.
constexpr int kShownTitleLength = 25;

// The text with &, <, >, " and ' as entities, so it shows as text wherever it is inserted.
QString escaped(const QString& text);
// The first kShownTitleLength characters of title; a character outside the basic plane counts once
// and is never split.
QString shownTitle(const QString& title);
// The cell of a row: the entry frame with its own highlight handlers around the escaped short title.
QString cell(const QString& title);

}  // namespace PlaylistEntryHtml

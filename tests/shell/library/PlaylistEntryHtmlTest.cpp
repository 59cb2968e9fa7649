// The playlist row's HTML: its exact form, the 25-character cut and titles that must stay text.
#include "shell/library/PlaylistEntryHtml.h"

#include <gtest/gtest.h>

#include "tests/shell/session/QtTestSupport.h"

TEST(PlaylistEntryHtmlTest, RowCellHasTheEntryFormAroundTheTitle) {
  EXPECT_EQ(PlaylistEntryHtml::cell("Short Clip"),
            "<center><div id='ninety'><div id='selectionControl' style='border-color: orange; border-width: 0.1cm;' "
            "onmouseout=this.style.borderStyle='none' onmouseover=this.style.borderStyle='solid'>"
            "<font color='white' face='Arial, Helvetica, sans-serif' size=6>Short Clip</font></div></div></center>");
}

TEST(PlaylistEntryHtmlTest, TitlesAreCutAtTwentyFiveCharactersThenEscaped) {
  const struct {
    QString title;
    QString shown;
  } cases[] = {
      {"", ""},
      {"Exactly twenty-five chars", "Exactly twenty-five chars"},
      {"The Longest Title In The Whole Catalogue", "The Longest Title In The "},
      // The cut comes first: an entity is never split, and a character cut off is not escaped.
      {"123456789012345678901234<b>", "123456789012345678901234&lt;"},
      {"<script>alert('x')</script>", "&lt;script&gt;alert(&#39;x&#39;)&lt;/scrip"},
      {"Tom & \"Jerry\"", "Tom &amp; &quot;Jerry&quot;"},
      // A character outside the basic plane counts once and stays whole.
      {QString("Emoji ") + QString::fromUtf8("\xF0\x9F\x8E\xAC") + "123456789012345678",
       QString("Emoji ") + QString::fromUtf8("\xF0\x9F\x8E\xAC") + "123456789012345678"},
      {QString("123456789012345678901234") + QString::fromUtf8("\xF0\x9F\x8E\xAC") + "x",
       QString("123456789012345678901234") + QString::fromUtf8("\xF0\x9F\x8E\xAC")},
      {QString::fromUtf8("영화 제목은 스물다섯 글자보다 훨씬 더 깁니다 정말로"),
       QString::fromUtf8("영화 제목은 스물다섯 글자보다 훨씬 더 깁니다")},
  };
  for (const auto& c : cases) {
    const QString cell = PlaylistEntryHtml::cell(c.title);
    const QString head = "size=6>";
    const qsizetype from = cell.indexOf(head) + head.size();
    EXPECT_EQ(cell.mid(from, cell.indexOf("</font>") - from), c.shown) << c.title.toStdString();
  }
  EXPECT_EQ(PlaylistEntryHtml::shownTitle(QString(30, u'x')).size(), 25);
}

// The media library's playlist model: adding with its duplicate check, the two sections and their
// wrap-around, removing with the index rules, play from the list or an entry, repeat and exit, and
// what the page is asked to draw at each step.
#include "shell/library/MediaLibraryNavigator.h"

#include <gtest/gtest.h>

#include "shell/library/PlaylistEntryHtml.h"
#include "tests/shell/library/RecordingPlaylistPage.h"
#include "tests/shell/session/QtTestSupport.h"

using Section = MediaLibraryNavigator::Section;

namespace {

// Each helper record has a file name, a title and the ".mp4" extension; the playlist tells entries
// apart by file name.
MediaInfo title(const QString& file, const QString& name) {
  MediaInfo m;
  m.remoteFileName = file;
  m.mediaTitle = name;
  m.setFileExtension(".mp4");
  return m;
}

// One recording page serves as both the navigator's page and its actions, so drawing and shell
// actions land in a single log, in call order.
struct Library {
  kelvotest::RecordingPlaylistPage page;
  MediaLibraryNavigator nav{page, page};

  // n titles named a, b, c, ...; the log starts empty afterwards.
  explicit Library(int n) {
    // Title i gets the file name 'a'+i and the title "Title " plus the upper-case letter, so three
    // titles are a, b, c.
    for (int i = 0; i < n; ++i) {
      const QString file(QChar(u'a' + i));
      nav.addToPlayList(title(file, "Title " + file.toUpper()));
    }
    // The add messages and rows are cleared, so each test sees only the log of its own steps.
    page.log.clear();
  }

  // Keys: L R U D (arrows), E (activate), X (delete).
  void keys(const QString& ops) {
    // Letters outside the six mapped ones are ignored.
    for (const QChar op : ops) {
      switch (op.unicode()) {
        case u'L': nav.onControlKeyLeft(); break;
        case u'R': nav.onControlKeyRight(); break;
        case u'U': nav.onControlKeyUp(); break;
        case u'D': nav.onControlKeyDown(); break;
        case u'E': nav.onControlClick(); break;
        case u'X': nav.onDelete(); break;
        default: break;
      }
    }
  }
  // Gives the playlist's file names in list order, which is how the tests check removals and
  // order.
  QStringList files() const {
    QStringList out;
    for (const MediaInfo& m : nav.playlist()) out << m.remoteFileName;
    return out;
  }
};

}  // namespace

// A duplicate is judged by remote file name alone. Each accepted add logs a message and then a
// row; a refused add logs only its message and returns false.
TEST(MediaLibraryNavigatorTest, AddsTitlesOnceEachByTheirFileName) {
  Library lib(0);
  EXPECT_TRUE(lib.nav.addToPlayList(title("clip", "Short Clip")));
  EXPECT_TRUE(lib.nav.addToPlayList(title("film", "A Film")));
  // Another record of the same file, even under another title, is the same media.
  EXPECT_FALSE(lib.nav.addToPlayList(title("clip", "Short Clip (copy)")));
  EXPECT_EQ(lib.page.log, QStringList({"message Short Clip is added to the playlist",
                                       "row " + PlaylistEntryHtml::cell("Short Clip"),
                                       "message A Film is added to the playlist",
                                       "row " + PlaylistEntryHtml::cell("A Film"),
                                       "message Media is already in the playlist"}));
  EXPECT_EQ(lib.files(), QStringList({"clip", "film"}));
  EXPECT_EQ(lib.nav.count(Section::Playlist), 2);
  // The buttons section always has three buttons: play at 0, repeat at 1 and exit at 2, as the
  // later cases use them.
  EXPECT_EQ(lib.nav.count(Section::Buttons), 3);
}

// Each case builds a fresh library, presses the "before" keys, clears the log and presses one key,
// then checks the drawing, the selection and the files left. Up and down wrap at both ends of
// either section; right or left from the playlist returns to the play button; deleting an entry
// keeps the index unless it was the last one, and deleting the only entry goes back to the
// buttons.
TEST(MediaLibraryNavigatorTest, KeysMoveHighlightAndRemove) {
  const struct Case {
    const char* name;
    int titles;
    const char* before;  // keys pressed first, their drawing not checked
    const char* key;     // the key whose drawing is checked
    QStringList drawn;
    Section section;
    int index;
    QStringList left;  // files still in the playlist
  } cases[] = {
      {"left with an empty list", 0, "", "L", {}, Section::Buttons, 0, {}},
      {"right with an empty list", 0, "", "R", {}, Section::Buttons, 0, {}},
      {"into the playlist", 3, "", "R",
       {"button 0 off", "button 1 off", "button 2 off", "entry 0 on"}, Section::Playlist, 0, {"a", "b", "c"}},
      {"back to the buttons", 3, "RD", "L", {"button 0 on", "entry 1 off"}, Section::Buttons, 0, {"a", "b", "c"}},
      {"buttons restart at play", 3, "DDRD", "R", {"button 0 on", "entry 1 off"}, Section::Buttons, 0,
       {"a", "b", "c"}},
      {"down in the playlist", 3, "R", "D", {"entry 0 off", "entry 1 on"}, Section::Playlist, 1, {"a", "b", "c"}},
      {"up from the first entry", 3, "R", "U", {"entry 0 off", "entry 2 on"}, Section::Playlist, 2, {"a", "b", "c"}},
      {"down from the last entry", 3, "RDD", "D", {"entry 2 off", "entry 0 on"}, Section::Playlist, 0,
       {"a", "b", "c"}},
      {"a single entry keeps its highlight", 1, "R", "D", {"entry 0 on"}, Section::Playlist, 0, {"a"}},
      {"up from play", 2, "", "U", {"button 0 off", "button 1 off", "button 2 on"}, Section::Buttons, 2, {"a", "b"}},
      {"down from exit", 0, "DD", "D", {"button 1 off", "button 2 off", "button 0 on"}, Section::Buttons, 0, {}},
      {"delete the last entry", 3, "RDD", "X", {"delete 2", "entry 1 on"}, Section::Playlist, 1, {"a", "b"}},
      {"delete a middle entry", 3, "RD", "X", {"delete 1", "entry 1 on"}, Section::Playlist, 1, {"a", "c"}},
      {"delete the only entry", 1, "UR", "X",
       {"delete 0", "button 1 off", "button 2 off", "button 0 on"}, Section::Buttons, 0, {}},
      {"delete among the buttons", 2, "", "X", {}, Section::Buttons, 0, {"a", "b"}},
      {"activate in the playlist", 2, "R", "E", {}, Section::Playlist, 0, {"a", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Library lib(c.titles);
    lib.keys(QString::fromLatin1(c.before));
    // Only the drawing caused by the key under test is compared.
    lib.page.log.clear();
    lib.keys(QString::fromLatin1(c.key));
    EXPECT_EQ(lib.page.log, c.drawn);
    EXPECT_EQ(lib.nav.section(), c.section);
    EXPECT_EQ(lib.nav.index(), c.index);
    EXPECT_EQ(lib.files(), c.left);
    // The count must agree with the list itself after every removal.
    EXPECT_EQ(lib.nav.count(Section::Playlist), c.left.size());
  }
}

// Enter on play leaves the library and then plays every file. Enter on repeat flips the player's
// repeat and the button text: first on with "ONCE", then off with "REPEAT". Up from play wraps to
// exit, whose Enter only leaves.
TEST(MediaLibraryNavigatorTest, ButtonsPlayRepeatAndExit) {
  const struct Case {
    const char* keys;
    QStringList done;
  } cases[] = {
      {"E", {"leave", "play a,b,c"}},
      {"DE", {"player repeat on", "repeat text ONCE"}},
      {"DEE", {"player repeat on", "repeat text ONCE", "player repeat off", "repeat text REPEAT"}},
      {"UE", {"leave"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Library lib(3);
    lib.keys(QString::fromLatin1(c.keys));
    // Moving draws highlights; only the actions matter here.
    QStringList actions;
    // Highlight lines start with "button" or "entry"; everything else is an action.
    for (const QString& line : lib.page.log)
      if (!line.startsWith("button") && !line.startsWith("entry")) actions << line;
    EXPECT_EQ(actions, c.done);
  }
}

// Play starts at the chosen entry and runs to the end. With repeat on, the entries before it
// follow, so entry 2 of a, b, c plays c, a, b. The selection stays on that entry.
TEST(MediaLibraryNavigatorTest, PlayingFromAnEntryKeepsTheRestOfTheListAndWrapsWithRepeat) {
  const struct Case {
    int entry;
    bool repeat;
    QString played;
  } cases[] = {{0, false, "play a,b,c"}, {1, false, "play b,c"}, {2, true, "play c,a,b"}, {0, true, "play a,b,c"}};
  for (const auto& c : cases) {
    Library lib(3);
    if (c.repeat) lib.nav.MLRepeat();
    lib.page.log.clear();
    lib.nav.playFromEntry(c.entry);
    // Only the last two log lines are compared, because the repeat switch logged lines of its own
    // before the log was cleared.
    EXPECT_EQ(lib.page.log.mid(lib.page.log.size() - 2), QStringList({"leave", c.played})) << c.entry;
    EXPECT_EQ(lib.nav.section(), Section::Playlist);
    EXPECT_EQ(lib.nav.index(), c.entry);
  }
  // An entry outside the list (2 of two titles, or -1) neither plays nor draws.
  Library lib(2);
  lib.nav.playFromEntry(2);
  lib.nav.playFromEntry(-1);
  EXPECT_TRUE(lib.page.log.isEmpty());
}

// With an empty list, play neither leaves the library nor calls the player.
TEST(MediaLibraryNavigatorTest, PlayWithAnEmptyListOnlySaysSo) {
  Library lib(0);
  lib.nav.MLPlayPlayList();
  EXPECT_EQ(lib.page.log, QStringList({"message " + MediaLibraryNavigator::emptyPlaylistText()}));
}

// pointAt turns off the old highlight before turning on the new one, and the arrow keys then go on
// from the pointed position.
TEST(MediaLibraryNavigatorTest, PointerMovesTheSelectionAndKeysGoOnFromThere) {
  Library lib(3);
  lib.nav.pointAt(Section::Playlist, 2);
  EXPECT_EQ(lib.page.log, QStringList({"button 0 off", "entry 2 on"}));
  lib.page.log.clear();
  lib.nav.onControlKeyUp();
  EXPECT_EQ(lib.page.log, QStringList({"entry 2 off", "entry 1 on"}));
  lib.page.log.clear();
  lib.nav.pointAt(Section::Buttons, 1);
  EXPECT_EQ(lib.page.log, QStringList({"entry 1 off", "button 0 off", "button 2 off", "button 1 on"}));
  // Positions the page cannot have (a stale or forged call) change nothing.
  lib.page.log.clear();
  lib.nav.pointAt(Section::Playlist, 3);
  lib.nav.pointAt(Section::Buttons, -1);
  // Pointing at the position already selected also draws nothing.
  lib.nav.pointAt(Section::Buttons, 1);
  EXPECT_TRUE(lib.page.log.isEmpty());
  EXPECT_EQ(lib.nav.section(), Section::Buttons);
  EXPECT_EQ(lib.nav.index(), 1);
}

// A freshly loaded page gets every row in list order, then the repeat text, then the current
// highlight; because of the earlier MLRepeat, the repeat text is "ONCE".
TEST(MediaLibraryNavigatorTest, AFreshPageGetsEveryRowTheRepeatTextAndTheHighlight) {
  Library lib(2);
  lib.nav.MLRepeat();
  lib.keys("RD");
  lib.page.log.clear();
  lib.nav.pageLoaded();
  EXPECT_EQ(lib.page.log, QStringList({"row " + PlaylistEntryHtml::cell("Title A"),
                                       "row " + PlaylistEntryHtml::cell("Title B"), "repeat text ONCE",
                                       "entry 1 on"}));
}

// The shell's repeat switches reach only the player actions; the navigator's own repeat flag stays
// false and no repeat text is drawn.
TEST(MediaLibraryNavigatorTest, RepeatSwitchesOfTheShellLeaveThePageAlone) {
  Library lib(1);
  lib.nav.setPlayerRepeatOn();
  lib.nav.setPlayerRepeatOff();
  EXPECT_EQ(lib.page.log, QStringList({"player repeat on", "player repeat off"}));
  EXPECT_FALSE(lib.nav.repeat());
}

// A recording found in the movie cache comes in without a word; one deleted from the disk leaves
// by its name wherever the highlight is.
TEST(MediaLibraryNavigatorTest, TitlesFoundQuietlyAndRemovedByName) {
  // Adding with the second argument false shows no message, but a duplicate is still refused.
  Library lib(3);
  EXPECT_TRUE(lib.nav.addToPlayList(title("d", "Title D"), false));
  EXPECT_FALSE(lib.nav.addToPlayList(title("d", "Title D"), false));
  EXPECT_TRUE(lib.page.log.filter(QStringLiteral("message")).isEmpty()) << lib.page.log.join(u'|').toStdString();
  lib.keys("RD");  // the highlight on b
  // removeTitle finds the entry by its file name, not by the highlight.
  EXPECT_TRUE(lib.nav.removeTitle("c"));
  EXPECT_EQ(lib.files(), (QStringList{"a", "b", "d"}));
  EXPECT_EQ(lib.nav.section(), Section::Playlist);
  EXPECT_EQ(lib.nav.index(), 2) << "the entry after the removed one";
  // An unknown file name returns false and leaves the list unchanged.
  EXPECT_FALSE(lib.nav.removeTitle("zz"));
  EXPECT_EQ(lib.files().size(), 3);
}

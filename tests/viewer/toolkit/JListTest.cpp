// JList: order after each operation, first/last bookkeeping, and the empty and out-of-range cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/toolkit/JList.h"

namespace {

using ZeltoToolKit::JList;

// Values are addresses into this array, so the test can print them as small numbers.
int slots[10];

// Maps a small number to a distinct, stable address in slots; i must stay within 0..9.
void* v(int i) { return &slots[i]; }

std::vector<int> contents(const JList& list) {
  std::vector<int> out;
  // Each stored pointer is turned back into its index by subtracting slots, so a list holding v(1)
  // then v(9) reads as {1, 9}.
  for (auto it = list.iterator(); it.hasNext();) out.push_back(static_cast<int*>(it.next()) - slots);
  return out;
}

void fill(JList& list, int n) {
  // Pushes v(1)..v(n) in order; n = 0 leaves the list empty, which the empty-list cases rely on.
  for (int i = 1; i <= n; ++i) list.pushBack(v(i));
}

struct Case {
  std::string name;
  int initial;                      // the list holds 1..initial
  void (*change)(JList&);           // what happens to it
  std::vector<int> expected;        // contents afterwards
};

class JListCase : public testing::TestWithParam<Case> {};

TEST_P(JListCase, Contents) {
  JList list;
  fill(list, GetParam().initial);
  GetParam().change(list);
  // Checking count() as well as the walked order catches a count that drifts from the links even
  // when the order is right.
  EXPECT_EQ(GetParam().expected, contents(list));
  EXPECT_EQ(static_cast<int>(GetParam().expected.size()), list.count());
}

INSTANTIATE_TEST_SUITE_P(
    Operations, JListCase,
    testing::Values(
        Case{"InsertAtTwoGoesBetweenSecondAndThird", 5, [](JList& l) { l.insert(2, v(9)); }, {1, 2, 9, 3, 4, 5}},
        Case{"InsertAtZeroPushesFront", 3, [](JList& l) { l.insert(0, v(9)); }, {9, 1, 2, 3}},
        Case{"InsertNegativePushesFront", 3, [](JList& l) { l.insert(-4, v(9)); }, {9, 1, 2, 3}},
        Case{"InsertAtCountPushesBack", 3, [](JList& l) { l.insert(3, v(9)); }, {1, 2, 3, 9}},
        Case{"InsertPastEndPushesBack", 3, [](JList& l) { l.insert(70, v(9)); }, {1, 2, 3, 9}},
        Case{"InsertIntoEmpty", 0, [](JList& l) { l.insert(5, v(9)); }, {9}},
        Case{"RemoveLastThenPushBackAppendsAfterNewLast", 5,
             [](JList& l) {
               // On five items index 4 is the last node; the pushBack after it landing behind 4
               // shows the last pointer moved back to the new last node.
               EXPECT_EQ(v(5), l.removeAt(4));
               l.pushBack(v(9));
             },
             {1, 2, 3, 4, 9}},
        Case{"RemoveAtOutOfRangeReturnsNull", 3,
             [](JList& l) {
               // With three items, index 3 is one past the end; both it and -1 return null and
               // leave the list as {1, 2, 3}.
               EXPECT_EQ(nullptr, l.removeAt(3));
               EXPECT_EQ(nullptr, l.removeAt(-1));
             },
             {1, 2, 3}},
        Case{"RemoveAtZeroIsPopFront", 3, [](JList& l) { EXPECT_EQ(v(1), l.removeAt(0)); }, {2, 3}},
        Case{"PopFrontOnEmptyReturnsNull", 0, [](JList& l) { EXPECT_EQ(nullptr, l.popFront()); }, {}},
        Case{"PopLastThenPushBackStartsFresh", 1,
             [](JList& l) {
               // Popping the only element has to reset both first and last, so the two pushBacks
               // build the list from empty.
               EXPECT_EQ(v(1), l.popFront());
               l.pushBack(v(9));
               l.pushBack(v(8));
             },
             {9, 8}},
        Case{"RemoveValueTakesFirstMatchOnly", 3,
             [](JList& l) {
               // The list is now 1, 2, 3, 2; remove takes the 2 at index 1 and leaves 1, 3, 2,
               // while the absent v(7) returns false and changes nothing.
               l.pushBack(v(2));
               EXPECT_TRUE(l.remove(v(2)));
               EXPECT_FALSE(l.remove(v(7)));
             },
             {1, 3, 2}},
        Case{"RemoveLastValueMovesLastBack", 3,
             [](JList& l) {
               EXPECT_TRUE(l.remove(v(3)));
               l.pushBack(v(9));
             },
             {1, 2, 9}},
        Case{"RemoveOnlyValueEmptiesList", 1,
             [](JList& l) {
               EXPECT_TRUE(l.remove(v(1)));
               l.pushBack(v(9));
             },
             {9}},
        Case{"ClearThenReuse", 4,
             [](JList& l) {
               l.clear();
               l.pushBack(v(9));
             },
             {9}},
        Case{"PushFrontOrder", 2, [](JList& l) { l.pushFront(v(9)); }, {9, 1, 2}}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(JList, DoesNotOwnItsValues) {
  int* owned = new int(7);
  {
    JList list;
    list.pushBack(owned);
  }
  // The list went out of scope above, yet the int it held is still readable.
  EXPECT_EQ(7, *owned);  // still alive: only the node was freed
  delete owned;
}

}  // namespace

// Hand-built trees that show one behaviour each: rotation instead of a split, the split
// layout, borrowing against merging, the search modes at their edges, damage from a failed
// write, and bad files that must be refused as damaged without harm.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "records/dictionary.h"
#include "records/file_service.h"
#include "records/index_check.h"
#include "records/index_file.h"
#include "tests/support/index_fixture.h"

namespace {

using index_test::IndexFile;
using index_test::IndexSpec;
using Keys = std::vector<std::string>;

// The pointer is good only while the string lives. A temporary such as k('H') lasts to the end of
// the full expression, so passing it straight into a call is fine, but storing the result would
// not be.
const uint8_t* bytes(const std::string& key) { return reinterpret_cast<const uint8_t*>(key.data()); }

// Keys "A".."Z" with record numbers 1..26, M = 4 (or the index shape given), K = 8.
class SmallTree : public testing::Test {
 protected:
  SmallTree() = default;
  // Replaces the default shape of the index member below, so a derived fixture can run the same
  // helpers with another M.
  explicit SmallTree(IndexSpec spec) : index{spec} {}
  std::string k(char letter) const { return index.letter_key(letter); }
  Keys ks(const std::string& letters) const {
    Keys out;
    for (char c : letters) out.push_back(k(c));
    return out;
  }
  std::vector<std::pair<std::string, int32_t>> leaf(const std::string& letters) const {
    return index.letter_leaf(letters);
  }
  // Tests call this after their changes, so that a fault in links, order or counts shows even
  // where the keys they compare are right.
  void expect_sound() const {
    const IndexReport report = check_index(index.handle());
    EXPECT_TRUE(report.sound) << report.problem;
  }
  // A fresh file with root 1 over leaves 2, 3 (and 4): separators and leaf letters given.
  void two_levels(const std::string& left, char sep1, const std::string& middle, char sep2 = 0,
                  const std::string& right = "") {
    index.reset();
    index.put_two_levels(left, sep1, middle, sep2, right);
    expect_sound();
  }

  IndexFile index{IndexSpec{8, 4, 16, 0, 8}};
};

// With H the leaf would hold D to H, five keys. C moves down from the root into node 2, D moves up
// in its place, and four keys stay. No node is taken, so the count in use remains 3.
TEST_F(SmallTree, FullLeafRotatesIntoALeftNeighbourWithRoom) {
  two_levels("AB", 'C', "DEFG");
  ASSERT_EQ(index_insert(bytes(k('H')), index.handle()), 0);
  EXPECT_EQ(index.node_keys(2), ks("ABC"));
  EXPECT_EQ(index.node_keys(1), ks("D"));
  EXPECT_EQ(index.node_keys(3), ks("EFGH"));
  EXPECT_EQ(index.header().in_use, 3);
  expect_sound();
}

// D makes the leaf ABCDE. Its last key E goes up to the root and the old separator F goes down to
// the front of node 3.
TEST_F(SmallTree, FullLeafWithoutLeftNeighbourRotatesIntoTheRightOne) {
  two_levels("ABCE", 'F', "GH");
  ASSERT_EQ(index_insert(bytes(k('D')), index.handle()), 0);
  EXPECT_EQ(index.node_keys(2), ks("ABCD"));
  EXPECT_EQ(index.node_keys(1), ks("E"));
  EXPECT_EQ(index.node_keys(3), ks("FGH"));
  expect_sound();
}

// Both neighbours hold 4 keys, so rotation is impossible. F, G, H, I, J split around the middle:
// FG stay, H goes up between E and K, and IJ move to a new node. The free start then moves past
// node 5.
TEST_F(SmallTree, FifthKeyWithFullNeighboursSplitsTwoUpTwo) {
  two_levels("ABCD", 'E', "FGIJ", 'K', "LMNO");
  ASSERT_EQ(index_insert(bytes(k('H')), index.handle()), 0);
  EXPECT_EQ(index.node_keys(3), ks("FG"));
  EXPECT_EQ(index.node_keys(1), ks("EHK"));
  EXPECT_EQ(index.node_keys(5), ks("IJ"));  // the first free node from the start node
  EXPECT_EQ(index.header().in_use, 5);
  EXPECT_EQ(index.header().free_start, 6);
  expect_sound();
}

// A root split needs two nodes: node 16 takes the upper half DE, and node 1, found after the wrap,
// becomes the root with C. The old root, node 3, keeps AB and is now a leaf below it.
TEST_F(SmallTree, RootLeafSplitMakesANewRootAndFreeSearchWraps) {
  index.put_node(3, 0, leaf("ABCD"));
  index.set_tree(3, 1, 1, 16);  // start at the last node; it is free, then wrap to 1
  ASSERT_EQ(index_insert(bytes(k('E')), index.handle()), 0);
  const IndexHeader h = index.header();
  EXPECT_EQ(h.height, 2);
  EXPECT_EQ(h.root, 1);
  EXPECT_EQ(h.in_use, 3);
  EXPECT_EQ(index.node_keys(3), ks("AB"));
  EXPECT_EQ(index.node_keys(16), ks("DE"));
  EXPECT_EQ(index.node_keys(1), ks("C"));
  expect_sound();
}

// M = 8: a rotation moves half the difference between the two nodes, so that neither is
// left full (or at its least) to rotate again with the next key.
class WideTree : public SmallTree {
 protected:
  WideTree() : SmallTree(IndexSpec{8, 8, 16, 0, 8}) {}
};

// In the first row N makes 9 keys on the right against 4 on the left. Half the difference of 5,
// rounded down, is 2, so the nodes end with 7 and 6. In the third row deleting A leaves 3 against
// 8, and moving 2 gives 5 and 6. Each move passes through the separator in the root.
TEST_F(WideTree, RotationsEvenOutTheTwoNodes) {
  struct Case {
    const char* left;
    char separator;
    const char* right;
    bool insert;
    char key;
    const char* left_after;
    char separator_after;
    const char* right_after;
  };
  const Case cases[] = {
      {"ABCD", 'E', "FGHIJKLM", true, 'N', "ABCDEF", 'G', "HIJKLMN"},      // into the left
      {"ABCDEFGI", 'J', "KLMN", true, 'H', "ABCDEFG", 'H', "IJKLMN"},      // into the right
      {"ABCD", 'E', "FGHIJKLM", false, 'A', "BCDEF", 'G', "HIJKLM"},      // from the right
      {"ABCDEFGH", 'I', "JKLM", false, 'M', "ABCDEF", 'G', "HIJKL"},      // from the left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.insert ? "insert " : "delete ") + c.key + " into " + c.left + "|" + c.right);
    two_levels(c.left, c.separator, c.right);
    ASSERT_EQ(c.insert ? index_insert(bytes(k(c.key)), index.handle()) : index_delete(bytes(k(c.key)), index.handle()), 0);
    EXPECT_EQ(index.node_keys(2), ks(c.left_after));
    EXPECT_EQ(index.node_keys(1), ks(std::string(1, c.separator_after)));
    EXPECT_EQ(index.node_keys(3), ks(c.right_after));
    EXPECT_EQ(index.header().in_use, 3);
    expect_sound();
  }
}

// Removing A leaves one key, below the least of 2. The right leaf has 3 and can spare one: C comes
// down to join B, and D goes up.
TEST_F(SmallTree, UnderfullLeafBorrowsFromARichNeighbour) {
  two_levels("AB", 'C', "DEF");
  ASSERT_EQ(index_delete(bytes(k('A')), index.handle()), 0);
  EXPECT_EQ(index.node_keys(2), ks("BC"));
  EXPECT_EQ(index.node_keys(1), ks("D"));
  EXPECT_EQ(index.node_keys(3), ks("EF"));
  EXPECT_EQ(index.header().in_use, 3);
  expect_sound();
}

// Removing D leaves E alone, and both neighbours hold just 2 keys, so none can be spared. Node 2
// takes AB, the separator C and E, which is exactly M. Node 3 becomes free, and the free start
// moves back to it.
TEST_F(SmallTree, UnderfullLeafMergesAndTheFreedNodeIsAll255) {
  two_levels("AB", 'C', "DE", 'F', "GH");
  ASSERT_EQ(index_delete(bytes(k('D')), index.handle()), 0);
  EXPECT_EQ(index.node_keys(2), ks("ABCE"));
  EXPECT_EQ(index.node_keys(1), ks("F"));
  EXPECT_EQ(index.node(3), std::vector<uint8_t>(static_cast<size_t>(index.node_size()), 255));
  EXPECT_EQ(index.header().in_use, 3);
  EXPECT_EQ(index.header().free_start, 3);
  expect_sound();
}

// D replaces C in the root, which leaves E alone in node 3. The merge pulls D down as well, so the
// root has no key left and its only child, node 2, becomes the root. Nodes 1 and 3 are freed and
// the free start is the lower of them.
TEST_F(SmallTree, MergeUnderTheRootCollapsesIt) {
  two_levels("AB", 'C', "DE");
  ASSERT_EQ(index_delete(bytes(k('C')), index.handle()), 0);  // a separator: the successor D takes its place
  const IndexHeader h = index.header();
  EXPECT_EQ(h.height, 1);
  EXPECT_EQ(h.root, 2);
  EXPECT_EQ(h.in_use, 1);
  EXPECT_EQ(h.free_start, 1);
  EXPECT_EQ(index.node_keys(2), ks("ABDE"));
  EXPECT_EQ(index.node(1), std::vector<uint8_t>(static_cast<size_t>(index.node_size()), 255));
  expect_sound();
}

// An emptied index has root 0 and height 0 together, and a search reports that it is empty rather
// than that the key was not found.
TEST_F(SmallTree, LastKeyGoneLeavesAnEmptyIndex) {
  ASSERT_EQ(index_insert(bytes(k('A')), index.handle()), 0);
  ASSERT_EQ(index_delete(bytes(k('A')), index.handle()), 0);
  const IndexHeader h = index.header();
  EXPECT_EQ(h.root, 0);
  EXPECT_EQ(h.height, 0);
  EXPECT_EQ(h.in_use, 0);
  EXPECT_EQ(h.free_start, 1);
  std::string text = k('A');
  EXPECT_EQ(index_search(reinterpret_cast<uint8_t*>(text.data()), 0, 0, index.handle()), IDX_EMPTY);
  expect_sound();
}

// A positive result is the record number that belongs to the key found, and the whole key is
// written back over the search text. The comparison uses just the first bytes, as many as the
// prefix says, so "AD" with prefix 2 finds the key with record 4 although the text carries record
// 0.
TEST_F(SmallTree, SearchModesAtTheirEdges) {
  // Texts AA, AB, AD, AF, AG with records 1, 2, 4, 6, 7 in a two-level tree.
  const std::string aa = index.key("AA", 1), ab = index.key("AB", 2), ad = index.key("AD", 4),
                    af = index.key("AF", 6), ag = index.key("AG", 7);
  index.put_node(1, 2, {{ad, 3}});
  index.put_node(2, 0, {{aa, 0}, {ab, 0}});
  index.put_node(3, 0, {{af, 0}, {ag, 0}});
  index.set_tree(1, 2, 3, 4);
  expect_sound();
  struct Case {
    std::string text;
    int prefix, mode;
    int32_t result;
    std::string found;
  } cases[] = {
      {index.key("AC", 0), 2, 0, IDX_NOT_FOUND, ""},  // no key starts with AC, though AD is above
      {index.key("AD", 0), 2, 0, 4, ad},
      {index.key("A", 0), 1, 0, 1, aa},
      {ad, 8, 0, 4, ad},
      {ad, 8, 1, 6, af},                       // next, from the root down to a leaf
      {ad, 8, -1, 2, ab},                      // previous
      {ab, 8, 1, 4, ad},                       // next, up from a leaf
      {ag, 8, 1, IDX_NOT_FOUND, ""},
      {aa, 8, -1, IDX_NOT_FOUND, ""},
      {index.key("AD", 0), 2, -1, 2, ab},      // bytes after the prefix count as 0
      {index.key("AD", 0), 2, 1, 4, ad},
      {index.key("Z", 0), 0, 0, 1, aa},        // prefix 0: the first key
  };
  for (Case& c : cases) {
    // The search writes into this buffer, so it gets its own copy.
    std::string text = c.text;
    EXPECT_EQ(index_search(reinterpret_cast<uint8_t*>(text.data()), static_cast<int16_t>(c.prefix),
                           static_cast<int16_t>(c.mode), index.handle()), c.result)
        << c.text << " mode " << c.mode;
    // After a miss or an error the test expects nothing of the buffer, so it is compared only when
    // a record was found.
    if (c.result > 0) {
      EXPECT_EQ(text, c.found);
    }
  }
}

// F fits into leaf 3, so the update's first write is the leaf itself, and that one fails. The
// fault strikes once, which lets the following write of the damage mark succeed.
TEST_F(SmallTree, FailedNodeWriteMarksTheIndexDamaged) {
  two_levels("AB", 'C', "DE");
  platform::inject_fault(platform::Fault::write, 1, ENOSPC);
  EXPECT_EQ(index_insert(bytes(k('F')), index.handle()), 4);
  EXPECT_EQ(index.raw_header()[kHeaderDamaged], 'Y');
  std::string text = k('A');
  EXPECT_EQ(index_search(reinterpret_cast<uint8_t*>(text.data()), 8, 0, index.handle()), IDX_DAMAGED_SEARCH);
  // Taken after the mark was written, so that equality below shows the two refused updates wrote
  // nothing more.
  const std::vector<uint8_t> before = index.contents();
  EXPECT_EQ(index_insert(bytes(k('G')), index.handle()), IDX_DAMAGED);
  EXPECT_EQ(index_delete(bytes(k('A')), index.handle()), IDX_DAMAGED);
  EXPECT_EQ(index.contents(), before);
}

// A station stopped after any write of an update (every later write failing, as when it is
// killed or its disk stays full) leaves the tree as it was, an index marked damaged, or the
// whole update: never a tree that would be read as sound with part of the change in it.
TEST_F(SmallTree, UpdateStoppedAfterAnyWriteIsWholeOrMarked) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    std::function<int16_t()> update;
    int writes;   // of the whole update, the mark and the header that clears it included
  } cases[] = {
      {"leaf with room", [&] { two_levels("AB", 'C', "DE"); },
       [&] { return index_insert(bytes(k('F')), index.handle()); }, 1},
      {"rotation into the left neighbour", [&] { two_levels("AB", 'C', "DEFG"); },
       [&] { return index_insert(bytes(k('H')), index.handle()); }, 5},
      {"leaf split", [&] { two_levels("ABCD", 'E', "FGIJ", 'K', "LMNO"); },
       [&] { return index_insert(bytes(k('H')), index.handle()); }, 5},
      {"root split",
       [&] {
         index.reset();
         index.put_node(1, 0, leaf("ABCD"));
         index.set_tree(1, 1, 1, 2);
       },
       [&] { return index_insert(bytes(k('E')), index.handle()); }, 5},
      {"merge", [&] { two_levels("AB", 'C', "DE", 'F', "GH"); },
       [&] { return index_delete(bytes(k('D')), index.handle()); }, 5},
      {"root collapse", [&] { two_levels("AB", 'C', "DE"); },
       [&] { return index_delete(bytes(k('C')), index.handle()); }, 5},
      {"key replaced across leaves", [&] { two_levels("AB", 'C', "DEF"); },
       [&] { return index_replace(bytes(k('A')), bytes(index.key("G", 1)), index.handle()); }, 5},
  };
  for (const Case& c : cases) {
    c.setup();
    // The counter runs on across the process, so only the difference across the update counts.
    const int64_t before_calls = platform::fault_calls(platform::Fault::write);
    ASSERT_EQ(c.update(), 0) << c.name;
    const std::vector<uint8_t> done = index.contents();
    ASSERT_EQ(platform::fault_calls(platform::Fault::write) - before_calls, c.writes) << c.name;
    // The last round, with all writes kept, arms a fault the update does not reach; it must end
    // like the undisturbed run.
    for (int kept = 0; kept <= c.writes; ++kept) {
      SCOPED_TRACE(std::string(c.name) + ", writes kept " + std::to_string(kept));
      c.setup();
      const std::vector<uint8_t> before = index.contents();
      // Write number kept + 1 is the first to fail, and the last argument makes the later ones
      // fail too, so the update cannot repair or mark anything afterwards.
      platform::inject_fault(platform::Fault::write, kept + 1, ENOSPC, true);
      const int16_t result = c.update();
      // The lasting fault is switched off at once, so that it cannot fail writes made after the
      // update.
      platform::inject_fault(platform::Fault::write, 0, 0);
      if (kept == c.writes) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(index.contents(), done);
      } else if (kept == 0) {
        EXPECT_EQ(result, FS_DISK_FULL);
        EXPECT_EQ(index.contents(), before);
      } else {
        EXPECT_EQ(result, FS_DISK_FULL);
        EXPECT_EQ(index.raw_header()[kHeaderDamaged], 'Y');
      }
    }
  }
}

// A split must find its node and check the height before it writes, or a refusal would leave half
// a change behind. Inserting a key that is already there returns 0 and changes nothing.
TEST_F(SmallTree, RefusedChangesLeaveTheFileAsItWas) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    char insert;
    int16_t result;
  } cases[] = {
      {"duplicate key", [&] { two_levels("AB", 'C', "DE"); }, 'D', 0},
      {"no free node for a split",
       [&] {
         two_levels("ABCD", 'E', "FGIJ", 'K', "LMNO");
         IndexHeader h = index.header();
         // Nodes 1 to 4 are all in use, so with 4 provided the split for H has nowhere to put its
         // upper half.
         h.provided = 4;
         index.put_header(h);
       },
       'H', IDX_NO_FREE_NODE},
      {"root split beyond the largest height",
       [&] {
         index.reset();
         index.put_node(1, 0, leaf("ABCD"));
         index.set_tree(1, 1, 1, 2);
         IndexHeader h = index.header();
         // The root is a full leaf at height 1; E would force a split to height 2.
         h.max_height = 1;
         index.put_header(h);
       },
       'E', IDX_DAMAGED},
  };
  for (const Case& c : cases) {
    c.setup();
    const std::vector<uint8_t> before = index.contents();
    EXPECT_EQ(index_insert(bytes(k(c.insert)), index.handle()), c.result) << c.name;
    EXPECT_EQ(index.contents(), before) << c.name;
  }
  EXPECT_EQ(index_delete(bytes(k('Z')), index.handle()), IDX_NOT_FOUND);
}

// Each bad file is refused by search (-224) and by both updates (32), and an update marks it.
TEST_F(SmallTree, BadFilesAreReportedDamagedAndMarked) {
  struct Case {
    const char* name;
    // Receives the header to alter. Cases that spoil a node instead write it directly and leave
    // the header as it is; the caller writes the header back in either case.
    std::function<void(IndexHeader&)> spoil;
  } cases[] = {
      {"key length too long for the node", [](IndexHeader& h) { h.key_length = 40; }},
      {"odd M", [](IndexHeader& h) { h.max_keys = 3; }},
      {"M too large for the node", [](IndexHeader& h) { h.max_keys = 8; }},
      {"height above the largest", [](IndexHeader& h) { h.max_height = 1; }},
      {"height below the depth", [](IndexHeader& h) { h.height = 1; }},
      {"height above the depth", [](IndexHeader& h) { h.height = 3; }},
      {"root beyond the nodes", [](IndexHeader& h) { h.root = 17; }},
      {"root without height", [](IndexHeader& h) { h.height = 0; }},
      {"in use above provided", [](IndexHeader& h) { h.in_use = 17; }},
      {"key count above M", [&](IndexHeader&) { index.put_node(3, 0, leaf("DEFGH")); }},
      {"child beyond the nodes", [&](IndexHeader&) { index.put_node(1, 2, {{k('C'), 17}}); }},
      {"child 0 in an inner node", [&](IndexHeader&) { index.put_node(1, 2, {{k('C'), 0}}); }},
      {"cycle back to the root", [&](IndexHeader&) { index.put_node(1, 2, {{k('C'), 1}}); }},
      {"child beyond the end of the file", [&](IndexHeader& h) {
         // Raising the limit to 40 lets child 30 pass the test against the provided nodes, so the
         // fault has to be found when the node is read.
         h.provided = 40;
         index.put_node(1, 2, {{k('C'), 30}});
       }},
  };
  for (const Case& c : cases) {
    for (int operation = 0; operation < 3; ++operation) {
      two_levels("AB", 'C', "DEF");
      IndexHeader h = index.header();
      c.spoil(h);
      index.put_header(h);
      // Keys that walk through the spoilt part: the right leaf, away from the root's only key.
      std::string text = k('E');
      const std::string add = k('G'), gone = k('D');
      if (operation == 0) {
        EXPECT_EQ(index_search(reinterpret_cast<uint8_t*>(text.data()), 8, 0, index.handle()), IDX_DAMAGED_SEARCH)
            << c.name;
        // A search only reads, so it reports the damage without marking the file.
        EXPECT_NE(index.raw_header()[kHeaderDamaged], 'Y') << c.name;
        continue;
      }
      const int16_t result = operation == 1 ? index_insert(bytes(add), index.handle())
                                            : index_delete(bytes(gone), index.handle());
      EXPECT_EQ(result, IDX_DAMAGED) << c.name << " op " << operation;
      EXPECT_EQ(index.raw_header()[kHeaderDamaged], 'Y') << c.name << " op " << operation;
    }
  }
}

// Both children of the root are now node 3. Going down to it for H meets nothing wrong, but the
// leaf is full, and the left neighbour wanted for a rotation turns out to be the leaf itself.
// Shifting keys between the two would work on one node as if it were two.
TEST_F(SmallTree, ChildSharedWithItsNeighbourIsFoundWhenTheUpdateReachesIt) {
  two_levels("AB", 'C', "DEFG");
  index.put_node(1, 3, {{k('C'), 3}});
  EXPECT_EQ(index_insert(bytes(k('H')), index.handle()), IDX_DAMAGED);
  EXPECT_EQ(index.raw_header()[kHeaderDamaged], 'Y');
}

TEST_F(SmallTree, NodeSizeTooSmallForTheHeaderIsRefused) {
  two_levels("AB", 'C', "DE");
  // Changes the length in the open file table, not in the file. The header no longer fits into a
  // node of 30 bytes, so search and insert must both refuse, each with its own code.
  open_file_table()[index.handle()].record_length = 30;
  std::string text = k('A');
  EXPECT_EQ(index_search(reinterpret_cast<uint8_t*>(text.data()), 8, 0, index.handle()), IDX_DAMAGED_SEARCH);
  EXPECT_EQ(index_insert(bytes(k('F')), index.handle()), IDX_DAMAGED);
}

}  // namespace

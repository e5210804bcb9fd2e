// The index checker on hand-built trees: each broken tree is named by its first violation,
// in walk order, and a sound tree gives its keys in tree order.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "records/index_check.h"
#include "tests/support/index_fixture.h"

namespace {

using index_test::IndexFile;
using index_test::IndexSpec;
using Entries = std::vector<std::pair<std::string, int32_t>>;

// Keys "A".."Z" with record numbers 1..26, M = 4, K = 8, 16 nodes.
// Public, for the cases' builders.
struct CheckIndex : testing::Test {
  std::string k(char letter) const { return index.letter_key(letter); }
  Entries leaf(const std::string& letters) const { return index.letter_leaf(letters); }
  // Builds without checking soundness, because most cases here need a tree that is wrong. The file
  // is not reset either, so the caller must do that between trees.
  void two_levels(const std::string& left, char sep1, const std::string& middle, char sep2 = 0,
                  const std::string& right = "") {
    index.put_two_levels(left, sep1, middle, sep2, right);
  }

  IndexFile index{IndexSpec{8, 4, 16, 0, 8}};
};

// Separators are keys in their own right and come between the leaves they divide: 2 + 1 + 2 + 1 +
// 2 makes 8 keys, in the root and three leaves.
TEST_F(CheckIndex, SoundTreeGivesItsKeysInTreeOrderToEitherForm) {
  two_levels("AB", 'C', "DE", 'F', "GH");
  std::vector<std::string> kept, visited;
  const IndexReport report = check_index(index.handle(), &kept);
  ASSERT_TRUE(report.sound) << report.problem;
  EXPECT_EQ(report.keys, 8);
  EXPECT_EQ(report.nodes, 4);
  std::vector<std::string> expected;
  for (char c : std::string("ABCDEFGH")) expected.push_back(k(c));
  EXPECT_EQ(kept, expected);
  // The key arrives as a pointer and a length, so the string is built from both and a zero byte
  // inside a key would not shorten it.
  EXPECT_TRUE(check_index(index.handle(), [&](const uint8_t* key, int length) {
                visited.emplace_back(reinterpret_cast<const char*>(key), static_cast<size_t>(length));
              }).sound);
  EXPECT_EQ(visited, expected);
}

// Several trees hold two faults, and the text must name the one the walk meets first. In "CFE"
// after separator D, C is out of range before F and E are out of order. In "EDG" between C and F,
// the descent from E to D comes before G passes F.
TEST_F(CheckIndex, EachBrokenTreeIsNamedByItsFirstViolation) {
  struct Case {
    const char* what;
    std::function<void(CheckIndex&)> build;
    const char* problem;
  };
  const std::vector<Case> cases = {
      {"keys descend in a leaf", [](CheckIndex& t) { t.two_levels("BA", 'C', "DE"); }, "node 2 keys out of order"},
      {"a key below the separator before it comes first, an order fault after it",
       [](CheckIndex& t) { t.two_levels("AB", 'D', "CFE"); }, "node 3 key outside its parent's separators"},
      {"an order fault comes before a key at the separator after it",
       [](CheckIndex& t) { t.two_levels("AB", 'C', "EDG", 'F', "HI"); }, "node 3 keys out of order"},
      {"the last key at the separator after it",
       [](CheckIndex& t) { t.two_levels("AB", 'C', "DF", 'F', "GH"); }, "node 3 key outside its parent's separators"},
      {"a key equal to the separator before it",
       [](CheckIndex& t) { t.two_levels("AB", 'C', "CD"); }, "node 3 key not above the key before it in tree order"},
      {"a child pointer to a free node",
       [](CheckIndex& t) {
         t.two_levels("AB", 'C', "DE");
         // The root now points to node 9 instead of leaf 3. A free node is filled with 255, so its
         // key count reads far above M. Leaf 3 is left unreached too, but the walk meets node 9
         // earlier.
         t.index.put_node(1, 2, {{t.k('C'), 9}});
       },
       "node 9 holds more than M keys"},
      {"a node reached twice",
       [](CheckIndex& t) {
         t.two_levels("AB", 'C', "DE");
         // Node 2 now stands on both sides of C, so the second visit is the fault.
         t.index.put_node(1, 2, {{t.k('C'), 2}});
       },
       "node 2 reached twice"},
      {"a node in use beyond the tree",
       [](CheckIndex& t) {
         t.two_levels("AB", 'C', "DE");
         t.index.put_node(7, 0, t.leaf("XY"));
       },
       "unreached node 7 not free"},
      {"the header counts a node more",
       [](CheckIndex& t) {
         t.two_levels("AB", 'C', "DE");
         // The arguments are root, height, nodes in use and free start. Only the root and two
         // leaves exist, so a count of 4 is one too many.
         t.index.set_tree(1, 2, 4, 5);
       },
       "nodes in use 4, reached 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Nodes from the case before, such as the stray node 7, would otherwise stay in the file and
    // change which fault is found.
    index.reset();
    c.build(*this);
    const IndexReport report = check_index(index.handle());
    EXPECT_FALSE(report.sound);
    EXPECT_EQ(report.problem, c.problem);
  }
}

}  // namespace

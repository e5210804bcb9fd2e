// The tree against a plain ordered set over long random sequences of inserts, deletes and
// searches; after every step the checker verifies every invariant of the file and that the
// tree holds exactly the model's keys.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "records/byte_order.h"
#include "records/index_check.h"
#include "records/index_file.h"
#include "tests/support/index_fixture.h"

namespace {

using index_test::IndexFile;
using index_test::IndexSpec;

struct ModelCase {
  const char* name;
  IndexSpec spec;
  int steps;
  size_t most_keys;  // inserts give way to deletes above this size
};

// What a search of the model gives: the record number and the key, or the failure.
int32_t model_search(const std::set<std::string>& model, std::string* text, int prefix, int mode) {
  if (model.empty()) return IDX_EMPTY;
  std::fill(text->begin() + prefix, text->end(), '\0');
  std::set<std::string>::const_iterator found;
  if (mode == 0) {
    found = model.lower_bound(*text);
    if (found == model.end() || found->compare(0, prefix, *text, 0, prefix) != 0) return IDX_NOT_FOUND;
  } else if (mode > 0) {
    found = model.upper_bound(*text);
    if (found == model.end()) return IDX_NOT_FOUND;
  } else {
    found = model.lower_bound(*text);
    if (found == model.begin()) return IDX_NOT_FOUND;
    --found;
  }
  *text = *found;
  return get_be32(found->data() + found->size() - 4);
}

void PrintTo(const ModelCase& c, std::ostream* out) { *out << c.name; }

class IndexModel : public testing::TestWithParam<ModelCase> {};

TEST_P(IndexModel, AgreesWithAnOrderedSetAndKeepsItsInvariants) {
  const ModelCase& c = GetParam();
  IndexFile index(c.spec);
  std::set<std::string> model;
  std::mt19937 random(20240601u + static_cast<unsigned>(c.spec.max_keys));
  const int k = c.spec.key_length;
  // Few distinct texts and records, so that equal texts, repeated keys and prefixes occur.
  auto random_key = [&] {
    std::string text(static_cast<size_t>(k - 4), 'A');
    for (char& ch : text) ch = static_cast<char>('A' + random() % 4);
    return index.key(text, static_cast<int32_t>(1 + random() % 200));
  };
  for (int step = 0; step < c.steps; ++step) {
    const unsigned roll = random() % 100;
    const bool grow = model.size() < c.most_keys;
    if (roll < (grow ? 45u : 25u)) {
      const std::string key = random_key();
      ASSERT_EQ(index_insert(reinterpret_cast<const uint8_t*>(key.data()), index.handle()), 0) << step;
      model.insert(key);
    } else if (roll < 75) {
      // Mostly keys that are there, sometimes one that is not.
      std::string key = random_key();
      if (!model.empty() && random() % 4 != 0) {
        auto at = model.lower_bound(key);
        key = at == model.end() ? *model.begin() : *at;
      }
      const int16_t expected = model.erase(key) ? 0 : IDX_NOT_FOUND;
      ASSERT_EQ(index_delete(reinterpret_cast<const uint8_t*>(key.data()), index.handle()), expected) << step;
    } else {
      std::string text = random_key();
      const int prefix = static_cast<int>(random() % (k + 1));
      const int mode = static_cast<int>(random() % 3) - 1;
      std::string expected_text = text;
      const int32_t expected = model_search(model, &expected_text, prefix, mode);
      const int32_t got = index_search(reinterpret_cast<uint8_t*>(text.data()), static_cast<int16_t>(prefix),
                                       static_cast<int16_t>(mode), index.handle());
      ASSERT_EQ(got, expected) << "step " << step << " mode " << mode << " prefix " << prefix;
      if (got > 0) {
        ASSERT_EQ(text, expected_text) << step;
      }
      continue;
    }
    std::vector<std::string> keys;
    const IndexReport report = check_index(index.handle(), &keys);
    ASSERT_TRUE(report.sound) << "step " << step << ": " << report.problem;
    ASSERT_EQ(keys, std::vector<std::string>(model.begin(), model.end())) << step;
  }
}

// Long enough for every level to split, rotate, borrow, merge and collapse many times.
const ModelCase kModelCases[] = {
    {"M4", {8, 4, 200, 0, 10}, 3000, 150},
    {"M6", {8, 6, 160, 0, 10}, 3000, 200},
    {"M4_wide_nodes", {6, 4, 200, 128, 10}, 1500, 120},
    {"M20", {12, 20, 80, 0, 6}, 2500, 400},
};

INSTANTIATE_TEST_SUITE_P(Trees, IndexModel, testing::ValuesIn(kModelCases),
                         [](const testing::TestParamInfo<ModelCase>& info) { return info.param.name; });

}  // namespace

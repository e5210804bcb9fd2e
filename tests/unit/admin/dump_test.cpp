// The file inspector on damaged files: it ends, and shows what the file holds.
#include <gtest/gtest.h>

#include <string>

#include "records/byte_order.h"
#include "tests/unit/admin/admin_fixture.h"

namespace {

std::string be32(int32_t value) {
  std::string bytes(4, '\0');
  put_be32(bytes.data(), value);
  return bytes;
}

// The demo's pay type index (node size 256, key length 10): root 3 over leaf 1. Damaged so
// that it claims 2^31 - 1 nodes and a height of 8, and every child pointer of both nodes
// leads back to one of them, each node is shown once.
TEST(Dump, AnIndexWhoseNodesLeadBackShowsEachNodeOnce) {
  const std::string root = temp_dir();
  const std::string inst = root + "/inst";
  ASSERT_EQ(run_admin("init " + inst + " --demo"), 0);
  const std::string index = inst + "/data/QPAY0102.DAT";
  constexpr long kNode = 256, kEntry = 10 + 4;
  patch(index, 8, be32(INT32_MAX));
  patch(index, 20, std::string("\0\x08", 2));
  patch(index, 3 * kNode + 2, be32(1));
  patch(index, 3 * kNode + 2 + kEntry, be32(1));
  for (long i = 0; i <= 8; ++i) patch(index, kNode + 2 + i * kEntry, be32(i % 2 ? 1 : 3));
  std::string out;
  EXPECT_EQ(run_admin("dump " + index + " --dir " + inst, &out), 0);
  EXPECT_NE(out.find("node 3: 1 keys\n  node 1: 8 keys\n    node 3 (reached again)\n"),
            std::string::npos) << out;
  EXPECT_LT(out.size(), 2000u) << out;
  remove_tree(root);
}

}  // namespace

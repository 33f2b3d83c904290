// The memory budget of cmark's tree: a parse that would pass it is abandoned
// with nothing left allocated; one within it gives its tree.
#include <gtest/gtest.h>

#include <string>

#include "markdown/parse/tree_budget.h"

namespace markdown {
namespace {

cmark_node* parse_text(cmark_mem* mem, void* arg) {
  const std::string& text = *static_cast<const std::string*>(arg);
  cmark_parser* parser = cmark_parser_new_with_mem(CMARK_OPT_DEFAULT, mem);
  cmark_parser_feed(parser, text.data(), text.size());
  cmark_node* root = cmark_parser_finish(parser);
  cmark_parser_free(parser);
  return root;
}

TEST(TreeBudget, AParseOverTheBudgetIsAbandonedAndFreedOneWithinGivesItsTree) {
  std::string dense;
  for (int i = 0; i < 20000; ++i) dense += "*a_ ";
  {
    TreeBudget small(64 << 10);
    EXPECT_EQ(small.run(parse_text, &dense), nullptr);
    EXPECT_EQ(small.live_bytes(), 0u) << "an abandoned parse left memory behind";
  }
  TreeBudget ample(std::size_t{64} << 20);
  cmark_node* root = ample.run(parse_text, &dense);
  ASSERT_NE(root, nullptr);
  EXPECT_GT(ample.live_bytes(), std::size_t{64} << 10);
  EXPECT_EQ(cmark_node_get_type(cmark_node_first_child(root)), CMARK_NODE_PARAGRAPH);
  // Walking and freeing the tree after the run go through the same budget.
  cmark_iter* iter = cmark_iter_new(root);
  int nodes = 0;
  while (cmark_iter_next(iter) != CMARK_EVENT_DONE) ++nodes;
  cmark_iter_free(iter);
  EXPECT_GE(nodes, 3);
  cmark_node_free(root);
  EXPECT_EQ(ample.live_bytes(), 0u);
}

// The budget counts what malloc really hands out, which is rounded up: a
// block asked for just under the limit puts the live total past it, and
// every later allocation must still be refused.
cmark_node* allocate_past_the_limit(cmark_mem* mem, void* arg) {
  const std::size_t limit = *static_cast<const std::size_t*>(arg);
  mem->calloc(1, limit - 1);
  mem->calloc(1, std::size_t{1} << 20);
  return reinterpret_cast<cmark_node*>(mem->calloc(1, 1));
}

TEST(TreeBudget, RoundingPastTheLimitStillRefusesWhatFollows) {
  for (std::size_t limit : {std::size_t{61}, std::size_t{1000}, std::size_t{4093}}) {
    SCOPED_TRACE(limit);
    TreeBudget budget(limit);
    EXPECT_EQ(budget.run(allocate_past_the_limit, &limit), nullptr);
    EXPECT_EQ(budget.live_bytes(), 0u);
  }
}

#if defined(__SANITIZE_ADDRESS__)
// The budget hands out memory of its own: a block freed to it must still be
// caught when read, as one freed to malloc would be.
cmark_node* allocate_and_free(cmark_mem* mem, void*) {
  void* block = mem->calloc(1, 100);
  mem->free(block);
  return static_cast<cmark_node*>(block);
}

TEST(TreeBudgetDeathTest, AFreedBlockIsCaughtWhenRead) {
  TreeBudget budget(std::size_t{1} << 20);
  auto* freed = reinterpret_cast<volatile char*>(budget.run(allocate_and_free, nullptr));
  ASSERT_NE(freed, nullptr);
  EXPECT_DEATH((void)freed[10], "use-after-poison");
}
#endif

}  // namespace
}  // namespace markdown

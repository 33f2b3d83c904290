// A memory budget for cmark's tree. cmark makes a node of some 150 bytes for
// about every piece of inline markup, so text dense with markup (thousands
// of unmatched "*a_" or "<!--") grows a tree of up to ~230 bytes per input
// byte. Every allocation of a budgeted parse is counted; one that would pass
// the budget abandons the parse, and all it had allocated is freed.
#pragma once

#include <cstddef>

extern "C" {
#include <cmark-gfm.h>
}

namespace markdown {

class TreeBudget {
 public:
  explicit TreeBudget(std::size_t limit_bytes);
  ~TreeBudget();  // frees whatever is still allocated: call after the tree is freed, or instead
  TreeBudget(const TreeBudget&) = delete;
  TreeBudget& operator=(const TreeBudget&) = delete;

  // Runs `parse`, which must allocate only through the cmark_mem it is
  // given and keep no object with a destructor on its stack: it is left by
  // longjmp when the budget runs out. Returns its tree, allocated from this
  // budget, or null when the tree would not fit. Not reentrant, and one
  // budgeted parse at a time (cmark's parser is not thread-safe anyway).
  cmark_node* run(cmark_node* (*parse)(cmark_mem* mem, void* arg), void* arg);

  std::size_t live_bytes() const { return live_; }

  // Makes this the budget the calling thread's walks and frees of the tree
  // go through: a tree parsed on one thread may be converted on another.
  void adopt();

  struct Header;  // before each block: see tree_budget.cpp

 private:
  friend struct TreeBudgetAllocator;

  void* allocate(std::size_t bytes);
  void* reallocate(void* p, std::size_t bytes);
  void release(void* p);
  bool exceeds(std::size_t more_bytes) const;
  [[noreturn]] void over();

  std::size_t limit_;
  std::size_t live_ = 0;
  Header* first_ = nullptr;  // every live allocation, so an abandoned parse leaks nothing
  void* jump_ = nullptr;     // the std::jmp_buf of the run in progress
};

}  // namespace markdown

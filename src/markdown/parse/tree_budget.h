// A memory budget for cmark's tree. cmark makes a node of some 150 bytes for
// about every piece of inline markup, so text dense with markup (thousands
// of unmatched "*a_" or "<!--") grows a tree of up to ~230 bytes per input
// byte. Every allocation of a budgeted parse is counted; one that would pass
// the budget abandons the parse, and all it had allocated is freed.
//
// The budget is also the tree's allocator. A tree is millions of small
// blocks, made and freed by one parse and freed all together at the end:
// small blocks are cut from chunks of 64 KB and kept on a list of their
// size when freed, and every chunk goes back at once with the budget.
// Through malloc, a fifth of a parse's time went to malloc and free.
#pragma once

#include <cstddef>

extern "C" {
#include <cmark-gfm.h>
}

namespace markdown {

class TreeBudget {
 public:
  explicit TreeBudget(std::size_t limit_bytes);
  ~TreeBudget();  // frees all its tree's memory
  TreeBudget(const TreeBudget&) = delete;
  TreeBudget& operator=(const TreeBudget&) = delete;

  // Runs `parse`, which must allocate only through the cmark_mem it is
  // given and keep no object with a destructor on its stack: it is left by
  // longjmp when the budget runs out. Returns its tree, allocated from this
  // budget, or null when the tree would not fit. Not reentrant, and one
  // budgeted parse at a time (cmark's parser is not thread-safe anyway).
  cmark_node* run(cmark_node* (*parse)(cmark_mem* mem, void* arg), void* arg);

  // What the blocks handed out and not freed take, with what marks them:
  // the budget bounds it.
  std::size_t live_bytes() const { return live_; }
  // The most they ever took: a parse's inline pass holds more than the tree
  // it leaves (markup it tried to match and gave up on).
  std::size_t peak_bytes() const { return peak_; }

  // Makes this the budget the calling thread's walks and frees of the tree
  // go through: a tree parsed on one thread may be converted on another.
  void adopt();

  struct Tag;     // before each block
  struct Header;  // before the tag of a large block
  struct Chunk;   // where small blocks are cut from

 private:
  friend struct TreeBudgetAllocator;
  static constexpr std::size_t size_classes = 32;  // small blocks of 16, 32, ... 512 bytes

  void* allocate(std::size_t bytes);
  void* allocate_small(std::size_t size_class);
  void* allocate_large(std::size_t bytes);
  void* reallocate(void* p, std::size_t bytes);
  void release(void* p);
  bool fits(std::size_t bytes, std::size_t held, std::size_t limit) const;
  void charge(std::size_t bytes);  // to live blocks, or abandons the run
  void take(std::size_t bytes);    // from the system, or abandons the run
  void free_all();
  [[noreturn]] void over();

  std::size_t limit_;
  std::size_t live_ = 0;
  std::size_t peak_ = 0;
  std::size_t taken_ = 0;  // chunks and large blocks
  Chunk* chunks_ = nullptr;
  char* next_ = nullptr;  // free room in the newest chunk
  char* end_ = nullptr;
  Tag* free_[size_classes + 1] = {};  // freed small blocks by size class
  Header* large_ = nullptr;           // every live large block, so an abandoned parse leaks nothing
  void* jump_ = nullptr;              // the std::jmp_buf of the run in progress
};

}  // namespace markdown

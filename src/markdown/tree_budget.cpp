#include "markdown/tree_budget.h"

#include <csetjmp>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <malloc.h>

namespace markdown {

// Before every block handed out: the list of live blocks, so an abandoned
// parse frees them all. A node is some 150 bytes and a tree may hold
// millions, so the header stays at malloc's alignment: the size is malloc's
// own, and the budget is the thread's current one (see run()).
struct TreeBudget::Header {
  Header* prev;
  Header* next;
};

namespace {

// Padded so that what follows keeps malloc's alignment.
constexpr std::size_t header_bytes = (sizeof(TreeBudget::Header) + alignof(std::max_align_t) - 1) /
                                     alignof(std::max_align_t) * alignof(std::max_align_t);

// What cmark can use of a block.
std::size_t payload_bytes(TreeBudget::Header* h) { return ::malloc_usable_size(h) - header_bytes; }

// What the budget counts of a block: all the memory it takes, our header
// and malloc's size word included. A tree is millions of small blocks, so
// counting only their payload would let it take half as much again.
std::size_t cost_bytes(TreeBudget::Header* h) { return ::malloc_usable_size(h) + sizeof(std::size_t); }

// cmark's allocator interface carries no context: the budget of the parse
// in progress is found here.
thread_local TreeBudget* current = nullptr;

}  // namespace

struct TreeBudgetAllocator {
  static void* calloc(std::size_t count, std::size_t size) {
    if (size != 0 && count > std::numeric_limits<std::size_t>::max() / size) current->over();
    void* p = current->allocate(count * size);
    std::memset(p, 0, count * size);
    return p;
  }
  static void* realloc(void* p, std::size_t bytes) { return current->reallocate(p, bytes); }
  static void free(void* p) { current->release(p); }
};

namespace {

cmark_mem budgeted_mem{TreeBudgetAllocator::calloc, TreeBudgetAllocator::realloc, TreeBudgetAllocator::free};

}  // namespace

TreeBudget::TreeBudget(std::size_t limit_bytes) : limit_(limit_bytes) {}

TreeBudget::~TreeBudget() {
  while (first_ != nullptr) release(reinterpret_cast<char*>(first_) + header_bytes);
  if (current == this) current = nullptr;
}

void TreeBudget::adopt() { current = this; }

void TreeBudget::over() { std::longjmp(*static_cast<std::jmp_buf*>(jump_), 1); }

bool TreeBudget::exceeds(std::size_t more_bytes) const {
  // Outside a run (walking or freeing the tree) nothing is refused. malloc
  // rounds sizes up, so what is live may already be past the limit.
  return jump_ != nullptr && (live_ >= limit_ || more_bytes > limit_ - live_);
}

void* TreeBudget::allocate(std::size_t bytes) {
  if (exceeds(bytes)) over();
  auto* h = static_cast<Header*>(std::malloc(header_bytes + bytes));
  if (h == nullptr) {
    if (jump_ != nullptr) over();  // out of memory: the same as out of budget
    std::abort();                  // as cmark's own allocator does
  }
  h->prev = nullptr;
  h->next = first_;
  if (first_ != nullptr) first_->prev = h;
  first_ = h;
  live_ += cost_bytes(h);
  return reinterpret_cast<char*>(h) + header_bytes;
}

void* TreeBudget::reallocate(void* p, std::size_t bytes) {
  if (p == nullptr) return allocate(bytes);
  auto* h = reinterpret_cast<Header*>(static_cast<char*>(p) - header_bytes);
  const std::size_t had = payload_bytes(h);
  const std::size_t had_cost = cost_bytes(h);
  if (bytes > had && exceeds(bytes - had)) over();
  auto* moved = static_cast<Header*>(std::realloc(h, header_bytes + bytes));
  if (moved == nullptr) {
    if (jump_ != nullptr) over();  // the old block is still listed, so it is still freed
    std::abort();
  }
  if (moved->prev != nullptr) moved->prev->next = moved;
  else first_ = moved;
  if (moved->next != nullptr) moved->next->prev = moved;
  live_ = live_ - had_cost + cost_bytes(moved);
  return reinterpret_cast<char*>(moved) + header_bytes;
}

void TreeBudget::release(void* p) {
  if (p == nullptr) return;
  auto* h = reinterpret_cast<Header*>(static_cast<char*>(p) - header_bytes);
  if (h->prev != nullptr) h->prev->next = h->next;
  else first_ = h->next;
  if (h->next != nullptr) h->next->prev = h->prev;
  live_ -= cost_bytes(h);
  std::free(h);
}

cmark_node* TreeBudget::run(cmark_node* (*parse)(cmark_mem* mem, void* arg), void* arg) {
  std::jmp_buf jump;
  jump_ = &jump;
  if (setjmp(jump) != 0) {
    // Abandoned half-way: nothing of it is usable, all of it is freed.
    while (first_ != nullptr) release(reinterpret_cast<char*>(first_) + header_bytes);
    jump_ = nullptr;
    return nullptr;
  }
  // The tree's walk and free go through the same allocator, after the run:
  // this budget stays the current one until it goes.
  current = this;
  cmark_node* tree = parse(&budgeted_mem, arg);
  jump_ = nullptr;
  return tree;
}

}  // namespace markdown

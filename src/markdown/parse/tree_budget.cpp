#include "markdown/parse/tree_budget.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>

#include <malloc.h>

namespace markdown {

// Before every block handed out, at malloc's alignment. A freed small
// block waits on its size's list through its tag, so the block itself can
// be marked unusable for AddressSanitizer.
struct TreeBudget::Tag {
  std::uint32_t size_class;  // 0 for a large block
  std::uint32_t unused;
  Tag* next_free;
};

// Before the tag of a large block: the list of live large blocks.
struct TreeBudget::Header {
  Header* prev;
  Header* next;
};

struct TreeBudget::Chunk {
  Chunk* next;
  std::size_t unused;
};

namespace {

static_assert(sizeof(TreeBudget::Tag) % alignof(std::max_align_t) == 0);
static_assert(sizeof(TreeBudget::Header) % alignof(std::max_align_t) == 0);
static_assert(sizeof(TreeBudget::Chunk) % alignof(std::max_align_t) == 0);

constexpr std::size_t granule_bytes = 16;
constexpr std::size_t chunk_bytes = std::size_t{64} << 10;
constexpr std::size_t tag_bytes = sizeof(TreeBudget::Tag);
constexpr std::size_t header_bytes = sizeof(TreeBudget::Header);

std::size_t payload_of_class(std::size_t size_class) { return size_class * granule_bytes; }

TreeBudget::Tag* tag_of(void* p) { return reinterpret_cast<TreeBudget::Tag*>(static_cast<char*>(p) - tag_bytes); }
void* payload_after(TreeBudget::Tag* tag) { return reinterpret_cast<char*>(tag) + tag_bytes; }
TreeBudget::Header* header_of(TreeBudget::Tag* tag) {
  return reinterpret_cast<TreeBudget::Header*>(reinterpret_cast<char*>(tag) - header_bytes);
}

// What the system gives a large block: all the memory it takes, our header
// and malloc's size word included.
std::size_t cost_bytes(TreeBudget::Header* h) { return ::malloc_usable_size(h) + sizeof(std::size_t); }
std::size_t large_payload_bytes(TreeBudget::Header* h) { return ::malloc_usable_size(h) - header_bytes - tag_bytes; }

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
  free_all();
  if (current == this) current = nullptr;
}

void TreeBudget::adopt() { current = this; }

void TreeBudget::over() { std::longjmp(*static_cast<std::jmp_buf*>(jump_), 1); }

bool TreeBudget::fits(std::size_t bytes, std::size_t held, std::size_t limit) const {
  // Outside a run (walking or freeing the tree) nothing is refused. malloc
  // rounds sizes up, so what is held may already be past the limit.
  return jump_ == nullptr || (held < limit && bytes <= limit - held);
}

void TreeBudget::charge(std::size_t bytes) {
  if (!fits(bytes, live_, limit_)) over();
  live_ += bytes;
  peak_ = std::max(peak_, live_);
}

void TreeBudget::take(std::size_t bytes) {
  // A freed block serves only later blocks of its size: the chunks may hold
  // more than is live, though never more than twice the budget.
  if (!fits(bytes, taken_, 2 * limit_)) over();
  taken_ += bytes;
}

void TreeBudget::free_all() {
  while (large_ != nullptr) {
    Header* next = large_->next;
    std::free(large_);
    large_ = next;
  }
  while (chunks_ != nullptr) {
    Chunk* next = chunks_->next;
    ASAN_UNPOISON_MEMORY_REGION(chunks_, chunk_bytes);
    std::free(chunks_);
    chunks_ = next;
  }
  next_ = end_ = nullptr;
  std::fill(std::begin(free_), std::end(free_), nullptr);
  live_ = taken_ = peak_ = 0;
}

void* TreeBudget::allocate(std::size_t bytes) {
  if (bytes > payload_of_class(size_classes)) return allocate_large(bytes);
  return allocate_small(std::max<std::size_t>((bytes + granule_bytes - 1) / granule_bytes, 1));
}

void* TreeBudget::allocate_small(std::size_t size_class) {
  const std::size_t payload = payload_of_class(size_class);
  charge(tag_bytes + payload);
  Tag* tag = free_[size_class];
  if (tag != nullptr) {
    free_[size_class] = tag->next_free;
  } else {
    if (static_cast<std::size_t>(end_ - next_) < tag_bytes + payload) {
      take(chunk_bytes);
      auto* chunk = static_cast<Chunk*>(std::malloc(chunk_bytes));
      if (chunk == nullptr) {
        if (jump_ != nullptr) over();  // out of memory: the same as out of budget
        std::abort();                  // as cmark's own allocator does
      }
      chunk->next = chunks_;
      chunks_ = chunk;
      next_ = reinterpret_cast<char*>(chunk) + sizeof(Chunk);
      end_ = reinterpret_cast<char*>(chunk) + chunk_bytes;
      ASAN_POISON_MEMORY_REGION(next_, static_cast<std::size_t>(end_ - next_));
    }
    tag = reinterpret_cast<Tag*>(next_);
    next_ += tag_bytes + payload;
    ASAN_UNPOISON_MEMORY_REGION(tag, tag_bytes);
    tag->size_class = static_cast<std::uint32_t>(size_class);
  }
  tag->next_free = nullptr;
  void* p = payload_after(tag);
  ASAN_UNPOISON_MEMORY_REGION(p, payload);
  return p;
}

void* TreeBudget::allocate_large(std::size_t bytes) {
  if (bytes > std::numeric_limits<std::size_t>::max() - header_bytes - tag_bytes) over();
  // Counted before it is made, from what was asked; corrected after.
  const std::size_t asked = header_bytes + tag_bytes + bytes;
  charge(asked);
  take(asked);
  auto* h = static_cast<Header*>(std::malloc(asked));
  if (h == nullptr) {
    if (jump_ != nullptr) over();
    std::abort();
  }
  live_ = live_ - asked + cost_bytes(h);
  taken_ = taken_ - asked + cost_bytes(h);
  h->prev = nullptr;
  h->next = large_;
  if (large_ != nullptr) large_->prev = h;
  large_ = h;
  auto* tag = reinterpret_cast<Tag*>(reinterpret_cast<char*>(h) + header_bytes);
  tag->size_class = 0;
  tag->next_free = nullptr;
  return payload_after(tag);
}

void* TreeBudget::reallocate(void* p, std::size_t bytes) {
  if (p == nullptr) return allocate(bytes);
  Tag* tag = tag_of(p);
  if (tag->size_class != 0) {
    const std::size_t had = payload_of_class(tag->size_class);
    if (bytes <= had) return p;
    void* moved = allocate(bytes);
    std::memcpy(moved, p, had);
    release(p);
    return moved;
  }
  Header* h = header_of(tag);
  const std::size_t had = large_payload_bytes(h);
  const std::size_t had_cost = cost_bytes(h);
  const std::size_t more = bytes > had ? bytes - had : 0;
  charge(more);
  take(more);
  auto* moved = static_cast<Header*>(std::realloc(h, header_bytes + tag_bytes + bytes));
  if (moved == nullptr) {
    if (jump_ != nullptr) over();  // the old block is still listed, so it is still freed
    std::abort();
  }
  if (moved->prev != nullptr) moved->prev->next = moved;
  else large_ = moved;
  if (moved->next != nullptr) moved->next->prev = moved;
  live_ = live_ - more - had_cost + cost_bytes(moved);
  taken_ = taken_ - more - had_cost + cost_bytes(moved);
  return payload_after(reinterpret_cast<Tag*>(reinterpret_cast<char*>(moved) + header_bytes));
}

void TreeBudget::release(void* p) {
  if (p == nullptr) return;
  Tag* tag = tag_of(p);
  if (tag->size_class != 0) {
    const std::size_t payload = payload_of_class(tag->size_class);
    tag->next_free = free_[tag->size_class];
    free_[tag->size_class] = tag;
    ASAN_POISON_MEMORY_REGION(p, payload);
    live_ -= tag_bytes + payload;
    return;
  }
  Header* h = header_of(tag);
  if (h->prev != nullptr) h->prev->next = h->next;
  else large_ = h->next;
  if (h->next != nullptr) h->next->prev = h->prev;
  live_ -= cost_bytes(h);
  taken_ -= cost_bytes(h);
  std::free(h);
}

cmark_node* TreeBudget::run(cmark_node* (*parse)(cmark_mem* mem, void* arg), void* arg) {
  std::jmp_buf jump;
  jump_ = &jump;
  if (setjmp(jump) != 0) {
    // Abandoned half-way: nothing of it is usable, all of it is freed.
    free_all();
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

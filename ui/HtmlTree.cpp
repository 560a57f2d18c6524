// SPDX-License-Identifier: GPL-3.0-or-later
#include "HtmlTree.h"

#include "WorkBudget.h"

#include <csetjmp>
#include <cstdlib>

struct HtmlTree::Arena {
    // Every allocation the parser makes carries this header, which links it into its arena.
    struct alignas(std::max_align_t) Block {
        Block* previous;
        Block* next;
        std::size_t size;
    };

    explicit Arena(WorkBudget& workBudget) : budget(workBudget) {}
    ~Arena() {
        for (Block* block = head.next; block != &head;) {
            Block* next = block->next;
            std::free(block);
            block = next;
        }
    }

    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    WorkBudget& budget;
    Block head{&head, &head, 0};
    std::size_t liveBytes = 0;
    // Where an allocation past the budget returns to. The parser is C, and everything it
    // holds is in the arena, so leaving its frames this way skips no destructor and loses
    // nothing that the arena does not free.
    std::jmp_buf escape{};
};

namespace {

using Block = HtmlTree::Arena::Block;

void* allocate(void* userdata, std::size_t size) {
    auto* arena = static_cast<HtmlTree::Arena*>(userdata);
    if (arena->budget.exhausted() || size > HtmlTree::kMaxBytes - arena->liveBytes)
        std::longjmp(arena->escape, 1);
    auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + size));
    if (block == nullptr)
        std::longjmp(arena->escape, 1);
    block->size = size;
    block->previous = &arena->head;
    block->next = arena->head.next;
    arena->head.next->previous = block;
    arena->head.next = block;
    arena->liveBytes += size;
    return block + 1;
}

void deallocate(void* userdata, void* pointer) {
    if (pointer == nullptr)
        return;
    auto* arena = static_cast<HtmlTree::Arena*>(userdata);
    Block* block = static_cast<Block*>(pointer) - 1;
    block->previous->next = block->next;
    block->next->previous = block->previous;
    arena->liveBytes -= block->size;
    std::free(block);
}

// Nothing with a destructor lives in this frame, which the escape returns to.
GumboOutput* parseOrEscape(HtmlTree::Arena& arena, const GumboOptions& options,
                           std::string_view utf8) {
    if (setjmp(arena.escape) != 0)
        return nullptr;
    return gumbo_parse_with_options(&options, utf8.data(), utf8.size());
}

}  // namespace

HtmlTree::HtmlTree(std::unique_ptr<Arena> arena, GumboOutput* output)
    : m_arena(std::move(arena)), m_output(output) {}

HtmlTree::~HtmlTree() = default;

std::unique_ptr<HtmlTree> HtmlTree::parse(std::string_view utf8, WorkBudget& budget) {
    auto arena = std::make_unique<Arena>(budget);
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = allocate;
    options.deallocator = deallocate;
    options.userdata = arena.get();
    options.max_errors = 0;  // the page's mistakes are of no use to us
    GumboOutput* output = parseOrEscape(*arena, options, utf8);
    if (output == nullptr)
        return nullptr;
    return std::unique_ptr<HtmlTree>(new HtmlTree(std::move(arena), output));
}

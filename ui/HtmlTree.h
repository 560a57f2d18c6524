// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gumbo.h>

#include <cstddef>
#include <memory>
#include <string_view>

class WorkBudget;

// The HTML5 parse tree of a page, made by libgumbo within a budget of time and memory. The
// parser cannot be stopped from outside and some pages cost it time quadratic in their size,
// so the tree is allocated from an arena that ends the parse as soon as the budget is spent;
// the whole arena is then freed at once. The tree is freed the same way, never by the parser's
// own recursive destroy, which a deep page would take past the end of the stack.
class HtmlTree {
public:
    static constexpr std::size_t kMaxBytes = 128 * 1024 * 1024;

    // The tree of utf8, or nullptr when the budget ran out or the tree would need more than
    // kMaxBytes.
    static std::unique_ptr<HtmlTree> parse(std::string_view utf8, WorkBudget& budget);
    ~HtmlTree();

    HtmlTree(const HtmlTree&) = delete;
    HtmlTree& operator=(const HtmlTree&) = delete;

    const GumboNode* root() const { return m_output->root; }

    struct Arena;  // the parser's memory; opaque outside HtmlTree.cpp

private:
    HtmlTree(std::unique_ptr<Arena> arena, GumboOutput* output);

    std::unique_ptr<Arena> m_arena;
    GumboOutput* m_output;
};

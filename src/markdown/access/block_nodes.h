// The document's blocks as a screen reader's tree, in reading order: each
// block a node of its kind (heading, paragraph, list, item, quote, alert,
// code, table, row, cell, note, rule, terms and descriptions), with the
// text it shows, and the pictures in a text as its children. Nodes are
// made when a client first asks for them; the view outlives them, and a
// new document gets new ones.
#pragma once

#include <memory>
#include <vector>

#include "access/node.h"
#include "markdown/view/view.h"

namespace markdown {

// The blocks a client sees under `parent` (the document is block 0): its
// children that show something, raw HTML left out.
std::vector<Index> shown_children(const Document& doc, Index parent);

std::unique_ptr<accessibility::Node> block_node(View& view, Index block);

// The child indexes from the document node down to the node of `block`;
// empty when no node stands for it.
std::vector<int> path_to(const Document& doc, Index block);
// ... down to the node of `stop`: a link's or a copy button's own, else
// its block's; empty for none.
std::vector<int> path_to(View& view, const Stop& stop);

}  // namespace markdown

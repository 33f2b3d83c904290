// AtkHypertext: the links of a text, each an AtkHyperlink with its
// characters and where it leads, whose object is the child that stands
// for the link (the one a screen reader lists and activates).
#include <string>

#include "access/peer.h"
#include "access/text.h"

namespace accessibility {
namespace {

// g_object_new allocates this struct by its size, so the AtkHyperlink has to stay the first
// member: the callbacks cast an AtkHyperlink pointer straight back to LinkInstance.
struct LinkInstance {
  AtkHyperlink parent;
  AtkObject* text;  // not referenced: the text holds its links
  // Owned: a heap copy set in make_links and deleted in finalize_link. GObject runs no C++
  // constructor on an instance, so it holds a pointer and not the value.
  Text::Link* link;
};

struct LinkClass {
  AtkHyperlinkClass parent_class;
};

gpointer link_parent_class = nullptr;

const Text::Link& link_of(AtkHyperlink* link) { return *reinterpret_cast<LinkInstance*>(link)->link; }

// A link has one anchor, so only index 0 has an address or an object. The string is a copy the
// caller frees.
gchar* get_uri(AtkHyperlink* link, gint i) { return i == 0 ? g_strdup(link_of(link).uri.c_str()) : nullptr; }

AtkObject* get_object(AtkHyperlink* link, gint i) {
  if (i != 0) return nullptr;
  AtkObject* text = reinterpret_cast<LinkInstance*>(link)->text;
  // This goes through the text's ref_child, which makes the child if nobody has asked for it yet.
  AtkObject* child = atk_object_ref_accessible_child(text, link_of(link).child);
  // The text keeps its child: the caller gets no reference of its own.
  if (child) g_object_unref(child);
  return child;
}

gint get_start_index(AtkHyperlink* link) { return link_of(link).begin; }
gint get_end_index(AtkHyperlink* link) { return link_of(link).end; }
gint get_n_anchors(AtkHyperlink*) { return 1; }
gboolean is_valid(AtkHyperlink*) { return TRUE; }

void finalize_link(GObject* object) {
  delete reinterpret_cast<LinkInstance*>(object)->link;
  G_OBJECT_CLASS(link_parent_class)->finalize(object);
}

void init_link_class(gpointer klass, gpointer) {
  link_parent_class = g_type_class_peek_parent(klass);
  G_OBJECT_CLASS(klass)->finalize = finalize_link;
  AtkHyperlinkClass* hyperlink = ATK_HYPERLINK_CLASS(klass);
  hyperlink->get_uri = get_uri;
  hyperlink->get_object = get_object;
  hyperlink->get_start_index = get_start_index;
  hyperlink->get_end_index = get_end_index;
  hyperlink->get_n_anchors = get_n_anchors;
  hyperlink->is_valid = is_valid;
}

// The static registers the type once; GObject refuses a second type under the same name.
GType link_type() {
  static const GType type = [] {
    const GTypeInfo info{sizeof(LinkClass), nullptr, nullptr, init_link_class, nullptr, nullptr,
                         sizeof(LinkInstance), 0, nullptr, nullptr};
    return g_type_register_static(ATK_TYPE_HYPERLINK, "OrvalenLink", &info, GTypeFlags{});
  }();
  return type;
}

const std::vector<AtkHyperlink*>& links_of(AtkHypertext* hypertext) { return peer_of(hypertext).links; }

AtkHyperlink* get_link(AtkHypertext* hypertext, gint index) {
  const std::vector<AtkHyperlink*>& links = links_of(hypertext);
  if (index < 0 || static_cast<std::size_t>(index) >= links.size()) return nullptr;
  return links[static_cast<std::size_t>(index)];
}

gint get_n_links(AtkHypertext* hypertext) { return static_cast<gint>(links_of(hypertext).size()); }

// Ends are exclusive: a link from 4 to 9 answers offsets 4 to 8, while 9 gives -1 unless another
// link covers it. Where ranges overlap, the first link wins.
gint get_link_index(AtkHypertext* hypertext, gint offset) {
  const std::vector<AtkHyperlink*>& links = links_of(hypertext);
  for (std::size_t i = 0; i < links.size(); ++i) {
    const Text::Link& link = link_of(links[i]);
    if (link.begin <= offset && offset < link.end) return static_cast<gint>(i);
  }
  return -1;
}

}  // namespace

// The object must already have its peer, and a node with text, which the Hypertext facet ensures.
// The new references pass to the caller; the peer keeps them until the text is finalized.
std::vector<AtkHyperlink*> make_links(AtkObject* object) {
  std::vector<AtkHyperlink*> made;
  for (const Text::Link& link : peer_of(object).node->text()->links()) {
    auto* instance = static_cast<LinkInstance*>(g_object_new(link_type(), nullptr));
    instance->text = object;
    // A copy, because make_defunct replaces the node while the peer keeps its links.
    instance->link = new Text::Link(link);
    made.push_back(ATK_HYPERLINK(instance));
  }
  return made;
}

void init_hypertext_interface(gpointer iface, gpointer) {
  auto* hypertext = static_cast<AtkHypertextIface*>(iface);
  hypertext->get_link = get_link;
  hypertext->get_n_links = get_n_links;
  hypertext->get_link_index = get_link_index;
}

}  // namespace accessibility

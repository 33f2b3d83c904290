// AtkDocument: what lets a document object say it has loaded
// ("load-complete", after a reload); it has no more to tell.
#include "access/peer.h"

namespace accessibility {

void init_document_interface(gpointer, gpointer) {}

}  // namespace accessibility

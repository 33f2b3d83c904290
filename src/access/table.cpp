// AtkTable and AtkTableCell over a table whose children are its rows and
// theirs its cells: a cell is found by its row and column, and knows them
// from where it stands.
#include "access/peer.h"

namespace accessibility {
namespace {

AtkObject* ref_at(AtkTable* table, gint row, gint column) {
  AtkObject* line = atk_object_ref_accessible_child(ATK_OBJECT(table), row);
  if (!line) return nullptr;
  AtkObject* cell = atk_object_ref_accessible_child(line, column);
  g_object_unref(line);
  return cell;
}

gint get_n_rows(AtkTable* table) { return atk_object_get_n_accessible_children(ATK_OBJECT(table)); }

gint get_n_columns(AtkTable* table) { return peer_of(table).node->columns(); }

gint get_index_at(AtkTable* table, gint row, gint column) { return row * get_n_columns(table) + column; }

gint get_row_at_index(AtkTable* table, gint index) {
  const gint columns = get_n_columns(table);
  return columns > 0 ? index / columns : -1;
}

gint get_column_at_index(AtkTable* table, gint index) {
  const gint columns = get_n_columns(table);
  return columns > 0 ? index % columns : -1;
}

// The header row's cell, when the table has one; the caller gets no
// reference of its own.
AtkObject* get_column_header(AtkTable* table, gint column) {
  AtkObject* cell = ref_at(table, 0, column);
  if (!cell) return nullptr;
  g_object_unref(cell);
  return atk_object_get_role(cell) == ATK_ROLE_COLUMN_HEADER ? cell : nullptr;
}

AtkObject* row_of(AtkTableCell* cell) { return peer_of(cell).parent; }

gboolean get_position(AtkTableCell* cell, gint* row, gint* column) {
  AtkObject* line = row_of(cell);
  if (!line) return FALSE;
  if (row) *row = peer_of(line).index;
  if (column) *column = peer_of(cell).index;
  return TRUE;
}

gint get_span(AtkTableCell*) { return 1; }

AtkObject* ref_table(AtkTableCell* cell) {
  AtkObject* line = row_of(cell);
  AtkObject* table = line ? peer_of(line).parent : nullptr;
  return table ? ATK_OBJECT(g_object_ref(table)) : nullptr;
}

// The header of the cell's column, unless it is that header.
GPtrArray* get_column_header_cells(AtkTableCell* cell) {
  GPtrArray* headers = g_ptr_array_new_with_free_func(g_object_unref);
  AtkObject* table = ref_table(cell);
  if (!table) return headers;
  AtkObject* header = get_column_header(ATK_TABLE(table), peer_of(cell).index);
  if (header && header != ATK_OBJECT(cell)) g_ptr_array_add(headers, g_object_ref(header));
  g_object_unref(table);
  return headers;
}

}  // namespace

void init_table_interface(gpointer iface, gpointer) {
  auto* table = static_cast<AtkTableIface*>(iface);
  table->ref_at = ref_at;
  table->get_n_rows = get_n_rows;
  table->get_n_columns = get_n_columns;
  table->get_index_at = get_index_at;
  table->get_row_at_index = get_row_at_index;
  table->get_column_at_index = get_column_at_index;
  table->get_column_header = get_column_header;
}

void init_table_cell_interface(gpointer iface, gpointer) {
  auto* cell = static_cast<AtkTableCellIface*>(iface);
  cell->get_position = get_position;
  cell->get_row_span = get_span;
  cell->get_column_span = get_span;
  cell->get_table = ref_table;
  cell->get_column_header_cells = get_column_header_cells;
  // Tables have no header column: a cell has no row headers, and says so
  // (a client asking otherwise gets a null array, which GLib complains of).
  cell->get_row_header_cells = [](AtkTableCell*) { return g_ptr_array_new_with_free_func(g_object_unref); };
}

}  // namespace accessibility

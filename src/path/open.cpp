// The open list of the region search: the shared heap with a table of heap indices.
#include "path.hpp"

namespace vornakel::path {

RetailOpen::RetailOpen(std::uint32_t node_count) { reset(node_count); }

void RetailOpen::reset(std::uint32_t node_count) {
    TableSlots& slots = heap_.slots();
    for (std::size_t i = 0; i < heap_.size(); ++i) slots.index[heap_.at(i).node] = -1;
    heap_.clear_entries();
    if (slots.index.size() != node_count) slots.index.assign(node_count, -1);
}

}  // namespace vornakel::path

// Reading one file of the retail data: through the test hook when one is set, else from the
// open installation.
#include "app.hpp"

namespace qm_view {

std::optional<vornakel::Bytes> App::read_retail(std::string_view path) const {
    if (retail_files)
        return retail_files(path);
    if (retail)
        return retail->read(path);
    return std::nullopt;
}

}  // namespace qm_view

#include "panewick/panewick.hpp"

namespace panewick {

int version() { return 0; }

}  // namespace panewick

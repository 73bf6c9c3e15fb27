// The least form of the step log's state summary, until the script logs land: an empty text.
#include "game_script.hpp"

namespace qm_view::game_script {

std::string state_summary(const App&) { return {}; }

}  // namespace qm_view::game_script

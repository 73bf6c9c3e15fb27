// What the AI-script thread tests share: the match tables and threads made from source text.
#pragma once

#include <cstdint>
#include <string_view>

#include "aiscript/campaign_ai.hpp"
#include "fixtures/ai_scripts.hpp"
#include "fixtures/world_builder.hpp"

namespace vornakel::aiscript::test {

inline const SharedGameData& match_data() {
    static const SharedGameData data = fixtures::GameDataBuilder().match_types().build();
    return data;
}

inline CampaignAi thread_of(std::string_view source, std::uint8_t player = 0) {
    return CampaignAi(player, fixtures::assemble_ai_script(source));
}

}  // namespace vornakel::aiscript::test

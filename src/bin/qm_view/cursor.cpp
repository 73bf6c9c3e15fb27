#include "cursor.hpp"

#include <string>

namespace qm_view {

CursorArt CursorArt::load(const vornakel::RetailInstall& install) {
    CursorArt art;
    for (const CursorArtName& c : CURSOR_ART_NAMES) {
        const std::string base = "cursor/" + std::string(c.name);
        if (const auto bytes = install.read(base + ".dds.grp"))
            if (auto sheet = vornakel::DdsGrp::parse(*bytes))
                art.hd.emplace(c.shape, std::move(*sheet));
        if (const auto bytes = install.read(base + ".grp"))
            if (auto sheet = vornakel::Grp::parse(*bytes))
                art.classic.emplace(c.shape, std::move(*sheet));
    }
    return art;
}

}  // namespace qm_view

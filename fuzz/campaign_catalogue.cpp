// Fuzzes the campaign catalogue over a storage whose campaign files come from the input: which
// scenarios make missions, their order, titles, races and briefing names, and the briefing
// scripts with the files their pages name.
//
// Input: bundle records (bundle.hpp). Kind below 30: the scenario of campaign kind % 6, mission
// kind / 6 of {tutorial, <campaign>01, <campaign>02b, bonus, <campaign>10}; below 60 and below 90:
// the first briefing candidate of that mission in English and in German; below 100: an image a
// briefing may name; 255: the locale is "dede". Records past the 48th are ignored.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "bundle.hpp"
#include "campaign.hpp"
#include "fixtures/campaign.hpp"
#include "fixtures/storage.hpp"

namespace {

using namespace vornakel;

std::string mission_key(std::string_view campaign, unsigned n) {
    switch (n) {
    case 0: return "tutorial";
    case 1: return std::string(campaign) + "01";
    case 2: return std::string(campaign) + "02b";
    case 3: return "bonus";
    default: return std::string(campaign) + "10";
    }
}

constexpr std::size_t MAX_RECORDS = 48;

constexpr const char* IMAGES[] = {"glue/readyt/backgnd.dds", "glue/readyz/backgnd.dds", "glue/palcs/a.pcx",
                                  "rez/fontcolor.pcx",       "glue/readyp/x.dds",       "b.pcx",
                                  "glue/readyt/pfont.pcx",   "glue/x/backgnd.dds",      "c.dds",
                                  "locales/enus/assets/glue/readyt/backgnd.dds"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fixtures::FakeInstall storage;
    bool german = false;
    auto records = fuzz::split_bundle(ByteSpan(data, size));
    // A storage of a few dozen files says all a larger one would, at a fraction of the cost.
    records.resize(std::min<std::size_t>(records.size(), MAX_RECORDS));
    for (const auto& r : records) {
        Bytes bytes(r.data.begin(), r.data.end());
        if (r.kind == 255) {
            german = true;
            continue;
        }
        if (r.kind >= 100)
            continue;
        if (r.kind >= 90) {
            storage.add(IMAGES[r.kind - 90], std::move(bytes), fixtures::BlteForm::SingleRaw);
            continue;
        }
        unsigned slot = r.kind % 30;
        std::string_view campaign = campaign::EPISODE_KEYS[slot % 6].key;
        std::string mission = mission_key(campaign, slot / 6);
        if (r.kind < 30) {
            storage.add(fixtures::mission_storage_path(campaign, mission), std::move(bytes),
                        fixtures::BlteForm::SingleRaw);
            continue;
        }
        auto names = campaign::briefing_candidates(campaign, mission);
        if (names.empty())
            continue;
        storage.add(fixtures::briefing_storage_path(names.front(), r.kind < 60 ? "enus" : "dede"), std::move(bytes),
                    fixtures::BlteForm::SingleRaw);
    }
    storage.add("rez/placeholder.txt", "x");
    auto root = fuzz::fresh_scratch("campaign_catalogue");
    storage.write(root);
    auto install = RetailInstall::open(root);
    if (!install)
        __builtin_trap();  // the fixture kit writes storages that open
    if (german)
        install->locale = "dede";

    std::optional<RetailError> fault;
    auto catalogue = campaign::episodes(*install, &fault);
    if (fault)
        __builtin_trap();  // a whole storage has no read faults
    std::size_t last_campaign = 0;
    for (const campaign::Campaign& c : catalogue) {
        std::size_t at = 0;
        while (at < campaign::EPISODE_KEYS.size() && campaign::EPISODE_KEYS[at].key != c.key)
            ++at;
        // Campaigns come once each, in catalogue order, never empty.
        if (at == campaign::EPISODE_KEYS.size() || at < last_campaign || c.missions.empty())
            __builtin_trap();
        last_campaign = at + 1;
        std::uint64_t last_order = 0;
        for (std::size_t i = 0; i < c.missions.size(); ++i) {
            const campaign::CampaignMission& m = c.missions[i];
            if (m.episode != c.key || !install->contains(m.chk) || (i > 0 && m.order <= last_order))
                __builtin_trap();
            last_order = m.order;
            if (auto script = campaign::load_briefing(*install, m.briefing, &fault)) {
                for (const auto& page : script->pages)
                    if ((page.background && !install->contains(*page.background)) ||
                        (page.font_color && !install->contains(*page.font_color)))
                        __builtin_trap();  // resolved files are ones the storage holds
            }
            if (fault)
                __builtin_trap();
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}

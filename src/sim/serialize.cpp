// The World as bytes, member by member in declaration order, so that two Worlds can be compared
// (and their difference found) byte for byte. Plain structs are walked through their members;
// only types with constructors or private parts are spelt out here.
#include <bit>
#include <deque>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/bytes.hpp"
#include "core/field_visit.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {

namespace {

struct Out {
    ByteWriter w;

    template <class T>
    void operator()(const T& v) { put(v); }

    template <class T>
    void put(const T& v) {
        if constexpr (std::is_same_v<T, bool>) {
            w.u8(v ? 1 : 0);
        } else if constexpr (std::is_enum_v<T>) {
            put(static_cast<std::underlying_type_t<T>>(v));
        } else if constexpr (std::is_integral_v<T>) {
            if constexpr (sizeof(T) == 1) {
                w.u8(static_cast<std::uint8_t>(v));
            } else if constexpr (sizeof(T) == 2) {
                w.u16le(static_cast<std::uint16_t>(v));
            } else if constexpr (sizeof(T) == 4) {
                w.u32le(static_cast<std::uint32_t>(v));
            } else {
                w.u64le(static_cast<std::uint64_t>(v));
            }
        } else if constexpr (std::is_same_v<T, float>) {
            w.u32le(std::bit_cast<std::uint32_t>(v));
        } else if constexpr (std::is_same_v<T, double>) {
            w.u64le(std::bit_cast<std::uint64_t>(v));
        } else {
            put_compound(v);
        }
    }

    template <class T>
    void put_compound(const std::optional<T>& v) {
        put(v.has_value());
        if (v) put(*v);
    }
    template <class A, class B>
    void put_compound(const std::pair<A, B>& v) {
        put(v.first);
        put(v.second);
    }
    template <class T, std::size_t N>
    void put_compound(const std::array<T, N>& v) {
        for (const T& e : v) put(e);
    }
    template <class T>
    void put_range(const T& v) {
        w.u64le(v.size());
        for (const auto& e : v) put(e);
    }
    template <class T>
    void put_compound(const std::vector<T>& v) { put_range(v); }
    void put_compound(const std::vector<bool>& v) {
        w.u64le(v.size());
        for (bool b : v) put(b);
    }
    template <class T>
    void put_compound(const std::deque<T>& v) { put_range(v); }
    void put_compound(const std::string& v) {
        w.u64le(v.size());
        w.bytes(std::string_view{v});
    }
    template <class... T>
    void put_compound(const std::variant<T...>& v) {
        w.u32le(static_cast<std::uint32_t>(v.index()));
        std::visit([&](const auto& alt) { put(alt); }, v);
    }
    void put_compound(const Order& o) { put(o.value); }
    void put_compound(const RecAct& a) { put(a.value); }
    // Payload words the kind does not use take no part, as in its equality.
    void put_compound(const SpellTarget& t) {
        put(t.kind);
        if (t.kind == SpellTarget::Kind::Unit) put(t.unit);
        if (t.kind == SpellTarget::Kind::Point) {
            put(t.x);
            put(t.y);
        }
    }
    // The grids alone: the terrain cache is derived.
    void put_compound(const Vision& v) {
        put(v.visible);
        put(v.explored);
        put(v.width);
        put(v.height);
    }
    template <class T>
        requires std::is_aggregate_v<T>
    void put_compound(const T& v) {
        core::visit_fields(v, *this);
    }
};

}  // namespace

Bytes World::serialize() const {
    Out o;
    // game_data: the shared tables are not match state and stay out.
    o.put(terrain);
    o.put(region_map);
    o.put(player_regions);
    o.put(players);
    o.put(units);
    o.put(ctf);
    o.put(rules);
    o.put(rescues);
    o.put(matrix_hits);
    o.put(spell_cues);
    o.put(pending_hits);
    o.put(nuke_strikes);
    o.put(nuke_alerts);
    o.put(triggers);
    o.put(projectiles);
    o.put(vision);
    o.put(creep);
    o.put(creep_level);
    o.put(creep_target);
    o.put(move_scratch);
    o.put(path_blockers);
    // path_work: the planner's working memory, no part of the match.
    o.put(id_map);
    o.put(act_log);
    o.put(time_limit);
    o.put(resource_goal);
    o.put(tick);
    o.put(spell_cue_count);
    o.put(rng);
    o.put(handler_hits);
    o.put(next_unit_id);
    o.put(projectile_serial);
    o.put(winner);
    o.put(sudden_death);
    o.put(computer_spells_blocked);
    o.put(scripted_map);
    o.put(fog_enabled);
    o.put(creep_dirty);
    return o.w.take();
}

}  // namespace vornakel::sim

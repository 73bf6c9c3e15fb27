// Reading the scenario's trigger records into a TriggerSystem.
#include "core/result.hpp"
#include "trigger.hpp"

namespace vornakel {

namespace {

// Cuts the scenario's bytes into fixed-size trigger records and decodes each in file order:
// condition slots, action slots, flags, then one byte per player entry. A single reader runs
// through the whole record, so the order of the reads is itself the layout. A read past the end
// travels up as EndOfData through VK_TRY.
constexpr std::size_t CONDITION_SIZE = 20;
constexpr std::size_t ACTION_SIZE = 32;
constexpr std::size_t ACTIONS_AT = TRIGGER_CONDITION_SLOTS * CONDITION_SIZE;
constexpr std::size_t FLAGS_AT = ACTIONS_AT + TRIGGER_ACTION_SLOTS * ACTION_SIZE;
static_assert(FLAGS_AT + 4 + TRIGGER_PLAYER_ENTRIES == TRIGGER_RECORD_SIZE);

// The fields take 17 bytes and the skip the last 3, which makes CONDITION_SIZE; without the skip
// every later slot would be read out of step.
std::expected<TriggerCondition, EndOfData> read_condition(ByteReader& r) {
    TriggerCondition c;
    c.location = VK_TRY(r.u32le());
    c.group = VK_TRY(r.u32le());
    c.quantity = VK_TRY(r.i32le());
    c.unit_type = VK_TRY(r.u16le());
    c.comparison = VK_TRY(r.u8());
    c.kind = VK_TRY(r.u8());
    c.subtype = VK_TRY(r.u8());
    VK_TRY(r.skip(3));
    return c;
}

// Six 4-byte fields, one of 2 bytes and three single bytes make 29, and the skip fills up
// ACTION_SIZE.
std::expected<TriggerAction, EndOfData> read_action(ByteReader& r) {
    TriggerAction a;
    a.location = VK_TRY(r.u32le());
    a.string = VK_TRY(r.u32le());
    a.sound = VK_TRY(r.u32le());
    a.time = VK_TRY(r.u32le());
    a.group = VK_TRY(r.u32le());
    a.number = VK_TRY(r.u32le());
    a.unit_type = VK_TRY(r.u16le());
    a.kind = VK_TRY(r.u8());
    a.modifier = VK_TRY(r.u8());
    a.flags = VK_TRY(r.u8());
    VK_TRY(r.skip(3));
    return a;
}

// Empty slots (kind 0) may sit anywhere; a used slot after an empty one still counts.
std::expected<Trigger, EndOfData> read_trigger(ByteSpan record) {
    ByteReader r(record);
    Trigger t;
    for (std::size_t i = 0; i < TRIGGER_CONDITION_SLOTS; ++i) {
        const TriggerCondition c = VK_TRY(read_condition(r));
        // Dropping empty slots closes the gaps, so an index into conditions is not the slot number
        // in the record.
        if (c.kind != 0) t.conditions.push_back(c);
    }
    for (std::size_t i = 0; i < TRIGGER_ACTION_SLOTS; ++i) {
        const TriggerAction a = VK_TRY(read_action(r));
        if (a.kind != 0) t.actions.push_back(a);
    }
    t.flags = VK_TRY(r.u32le());
    for (auto& p : t.players) p = VK_TRY(r.u8()) != 0;
    return t;
}

}  // namespace

std::pair<std::int32_t, std::int32_t> TriggerRect::centre() const {
    // The sum is taken in 64 bits because two large edges can overflow 32. Halves go toward zero:
    // edges -3 and 0 give -1.
    return {static_cast<std::int32_t>((std::int64_t{left} + right) / 2),
            static_cast<std::int32_t>((std::int64_t{top} + bottom) / 2)};
}

TriggerSystem TriggerSystem::parse(ByteSpan bytes, std::span<const TriggerRect> locations) {
    TriggerSystem s;
    // The division rounds down, so bytes after the last whole record are ignored.
    const std::size_t records = bytes.size() / TRIGGER_RECORD_SIZE;
    s.triggers.reserve(records);
    for (std::size_t i = 0; i < records; ++i) {
        // A whole record always reads; the check only guards the reader's contract.
        if (auto t = read_trigger(bytes.subspan(i * TRIGGER_RECORD_SIZE, TRIGGER_RECORD_SIZE))) {
            s.triggers.push_back(std::move(*t));
        }
    }
    s.locations.assign(locations.begin(), locations.end());
    return s;
}

}  // namespace vornakel

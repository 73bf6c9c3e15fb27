// The ".anim" reader and the skin paths.
#include <string_view>

#include "core/utf8.hpp"
#include "hd_sprites.hpp"

namespace vornakel {

namespace {

// Starts at 1, so 0 does not turn up as a serial short of a 64-bit wrap.
std::atomic<std::uint64_t> next_serial{1};

// Relaxed order is enough: callers need a number nobody else got, and no other data is published
// through the counter.
std::uint64_t fresh_serial() { return next_serial.fetch_add(1, std::memory_order_relaxed); }

// Reads a value at an absolute position, or nothing past the end.
std::optional<std::uint16_t> u16_at(ByteSpan b, std::size_t pos) {
    ByteReader r(b);
    if (!r.seek(pos))
        return std::nullopt;
    const auto v = r.u16le();
    return v ? std::optional(*v) : std::nullopt;
}

std::optional<std::uint32_t> u32_at(ByteSpan b, std::size_t pos) {
    ByteReader r(b);
    if (!r.seek(pos))
        return std::nullopt;
    const auto v = r.u32le();
    return v ? std::optional(*v) : std::nullopt;
}

// The slot's bytes up to the first NUL (or all of them), as UTF-8 with bad sequences replaced.
std::string slot_name(ByteSpan slot) {
    std::size_t n = 0;
    while (n < slot.size() && slot[n] != 0)
        ++n;
    const std::string_view raw(reinterpret_cast<const char*>(slot.data()), n);
    std::string out;
    std::size_t pos = 0;
    while (pos < raw.size())
        append_utf8(out, utf8_next(raw, pos));
    return out;
}

// With two layers of one name the first wins. The result points into h.layers, so it is good only
// until that vector changes or dies.
const AnimLayer* find_layer(const AnimHeader& h, std::string_view name) {
    for (const AnimLayer& l : h.layers)
        if (l.name == name)
            return &l;
    return nullptr;
}

std::optional<DdsImage> decode_layer(ByteSpan file, const AnimHeader& h, std::string_view name) {
    const AnimLayer* l = find_layer(h, name);
    if (!l)
        return std::nullopt;
    // AnimHeader::parse kept only layers whose range lies inside its input, so this cut fits as
    // long as `file` is that same input.
    return dds::parse(file.subspan(static_cast<std::size_t>(l->offset), static_cast<std::size_t>(l->size)));
}

bool same_size(const DdsImage& a, const DdsImage& b) { return a.width == b.width && a.height == b.height; }

}  // namespace

HdImage::HdImage() : serial_(fresh_serial()) {}
// A copy draws a new serial while a move hands the old one on, so two images do not share a serial
// even after one of them is edited.
HdImage::HdImage(const HdImage& o)
    : header(o.header), diffuse(o.diffuse), teamcolor(o.teamcolor), lit(o.lit), serial_(fresh_serial()) {}
HdImage::HdImage(HdImage&& o) noexcept
    : header(std::move(o.header)), diffuse(std::move(o.diffuse)), teamcolor(std::move(o.teamcolor)),
      lit(std::move(o.lit)), serial_(o.serial_) {
    o.serial_ = fresh_serial();  // the husk may be refilled; it must not pass for this image
}
HdImage& HdImage::operator=(const HdImage& o) {
    // Self-assignment changes nothing, the serial included.
    if (this != &o) {
        header = o.header;
        diffuse = o.diffuse;
        teamcolor = o.teamcolor;
        lit = o.lit;
        serial_ = fresh_serial();
    }
    return *this;
}
HdImage& HdImage::operator=(HdImage&& o) noexcept {
    if (this != &o) {
        header = std::move(o.header);
        diffuse = std::move(o.diffuse);
        teamcolor = std::move(o.teamcolor);
        lit = std::move(o.lit);
        serial_ = o.serial_;
        o.serial_ = fresh_serial();
    }
    return *this;
}

// A damaged fixed part or frame table fails the whole header, but a layer entry that points at bad
// data is merely left out. h.layers may therefore be shorter than layer_count, or empty.
std::optional<AnimHeader> AnimHeader::parse(ByteSpan b) {
    static constexpr std::uint8_t MAGIC[4] = {'A', 'N', 'I', 'M'};
    if (b.size() < 10 || !std::equal(MAGIC, MAGIC + 4, b.begin()))
        return std::nullopt;
    const std::uint16_t layer_count = *u16_at(b, 8);
    if (layer_count == 0 || layer_count > MAX_LAYERS)
        return std::nullopt;
    AnimHeader h;
    h.scale = b[4];
    std::vector<std::string> names;
    for (std::size_t i = 0; i < layer_count; ++i) {
        const std::size_t at = 12 + NAME_SIZE * i;
        if (b.size() < at + NAME_SIZE)
            return std::nullopt;
        names.push_back(slot_name(b.subspan(at, NAME_SIZE)));
    }
    // The last fixed field takes bytes 340 to 343, so 344 bytes cover the four reads below.
    if (b.size() < 344)
        return std::nullopt;
    const std::uint16_t frame_count = *u16_at(b, 332);
    h.width = *u16_at(b, 336);
    h.height = *u16_at(b, 338);
    const std::uint32_t table = *u32_at(b, 340);
    for (std::size_t i = 0; i < layer_count; ++i) {
        const std::size_t at = 344 + 12 * i;
        if (b.size() < at + 8)
            return std::nullopt;
        // Held in 64 bits so the sums below cannot wrap: 0xFFFFFFFF + 4 would come to 3 in 32 bits
        // and pass the range test.
        const std::uint64_t off = *u32_at(b, at);
        const std::uint64_t size = *u32_at(b, at + 4);
        const bool inside = size > 0 && off + 4 <= b.size() && off + size <= b.size();
        if (inside && b[off] == 'D' && b[off + 1] == 'D' && b[off + 2] == 'S' && b[off + 3] == ' ')
            h.layers.push_back({std::move(names[i]), off, size});
    }
    // A record is six 16-bit fields and 4 skipped bytes, 16 in all, so three frames at 400 need at
    // least 448 bytes. This test is what lets the loop dereference its reads unchecked.
    if (frame_count == 0 || std::uint64_t{table} + 16ull * frame_count > b.size())
        return std::nullopt;
    ByteReader r(b);
    if (!r.seek(table))
        return std::nullopt;
    h.frames.reserve(frame_count);
    for (std::size_t i = 0; i < frame_count; ++i) {
        HdFrame f;
        f.src_x = *r.u16le();
        f.src_y = *r.u16le();
        f.off_x = *r.i16le();
        f.off_y = *r.i16le();
        f.width = *r.u16le();
        f.height = *r.u16le();
        if (!r.skip(4))
            return std::nullopt;
        h.frames.push_back(f);
    }
    return h;
}

// Only diffuse is a must; without the other layers the image still parses, with teamcolor or lit
// left empty.
std::optional<HdImage> HdImage::parse(ByteSpan bytes) {
    auto header = AnimHeader::parse(bytes);
    if (!header)
        return std::nullopt;
    auto diffuse = decode_layer(bytes, *header, "diffuse");
    if (!diffuse)
        return std::nullopt;
    // A frame cannot be larger than the atlas it is cut from; such a record would only make the
    // drawer shade a huge, empty bitmap.
    for (const HdFrame& f : header->frames)
        if (f.width != 0 && f.height != 0 && (f.width > diffuse->width || f.height > diffuse->height))
            return std::nullopt;
    HdImage img;
    img.teamcolor = decode_layer(bytes, *header, "teamcolor");
    auto normal = decode_layer(bytes, *header, "normal");
    auto ao = decode_layer(bytes, *header, "ao_depth");
    auto spec = decode_layer(bytes, *header, "specular");
    // Lit layers come all or none: normal, ao_depth and specular must each exist and match diffuse
    // in size. Emissive is extra, and a missing or odd-sized one leaves the other three in use.
    if (normal && ao && spec && same_size(*normal, *diffuse) && same_size(*ao, *diffuse) &&
        same_size(*spec, *diffuse)) {
        HdLitLayers lit{std::move(*normal), std::move(*ao), std::move(*spec), std::nullopt};
        if (auto em = decode_layer(bytes, *header, "emissive"); em && same_size(*em, *diffuse))
            lit.emissive = std::move(*em);
        img.lit = std::move(lit);
    }
    // Moved last, since the decode_layer calls above still look names up in *header.
    img.header = std::move(*header);
    img.diffuse = std::move(*diffuse);
    return img;
}

namespace hd_sprites {

// Pads the id to three digits: image 7 with skin 0 gives "anim/main_007.anim", while 1234 keeps
// its four. Any skin other than 1 and 2 shares the plain prefix.
std::string skin_anim_path(std::uint16_t image_id, std::uint8_t skin) {
    const char* prefix = skin == 1 ? "anim/presale/main_" : skin == 2 ? "anim/pimbrook/main_" : "anim/main_";
    std::string id = std::to_string(image_id);
    if (id.size() < 3)
        id.insert(0, 3 - id.size(), '0');
    return prefix + id + ".anim";
}

}  // namespace hd_sprites

}  // namespace vornakel

// dc3dd's logs of a capture into pieces (hofs= with ofsz=): hlog= writes
//    HASH (md5)                           the total, before its pieces
//       HASH, sectors A - B               one line per piece
// and mlog= writes
//        HASH| sectors (md5) |     A|     B          one line per piece
//        HASH| (FINAL: md5)  |     0|     B          the total, after its pieces
// for each algorithm in turn (md5, sha1, sha256, sha512), under "input
// results for file ...". log= without hlog= writes both. An "output results"
// section then repeats all of it for the files written, with [ok] and each
// piece's file name: the same totals and pieces.
//
// A and B count sectors of the device (512 bytes unless the log says
// otherwise), B the last one. dc3dd numbers a piece from the sector its first
// byte lies in to the sector before the one its end lies in, so a piece
// whose bounds are not on sector bounds still gets whole sectors: the bytes
// it holds start and end somewhere within one sector of those numbers. The
// last piece of an image under one sector long ends at sector -1 (written
// as 18446744073709551615).
//
// dc3dd counts every piece in whole sectors, so with pieces of a size that is
// not a multiple of the sector size (ofsz=1MB: 1,000,000 bytes) its numbers
// drift from the bytes by a part of a sector each piece, and after a few
// pieces no longer hold the pieces' bounds. Where the output section names
// the file of every piece, those lines are the windows: a piece is then the
// segment of that name, wherever the numbers put it.
#include "verify/log_format.h"
#include "verify/log_text.h"

namespace {

constexpr std::uint64_t kDefaultSectorSize = 512;
constexpr std::uint64_t kMax = ~std::uint64_t{0};

struct Dc3ddLine {
    enum class Shape : std::uint8_t { kTotal, kListPiece, kTablePiece };
    Shape shape = Shape::kTotal;
    HashAlgorithm algorithm = HashAlgorithm::kMd5;
    std::string_view hash;
    std::uint64_t first = 0;  // sectors, pieces only
    std::uint64_t last = 0;
    std::string_view name;    // the piece's file, in the output section
};

// "[ok] " in front of the output section's lines.
void skip_status(LineScanner& s) {
    std::string_view status;
    if (s.literal("[") && s.up_to("]", status)) {
        s.literal("]");
        s.skip_blanks();
    }
}

// "`image.000'" among the text after a piece's numbers; empty when none.
std::string_view quoted_name(std::string_view text) {
    std::size_t open = text.find('`');
    std::size_t close = text.rfind('\'');
    if (open == std::string_view::npos || close == std::string_view::npos || close <= open + 1) return {};
    return text.substr(open + 1, close - open - 1);
}

bool digest_with_label(std::string_view hash, std::string_view label, Dc3ddLine& out) {
    auto algorithm = algorithm_of_label(label);
    if (!algorithm || !is_digest_of(hash, *algorithm)) return false;
    out.algorithm = *algorithm;
    out.hash = hash;
    return true;
}

// "HASH (md5)" or "HASH, sectors A - B" with ", `name'" after it in the
// output section.
bool read_list_line(std::string_view line, Dc3ddLine& out) {
    LineScanner s(trim(line));
    std::string_view hash, label;
    skip_status(s);
    if (!s.hex(hash)) return false;
    if (s.blanks() && s.literal("(") && s.up_to(")", label) && s.literal(")") && s.at_end()) {
        out.shape = Dc3ddLine::Shape::kTotal;
        return digest_with_label(hash, label, out);
    }
    if (!s.literal(", sectors ") || !s.number(out.first) || !s.literal(" - ") || !s.number(out.last)) return false;
    if (!s.at_end() && !s.literal(", ")) return false;
    auto algorithm = algorithm_of_hex_length(hash.size());
    if (!algorithm) return false;
    out.name = quoted_name(s.rest());
    out.shape = Dc3ddLine::Shape::kListPiece;
    out.algorithm = *algorithm;
    out.hash = hash;
    return true;
}

// "HASH| sectors (md5) | A| B" or "HASH| (FINAL: md5)  | 0| B", with
// "| `name' | [ok]" or "| FINAL: md5 | [OK]" after them in the output section.
bool read_table_line(std::string_view line, Dc3ddLine& out) {
    LineScanner s(trim(line));
    std::string_view hash, label;
    if (!s.hex(hash) || !s.literal("|")) return false;
    s.skip_blanks();
    bool final_line = false;
    if (s.literal("(FINAL: ")) {
        final_line = true;
    } else if (!s.literal("sectors (")) {
        return false;
    }
    if (!s.up_to(")", label) || !s.literal(")")) return false;
    s.skip_blanks();
    if (!s.literal("|")) return false;
    s.skip_blanks();
    if (!s.number(out.first) || !s.literal("|")) return false;
    s.skip_blanks();
    if (!s.number(out.last)) return false;
    s.skip_blanks();
    if (!s.at_end() && !s.literal("|")) return false;
    if (s.rest().find("FINAL:") != std::string_view::npos) final_line = true;
    out.name = quoted_name(s.rest());
    out.shape = final_line ? Dc3ddLine::Shape::kTotal : Dc3ddLine::Shape::kTablePiece;
    return digest_with_label(hash, label, out);
}

bool read_dc3dd_line(std::string_view line, Dc3ddLine& out) {
    return read_list_line(line, out) || read_table_line(line, out);
}

bool is_banner(std::string_view line) {
    return line.starts_with("dc3dd ") && line.find(" started at ") != std::string_view::npos;
}

// The other lines around the records: the end of the banner, the closing
// line, and log='s progress lines ("3000300 bytes ( 2.9 M ) copied ( 100% ), ...").
bool is_chatter(std::string_view line) {
    return line == "compiled options:" || line.starts_with("dc3dd completed at ") ||
           (line.find(" bytes ( ") != std::string_view::npos &&
            (line.find(") copied (") != std::string_view::npos || line.find(") hashed (") != std::string_view::npos));
}

// The sector size that ssz= gives on the command line, or 0.
std::uint64_t sector_size_option(std::string_view command_line) {
    std::size_t at = command_line.find(" ssz=");
    if (at == std::string_view::npos) return 0;
    LineScanner s(command_line.substr(at + 5));
    std::uint64_t size = 0;
    return s.number(size) && (s.at_end() || s.blanks()) ? size : 0;
}

// The byte span of sector number `sector` times the sector size, plus up
// to one sector less one byte.
bool sector_place(std::uint64_t sector, std::uint64_t sector_size, Place& place) {
    if (sector > (kMax - (sector_size - 1)) / sector_size) return false;
    place.least = sector * sector_size;
    place.most = place.least + sector_size - 1;
    return true;
}

class Dc3ddFormat : public LogFormat {
public:
    LineFacts read(std::string_view line) override {
        LineFacts facts;
        std::string_view text = trim(line);
        if (text.empty() || is_banner(text) || is_chatter(text) || read_section(text) || read_sector_size(text)) {
            return facts;
        }
        if (read_byte_count(text, facts)) return facts;
        Dc3ddLine dc3dd;
        if (!read_dc3dd_line(text, dc3dd)) {
            facts.says = LineFacts::Says::kUnknown;
            return facts;
        }
        facts.algorithm = dc3dd.algorithm;
        facts.hash = dc3dd.hash;
        facts.name = dc3dd.name;
        if (dc3dd.shape == Dc3ddLine::Shape::kTotal) {
            facts.says = LineFacts::Says::kTotal;
        } else if (is_window(dc3dd) && !piece_places(dc3dd, facts)) {
            facts.says = LineFacts::Says::kUnknown;
        }
        return facts;
    }

    void know(const LogLayout& layout) override { pieces_named_ = layout.pieces_named; }

    void learn(LogLayout& layout) const override {
        layout.pieces_named = input_pieces_ > 0 && named_pieces_ == input_pieces_;
    }

private:
    enum class Section : std::uint8_t { kBanner, kInput, kOutput };

    bool read_section(std::string_view text) {
        if (text.starts_with("input results for")) {
            section_ = Section::kInput;
        } else if (text.starts_with("output results for")) {
            section_ = Section::kOutput;
        } else {
            return false;
        }
        return true;
    }

    // "sector size: 4096 bytes (set)" in log=, or ssz= on the command line.
    bool read_sector_size(std::string_view text) {
        std::uint64_t size = 0;
        if (text.starts_with("command line:")) {
            size = sector_size_option(text);
        } else if (text.starts_with("sector size: ")) {
            LineScanner s(text.substr(13));
            if (!s.number(size) || !s.literal(" bytes")) size = 0;
        } else {
            return false;
        }
        if (size > 0) sector_size_ = size;
        return true;
    }

    // "5859 sectors + 492 bytes in", in log= only: the input's exact length.
    bool read_byte_count(std::string_view text, LineFacts& facts) {
        LineScanner s(text);
        std::uint64_t sectors = 0, bytes = 0;
        if (!s.number(sectors) || !s.literal(" sectors + ") || !s.number(bytes) || !s.literal(" bytes ")) {
            return false;
        }
        if (s.rest() != "in") return true;  // "out": the output section's repetition
        if (sectors > (kMax - bytes) / sector_size_) return false;
        facts.says = LineFacts::Says::kLength;
        facts.length = sectors * sector_size_ + bytes;
        return true;
    }

    // The pieces of one algorithm in one layout are the windows: those of
    // the input section's first piece line. The other algorithms' pieces
    // cover the same ranges, and the second layout of log= repeats them.
    // The output section repeats them too, with their files' names: when a
    // first reading found a name for every piece, its lines are the windows.
    bool is_window(const Dc3ddLine& piece) {
        if (section_ == Section::kInput && !window_pieces_chosen_) {
            window_pieces_chosen_ = true;
            window_shape_ = piece.shape;
            window_algorithm_ = piece.algorithm;
        }
        if (!window_pieces_chosen_ || piece.shape != window_shape_ || piece.algorithm != window_algorithm_) {
            return false;
        }
        if (section_ == Section::kInput) {
            ++input_pieces_;
            return !pieces_named_;
        }
        if (section_ == Section::kOutput && !piece.name.empty()) {
            ++named_pieces_;
            return pieces_named_;
        }
        return false;
    }

    bool piece_places(const Dc3ddLine& piece, LineFacts& facts) const {
        std::uint64_t past_last = piece.last + 1;  // wraps to 0 for sector -1
        if (!sector_place(piece.first, sector_size_, facts.begin) ||
            !sector_place(past_last, sector_size_, facts.end)) {
            return false;
        }
        facts.says = LineFacts::Says::kWindow;
        return true;
    }

    bool pieces_named_ = false;  // the output section's named pieces are the windows
    Section section_ = Section::kBanner;
    std::uint64_t sector_size_ = kDefaultSectorSize;
    bool window_pieces_chosen_ = false;
    Dc3ddLine::Shape window_shape_ = Dc3ddLine::Shape::kListPiece;
    HashAlgorithm window_algorithm_ = HashAlgorithm::kMd5;
    std::uint64_t input_pieces_ = 0;
    std::uint64_t named_pieces_ = 0;
};

}  // namespace

bool looks_dc3dd(std::string_view line) {
    std::string_view text = trim(line);
    Dc3ddLine dc3dd;
    return is_banner(text) || text.starts_with("input results for file") ||
           (read_dc3dd_line(text, dc3dd) && dc3dd.shape != Dc3ddLine::Shape::kTotal);
}

std::unique_ptr<LogFormat> make_dc3dd_format() { return std::make_unique<Dc3ddFormat>(); }

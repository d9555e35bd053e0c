// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the palette file readers. The input's first byte chooses the
// format (its value modulo the number of rows of PALETTE_FORMATS: rgb, zq,
// gpl, pal, hex, txt), the rest is the file. A refusal is one line with a
// reason of its format's; a palette read has at least one entry, and its
// first 16 taken as levels are 0 to 15 and come back the same through every
// format's writer and reader; written into a picture, the palette changes
// bytes 3 to 50 only.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "picture/palette_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    const palette_format_row &row = PALETTE_FORMATS[data[0] % PALETTE_FORMAT_COUNT];
    const palette_format f = row.format;
    const std::vector<uint8_t> file(data + 1, data + size);
    palette_read p;
    std::string error;
    palette_parse_code code = PALETTE_PARSE_OK;
    if (!palette_parse(f, file.data(), file.size(), &p, &error, &code)) {
        FUZZ_CHECK(!error.empty() && error.find('\n') == std::string::npos);
        // A reason of the format's own, or one every list format may give.
        const std::string name = palette_parse_code_name(code);
        FUZZ_CHECK(name.rfind(std::string(row.word) + "-", 0) == 0 ||
                   (!row.sixteen && (code == PALETTE_PARSE_TOO_MANY || code == PALETTE_PARSE_NO_COLOURS)));
        return 0;
    }
    FUZZ_CHECK(code == PALETTE_PARSE_OK);
    FUZZ_CHECK(p.count() >= 1 && p.count() <= PALETTE_ENTRIES_MAX);
    FUZZ_CHECK(p.values.size() == static_cast<size_t>(p.count()) * 3);
    FUZZ_CHECK(p.maxval == (row.sixteen ? 15 : 255));
    if (row.sixteen) FUZZ_CHECK(p.count() == ZQ_COLOURS);

    const int count = p.count() < ZQ_COLOURS ? p.count() : ZQ_COLOURS;
    uint8_t levels[ZQ_COLOURS][3];
    palette_loss loss;
    palette_levels(p, count, levels, &loss);
    FUZZ_CHECK(loss.moved >= 0 && loss.moved <= count);
    for (int k = 0; k < ZQ_COLOURS; k++)
        for (int c = 0; c < 3; c++) FUZZ_CHECK(levels[k][c] <= ZQ_LEVEL_MAX && (k < count || levels[k][c] == 0));

    // Every writer's file reads back as the same levels.
    for (int i = 0; i < PALETTE_FORMAT_COUNT; i++) {
        const palette_format_row &to = PALETTE_FORMATS[i];
        if (!to.write) continue;
        std::string text = to.write(levels, count, p.name);
        palette_read back;
        FUZZ_CHECK(palette_parse(to.format, reinterpret_cast<const uint8_t *>(text.data()), text.size(), &back, &error));
        const int want = to.sixteen ? ZQ_COLOURS : count;
        FUZZ_CHECK(back.count() == want);
        uint8_t again[ZQ_COLOURS][3];
        palette_loss none;
        palette_levels(back, count, again, &none);
        FUZZ_CHECK(none.moved == 0);
        FUZZ_CHECK(std::memcmp(again, levels, sizeof levels) == 0);
        if (to.format == PALETTE_GPL) FUZZ_CHECK(back.name.find_first_of("\r\n") == std::string::npos);
    }

    // A binary format's block read back from its parse's input.
    if (row.block_offset >= 0) {
        uint8_t block[ZQ_COLOURS][3];
        palette_block_read(row, file.data(), file.size(), block);
        FUZZ_CHECK(std::memcmp(block, p.values.data(), sizeof block) == 0);
    }

    // Into a picture: the input's own bytes stand for the picture.
    std::vector<uint8_t> pic = palette_into_picture(file, levels);
    FUZZ_CHECK(pic.size() == (file.size() > 51 ? file.size() : 51));
    for (size_t i = 0; i < file.size(); i++)
        if (i < 3 || i >= 51) FUZZ_CHECK(pic[i] == file[i]);
    FUZZ_CHECK(std::memcmp(pic.data() + 3, levels, 48) == 0);
    return 0;
}

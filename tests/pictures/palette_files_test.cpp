// SPDX-License-Identifier: GPL-3.0-or-later
// Picture and RGB palette files in process: the rebuilt picture name, the
// displayer's run, binary reads, short files, special files, and the save
// in place.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "app/palette_files.h"
#include "console/menu_bar.h"
#include "palette/editor_state.h"
#include "palette/palette_store.h"
#include "pictures/pictures_support.h"
#include "platform/dos/conio.h"
#include "platform/machine/screen.h"
#include "platform/process/console_log.h"
#include "settings/settings.h"
#include "support/core_test.h"
#include "zq/zq_png.h"

namespace {

// A valid picture file: 2 x 1 pixels, palette entry 0's red level = mark.
std::string picture_file(int mark) {
    auto pic = std::make_unique<zq_picture>();
    pic->width = 2;
    pic->height = 1;
    pic->pixels[0][1] = 3;
    pic->palette[0][0] = static_cast<uint8_t>(mark);
    pic->palette[3][2] = 9;
    return zq_bytes(*pic);
}

void clear_palette() { std::memset(&editor.cur_palette, 0, sizeof editor.cur_palette); }

class LoadZqPalette : public CoreTest {};

TEST_F(LoadZqPalette, RebuildsTheNameAndReadsFromTheCurrentDirectory) {
    struct name_case {
        const char *typed;
        const char *rebuilt;
        const char *on_disk;  // host name of the file the load must read
    };
    const name_case cases[] = {
        {"C:\\PIC\\SAMPLE.DAT", "SAMPLE.zq", "SAMPLE.zq"},
        {"ABCDEFGHIJ.ZQ", "ABCDEFGH.zq", "ABCDEFGH.zq"},
        {"FOO", "FOO.zq", "foo.zq"},  // DOS names ignore case
        {"A.B.C", "A.B.zq", "A.B.zq"},
        {"DIR\\", ".zq", ".zq"},
        {"   LEAD.ZQ", "LEAD.zq", "LEAD.zq"},
        {"..\\UP/DOWN.X", "DOWN.zq", "DOWN.zq"},
        {"\x95\x5cX.ZQ", "\x95\x5cX.zq", "\xe8\xa1\xa8X.zq"},  // "表X": trail byte 0x5C is no separator
    };
    // A decoy where the old name's directory points.
    mkdir("PIC", 0755);
    write_file("PIC/SAMPLE.zq", picture_file(99));
    write_file("PIC/SAMPLE.DAT", picture_file(99));
    int mark = 1;
    for (const name_case &c : cases) {
        write_file(c.on_disk, picture_file(mark));
        char name[NAME_SIZE];
        std::snprintf(name, sizeof name, "%s", c.typed);
        clear_palette();
        EXPECT_EQ(load_zq_palette(name), 0) << c.typed;
        EXPECT_STREQ(name, c.rebuilt) << c.typed;
        EXPECT_EQ(editor.cur_palette[0].red, mark) << c.typed;
        EXPECT_EQ(editor.cur_palette[3].blue, 9) << c.typed;
        EXPECT_TRUE(last_load_showed_picture()) << c.typed;
        mark++;
    }
}

TEST_F(LoadZqPalette, ShowsThePictureOrLeavesTheScreenWhenItCannot) {
    auto pic = std::make_unique<zq_picture>();
    pic->width = 640;
    pic->height = 400;
    for (int y = 0; y < 400; y++)
        for (int x = 0; x < 640; x++) pic->pixels[y][x] = static_cast<uint8_t>((x / 40 + y / 25) % 16);
    for (int i = 0; i < 16; i++) pic->palette[i][1] = static_cast<uint8_t>(i);
    write_file("SHOWN.zq", zq_bytes(*pic));
    char name[NAME_SIZE] = "SHOWN.ZQ";
    ASSERT_EQ(load_zq_palette(name), 0);
    EXPECT_TRUE(last_load_showed_picture());
    EXPECT_EQ(std::memcmp(pc98.gfx->pixels, pic->pixels, sizeof pc98.gfx->pixels), 0) << "the displayer drew into our screen";
    for (int i = 0; i < 16; i++) EXPECT_EQ(pc98.gfx->regs[i][1], i);

    // The palette block of a file the displayer refuses is still read.
    std::string bad = "XYZ" + std::string(48, '\x05') + "not a picture body";
    write_file("BAD.zq", bad);
    std::strcpy(name, "BAD.ZQ");
    EXPECT_EQ(load_zq_palette(name), 0);
    EXPECT_FALSE(last_load_showed_picture());
    EXPECT_EQ(editor.cur_palette[15].blue, 5);
    EXPECT_EQ(std::memcmp(pc98.gfx->pixels, pic->pixels, sizeof pc98.gfx->pixels), 0) << "nothing drawn";

    // A file that does not exist: the new name stays, the palette does not change.
    std::string held = palette_bytes();
    std::strcpy(name, "C:\\NOWHERE\\MISSING.PIC");
    EXPECT_EQ(load_zq_palette(name), -1);
    EXPECT_STREQ(name, "MISSING.zq");
    EXPECT_FALSE(last_load_showed_picture());
    EXPECT_EQ(palette_bytes(), held);
}

// The displayer gets exactly one argument, the rebuilt name, and runs even
// when that file does not exist. A stand-in zq.exe first on PATH logs its
// argument count and arguments.
TEST_F(LoadZqPalette, RunsTheDisplayerOnTheRebuiltNameOnly) {
    std::string bin = make_temp_dir("fake-displayer");
    std::string log = bin + "/calls.log";
    write_file(bin + "/zq.exe", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" >> \"$FAKE_ZQ_LOG\"\nprintf '\\n' >> \"$FAKE_ZQ_LOG\"\n");
    ASSERT_EQ(chmod((bin + "/zq.exe").c_str(), 0755), 0);
    std::string old_path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (bin + ":" + old_path).c_str(), 1);
    setenv("FAKE_ZQ_LOG", log.c_str(), 1);

    write_file("SAMPLE.zq", picture_file(7));
    char name[NAME_SIZE] = "C:\\PIC\\SAMPLE.DAT";
    clear_palette();
    EXPECT_EQ(load_zq_palette(name), 0);
    EXPECT_EQ(editor.cur_palette[0].red, 7);
    std::string held = palette_bytes();
    std::strcpy(name, "D:\\X\\ABSENTFILE.PIC");
    EXPECT_EQ(load_zq_palette(name), -1);
    EXPECT_STREQ(name, "ABSENTFI.zq");
    EXPECT_EQ(palette_bytes(), held);

    setenv("PATH", old_path.c_str(), 1);
    unsetenv("FAKE_ZQ_LOG");
    EXPECT_EQ(read_file(log), "1|SAMPLE.zq|\n1|ABSENTFI.zq|\n");
}

// Line ends and Ctrl-Z are data in both kinds of file; levels above 15 are held.
class PaletteFiles : public CoreTest {};

TEST_F(PaletteFiles, ReadInBinaryModeWithShortFilesGivingZero) {
    std::string block;
    for (int i = 0; i < 48; i++) block += "\x0a\x0d\x1a\x07\xc8"[i % 5];
    write_file("BIN.zq", std::string("\x1a\x0d\x0a", 3) + block + "tail");
    char name[NAME_SIZE] = "BIN.ZQ";
    clear_palette();
    ASSERT_EQ(load_zq_palette(name), 0);
    EXPECT_EQ(palette_bytes(), block);
    EXPECT_EQ(editor.cur_palette[1].green, 200) << "held as read";
    EXPECT_EQ(pc98.gfx->regs[1][1], 15) << "shown as 15";

    write_file("long.rgb", block + "more bytes that are not read");
    clear_palette();
    ASSERT_EQ(load_rgb_palette("long.rgb"), 0);
    EXPECT_EQ(palette_bytes(), block);

    write_file("SHORT.zq", "abc\x01\x02\x03\x04\x05\x06\x07");
    std::strcpy(name, "SHORT.ZQ");
    ASSERT_EQ(load_zq_palette(name), 0);
    EXPECT_EQ(palette_bytes(), std::string("\x01\x02\x03\x04\x05\x06\x07", 7) + std::string(41, '\0'));

    write_file("short.rgb", "\x0f\x0e\x0d\x0c\x0b");
    ASSERT_EQ(load_rgb_palette("short.rgb"), 0);
    EXPECT_EQ(palette_bytes(), std::string("\x0f\x0e\x0d\x0c\x0b", 5) + std::string(43, '\0'));

    std::string held = palette_bytes();
    EXPECT_EQ(load_rgb_palette("missing.rgb"), -1);
    EXPECT_EQ(palette_bytes(), held);
}

// A FIFO or a device as the picture or the RGB file is a file that cannot
// be opened: the loads read nothing (the displayer refuses the picture too),
// the save says it cannot open it, and nothing waits for a FIFO's other end.
// In a bounded child, so that a wait fails instead of hanging.
TEST_F(PaletteFiles, SpecialFilesAreFilesThatCannotBeOpened) {
    ASSERT_EQ(mkfifo("PIPE.zq", 0666), 0);
    ASSERT_EQ(mkfifo("pipe.rgb", 0666), 0);
    // zqファイルがopenできません(;_;)
    const std::string open_failed = "zq\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa" "open"
                                    "\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1(;_;)";
    child_spec spec;
    spec.timeout_seconds = 20;
    spec.env = {"MORVENTA_DISPLAYER_TIMEOUT=5"};
    spec.body = [&] {
        unsigned char block[48];
        for (int i = 0; i < 48; i++) block[i] = static_cast<unsigned char>(i % 16);
        set_palette_bytes(block);
        std::string held = palette_bytes();
        int wrong = 0;
        char name[NAME_SIZE] = "pipe.ZQ";
        if (load_zq_palette(name) != -1 || last_load_showed_picture()) wrong |= 1;
        for (const char *rgb : {"pipe.rgb", "PIPE.RGB", "/dev/zero"})
            if (load_rgb_palette(rgb) != -1) wrong |= 2;
        if (palette_bytes() != held) wrong |= 4;
        for (const char *pic : {"PIPE.zq", "/dev/zero"}) {
            std::strcpy(editor.zq_name, pic);
            console_log_open("save.log");
            push_keys("\r");
            save_zq_palette();
            console_log_flush();
            console_log_open(nullptr);
            if (read_file("save.log").find(open_failed) == std::string::npos) wrong |= 8;
        }
        _exit(wrong);
    };
    child_result r = run_child(spec);
    ASSERT_TRUE(!r.timed_out && r.status >= 0 && r.status < 128)
        << "a load or the save waited (status " << r.status << ")";
    EXPECT_EQ(r.status & 1, 0) << "the picture load read the FIFO, or the displayer showed it";
    EXPECT_EQ(r.status & 2, 0) << "an RGB load took a special file";
    EXPECT_EQ(r.status & 4, 0) << "the palette changed";
    EXPECT_EQ(r.status & 8, 0) << "the save did not say it cannot open the file";
    struct stat fs;
    EXPECT_TRUE(lstat("PIPE.zq", &fs) == 0 && S_ISFIFO(fs.st_mode));
}

class SaveZqPalette : public CoreTest {};

TEST_F(SaveZqPalette, WritesOnlyThePaletteBlockInPlace) {
    std::string original;
    for (int i = 0; i < 300; i++) original += static_cast<char>((i * 37 + 11) & 0xff);
    write_file("SAVE.zq", original);
    unsigned char block[48];
    for (int i = 0; i < 48; i++) block[i] = static_cast<unsigned char>(i % 16);
    block[4] = 0x1a;
    block[5] = 200;  // a held level goes back as it is
    set_palette_bytes(block);
    std::strcpy(editor.zq_name, "save.zq");
    push_keys("0#");
    save_zq_palette();
    EXPECT_EQ(getch(), '#') << "the save waited for exactly one key";
    std::string saved = read_file("SAVE.zq");
    ASSERT_EQ(saved.size(), original.size());
    EXPECT_EQ(saved.substr(0, 3), original.substr(0, 3));
    EXPECT_EQ(saved.substr(3, 48), std::string(reinterpret_cast<char *>(block), 48));
    EXPECT_EQ(saved.substr(51), original.substr(51));

    // A later load of the same picture reads the saved palette back.
    clear_palette();
    char name[NAME_SIZE] = "SAVE.zq";
    ASSERT_EQ(load_zq_palette(name), 0);
    EXPECT_EQ(palette_bytes(), std::string(reinterpret_cast<char *>(block), 48));

    // A file shorter than the block grows to 51 bytes, keeping its bytes.
    write_file("TINY.zq", "AB");
    std::strcpy(editor.zq_name, "TINY.zq");
    push_keys("\r");
    save_zq_palette();
    EXPECT_EQ(read_file("TINY.zq"), std::string("AB\0", 3) + std::string(reinterpret_cast<char *>(block), 48));

    // No file: nothing is created.
    std::strcpy(editor.zq_name, "NEW.zq");
    push_keys("0#");
    save_zq_palette();
    EXPECT_EQ(getch(), '#');
    EXPECT_FALSE(file_exists("NEW.zq"));
    EXPECT_FALSE(file_exists("new.zq"));
}

}  // namespace

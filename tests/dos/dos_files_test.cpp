// SPDX-License-Identifier: GPL-3.0-or-later
// DOS streams: text and binary modes, open modes, special files, failed
// writes, fnsplit.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/dos/dos.h"
#include "support/test_support.h"

namespace {

// Checks the DOS file layer against the bytes that land on the host's disk. The fnsplit tests
// compare the four path parts with a table, then probe the limits of the output buffers. The
// stream tests share a fixture with a temporary folder: each prepares or writes a file through the
// dos_ calls, closes it, and reads it back raw, so that translation shows up as exact bytes. Tests
// that could block, or that change process limits, do their work in a child and report back
// through its exit status.
struct split_case {
    const char *path, *drive, *dir, *name, *ext;
};

TEST(Fnsplit, SplitsAsDos) {
    // Each part keeps its own punctuation: the colon stays with the drive, the last separator with
    // the folder, the dot with the extension. The last dot of the final component starts the
    // extension, so A.B.C gives A.B and .C, while the dot in x.y\z belongs to the folder. Names
    // are cut to eight bytes and leading blanks are dropped.
    const split_case cases[] = {
        {"C:\\PIC\\SAMPLE.DAT", "C:", "\\PIC\\", "SAMPLE", ".DAT"},
        {"ABCDEFGHIJ.ZQ", "", "", "ABCDEFGH", ".ZQ"},
        {"A.B.C", "", "", "A.B", ".C"},
        {"FOO", "", "", "FOO", ""},
        {"DIR\\", "", "DIR\\", "", ""},
        {"   PIC.ZQ", "", "", "PIC", ".ZQ"},
        {"a/b.c/d", "", "a/b.c/", "d", ""},
        {"x.y\\z", "", "x.y\\", "z", ""},
        {"C:NAME.ZQ", "C:", "", "NAME", ".ZQ"},
        // 表 is 0x95 0x5C: its second byte is no separator
        {"\x95\x5C.zq", "", "", "\x95\x5C", ".zq"},
        {"D\\A\x95\x5C" "B.zq", "", "D\\", "A\x95\x5C" "B", ".zq"},
        // the eighth byte would be half of 表: the name keeps seven
        {"ABCDEFG\x95\x5C.ZQ", "", "", "ABCDEFG", ".ZQ"},
        {"", "", "", "", ""},
    };
    for (const split_case &c : cases) {
        char drive[MAXDRIVE], dir[MAXDIR], name[MAXFILE], ext[MAXEXT];
        fnsplit(c.path, drive, dir, name, ext);
        EXPECT_STREQ(drive, c.drive) << c.path;
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
    }
}

TEST(Fnsplit, StaysInsideItsBuffersAndTakesNullOutputs) {
    // Folder, name and extension are all too long for their buffers, so each one has to be cut.
    std::string longpath = std::string(400, 'd') + "\\" + std::string(30, 'n') + "." + std::string(400, 'e');
    // Four spare bytes filled with Z follow each buffer. A cut part may use indexes up to MAX-1,
    // its terminator included, so the Z at index MAX must survive.
    char dir[MAXDIR + 4], name[MAXFILE + 4], ext[MAXEXT + 4];
    memset(dir, 'Z', sizeof dir);
    memset(name, 'Z', sizeof name);
    memset(ext, 'Z', sizeof ext);
    fnsplit(longpath.c_str(), nullptr, dir, name, ext);
    EXPECT_EQ(strlen(dir), size_t(MAXDIR - 1));
    EXPECT_EQ(dir[MAXDIR], 'Z');
    EXPECT_STREQ(name, "nnnnnnnn");
    EXPECT_EQ(name[MAXFILE], 'Z');
    EXPECT_EQ(strlen(ext), size_t(MAXEXT - 1));
    EXPECT_EQ(ext[MAXEXT], 'Z');
    char only[MAXFILE];
    fnsplit("C:\\X\\Y.Z", nullptr, nullptr, only, nullptr);
    EXPECT_STREQ(only, "Y");
}

class DosFiles : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so no test sees another's files.
    std::string dir = make_temp_dir("dos");
    std::string at(const char *n) const { return dir + "/" + n; }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(DosFiles, TextModeWritesEachLineFeedAsCrLf) {
    dos_file *f = dos_fopen(at("t.mml").c_str(), "wt");
    ASSERT_NE(f, nullptr);
    EXPECT_GE(dos_fputs("c:a;\n", f), 0);
    // The result counts characters before translation: p, colon, 1, 2 and the line feed make 5,
    // though 6 bytes reach the disk.
    EXPECT_EQ(dos_fprintf(f, "%s%d\n", "p:", 12), 5);
    EXPECT_EQ(dos_fwrite("x\ny", 1, 3, f), 3u);
    EXPECT_EQ(dos_fputc('\n', f), '\n');
    std::string big(3000, 'q');  // longer than the formatting buffer
    EXPECT_EQ(dos_fprintf(f, "%s\n", big.c_str()), 3001);
    EXPECT_EQ(dos_fclose(f), 0);
    EXPECT_EQ(read_file(at("t.mml")), "c:a;\r\np:12\r\nx\r\ny\r\n" + big + "\r\n");
    // no mode letter means text
    f = dos_fopen(at("d.txt").c_str(), "w");
    dos_fputs("1\n", f);
    dos_fclose(f);
    EXPECT_EQ(read_file(at("d.txt")), "1\r\n");
}

TEST_F(DosFiles, TextModeReadEndsAtCtrlZAndTakesCrLfAsLf) {
    // The literal is split after \x1A because a hex escape would otherwise take in the e and f
    // that follow.
    write_file(at("r.txt"), std::string("ab\r\nc\rd\x1A" "ef", 10));
    dos_file *f = dos_fopen(at("r.txt").c_str(), "rt");
    ASSERT_NE(f, nullptr);
    char buf[32];
    size_t n = dos_fread(buf, 1, sizeof buf, f);
    // Only the CR LF pair turns into a line feed; the lone CR before d stays.
    EXPECT_EQ(std::string(buf, n), "ab\nc\rd");
    EXPECT_EQ(dos_fgetc(f), EOF);  // still at the mark
    EXPECT_EQ(dos_fgetc(f), EOF);
    // Six characters were returned, but the pair took two bytes, so the mark stands at offset 7.
    EXPECT_EQ(dos_ftell(f), 7);  // byte offsets, the mark unread
    EXPECT_EQ(dos_ferror(f), 0);
    EXPECT_EQ(dos_fclose(f), 0);
}

TEST_F(DosFiles, ReadThenWriteReplacesAFinalCtrlZ) {
    // what appending to a script does: look at the last byte, overwrite a mark
    write_file(at("s.mml"), std::string("c:a;\r\n\x1A", 7));
    dos_file *f = dos_fopen(at("s.mml").c_str(), "rt+");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(filelength(dos_fileno(f)), 7);
    // The file has 7 bytes, so this lands on offset 6, the mark itself.
    ASSERT_EQ(dos_fseek(f, -1, SEEK_END), 0);
    EXPECT_EQ(dos_fgetc(f), EOF);
    // Puts the write on offset 6 again, so the new text replaces the mark. Left in place, the mark
    // would end every later text read before the added line.
    ASSERT_EQ(dos_fseek(f, -1, SEEK_END), 0);
    dos_fputs("G:x;\n", f);
    EXPECT_EQ(dos_fclose(f), 0);
    EXPECT_EQ(read_file(at("s.mml")), "c:a;\r\nG:x;\r\n");

    // a read straight followed by a write, no seek between
    write_file(at("u.mml"), "p:r;");
    f = dos_fopen(at("u.mml").c_str(), "rt+");
    ASSERT_EQ(dos_fseek(f, -1, SEEK_END), 0);
    EXPECT_EQ(dos_fgetc(f), ';');
    // Reading the last byte left the position at 4, the end, so X, CR and LF are appended there.
    dos_fputs("X\n", f);
    EXPECT_EQ(dos_fclose(f), 0);
    EXPECT_EQ(read_file(at("u.mml")), "p:r;X\r\n");
}

TEST_F(DosFiles, OpenModes) {
    // The plus adds writing to r but does not make it create a file.
    EXPECT_EQ(dos_fopen(at("missing").c_str(), "rt+"), nullptr);
    EXPECT_FALSE(file_exists(at("missing")));
    EXPECT_EQ(dos_fopen(at("missing").c_str(), "rb"), nullptr);

    dos_file *f = dos_fopen(at("new.mml").c_str(), "wt+");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(filelength(dos_fileno(f)), 0);
    EXPECT_EQ(dos_fclose(f), 0);

    write_file(at("old"), "keep");
    EXPECT_EQ(dos_fopen(at("old").c_str(), "wbx"), nullptr);
    EXPECT_EQ(dos_fopen(at("OLD").c_str(), "wx"), nullptr);  // same file to DOS
    EXPECT_EQ(read_file(at("old")), "keep");
    f = dos_fopen(at("fresh").c_str(), "wbx");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(dos_fclose(f), 0);

    f = dos_fopen(at("old").c_str(), "a");
    dos_fputs("\n", f);
    EXPECT_EQ(dos_fclose(f), 0);
    EXPECT_EQ(read_file(at("old")), "keep\r\n");

    // The file exists, so for the strings starting with r only the mode can be the reason for
    // refusal: b together with t, x without w, an unknown letter, or no leading r, w or a.
    for (const char *bad : {"", "q", "rbt", "rx", "r?", "+r"})
        EXPECT_EQ(dos_fopen(at("old").c_str(), bad), nullptr) << bad;
    EXPECT_EQ(dos_fopen(dir.c_str(), "rb"), nullptr);  // a directory is no file
}

TEST_F(DosFiles, BinaryModeKeepsEveryByte) {
    // The length is given because the zero byte at index 3 would end a plain C string.
    const std::string bytes("\x0A\x0D\x1A\x00\x0D\x0A\xFF", 7);
    dos_file *f = dos_fopen(at("p.zq").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(dos_fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    EXPECT_EQ(dos_fclose(f), 0);
    EXPECT_EQ(read_file(at("p.zq")), bytes);

    f = dos_fopen(at("p.zq").c_str(), "rb+");
    ASSERT_NE(f, nullptr);
    char back[16];
    // Sixteen bytes are asked for and 7 come back: in binary mode Ctrl-Z does not end the read.
    EXPECT_EQ(dos_fread(back, 1, sizeof back, f), bytes.size());
    EXPECT_EQ(std::string(back, bytes.size()), bytes);
    ASSERT_EQ(dos_fseek(f, 2, SEEK_SET), 0);
    EXPECT_EQ(dos_fgetc(f), 0x1A);
    // The line feed replaces the 0x0D at offset 1 without gaining a CR, so the length stays 7.
    ASSERT_EQ(dos_fseek(f, 1, SEEK_SET), 0);
    EXPECT_EQ(dos_fwrite("\n", 1, 1, f), 1u);
    EXPECT_EQ(dos_fclose(f), 0);
    EXPECT_EQ(read_file(at("p.zq")), std::string("\x0A\x0A\x1A\x00\x0D\x0A\xFF", 7));
}

TEST_F(DosFiles, WrongDirectionFailsAndIsReported) {
    write_file(at("ro"), "abc");
    dos_file *f = dos_fopen(at("ro").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(dos_fputs("x", f), EOF);
    EXPECT_NE(dos_ferror(f), 0);
    // The failed write is remembered: closing reports it too, so a caller that checks only the
    // close still learns of it.
    EXPECT_EQ(dos_fclose(f), EOF);
    EXPECT_EQ(read_file(at("ro")), "abc");
    f = dos_fopen(at("wo").c_str(), "wb");
    EXPECT_EQ(dos_fgetc(f), EOF);
    EXPECT_NE(dos_ferror(f), 0);
    dos_fclose(f);
}

// A FIFO (with no other end: its open and its reads would wait for good),
// a socket and devices are no files: every mode fails at once, and nothing
// is made or changed. The opens run in a bounded child, so a wait shows as
// a failure, not a hung test.
TEST_F(DosFiles, OnlyRegularFilesOpen) {
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0666), 0);
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string sock_path = at("sock");
    // Strict, because sun_path must also hold the terminator that strcpy writes.
    ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, sock_path.c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    // A link to the FIFO must be refused as well, so the check has to look at the target and not
    // at the link.
    ASSERT_EQ(symlink(at("fifo").c_str(), at("to_fifo").c_str()), 0);
    child_spec spec;
    spec.timeout_seconds = 20;
    spec.body = [&] {
        int opened = 0;
        // FIFO in capitals must match the existing entry; otherwise a creating mode would make a
        // second, regular file beside it.
        for (const char *name : {"fifo", "FIFO", "to_fifo", "sock"})
            for (const char *mode : {"rb", "rb+", "rt+", "wb", "w+t", "ab", "a+"})
                if (dos_file *f = dos_fopen(at(name).c_str(), mode)) {
                    opened++;
                    dos_fclose(f);
                }
        for (const char *dev : {"/dev/null", "/dev/zero", "/dev/full", "/dev/tty"})
            for (const char *mode : {"rb", "rb+", "wt"})
                if (dos_file *f = dos_fopen(dev, mode)) {
                    opened++;
                    dos_fclose(f);
                }
        // Still there, so nothing creates a file over it.
        bool exists = dos_exists(at("fifo").c_str()) && dos_exists(at("sock").c_str());
        // An expectation failing in the child would not reach the parent's results, so the verdict
        // travels as the exit status.
        _exit(opened == 0 && exists ? 0 : 1);
    };
    child_result r = run_child(spec);
    EXPECT_EQ(r.status, 0) << (r.timed_out ? "an open waited" : "a special file opened, or seemed missing");
    close(sock);
    struct stat fs;
    // lstat does not follow links, so this proves that the entry itself is still a FIFO.
    EXPECT_TRUE(lstat(at("fifo").c_str(), &fs) == 0 && S_ISFIFO(fs.st_mode));
}

TEST(DosWriteFailure, FileSizeLimitShowsInTheCloseResult) {
    std::string dir = make_temp_dir("fsize");
    std::string path = dir + "/out.mml";
    child_spec spec;
    // SIGXFSZ by default kills a process that writes past its file size limit; ignored, it lets
    // the write fail with an error instead.
    spec.ignore_sigxfsz = true;
    spec.body = [&] {
        // The limit holds for the whole process and the hard value is lowered too, so it is set in
        // the child, where it cannot affect other tests.
        rlimit lim{100, 100};
        setrlimit(RLIMIT_FSIZE, &lim);
        // The control case: 6 bytes on disk are under the limit, so this close must succeed.
        dos_file *small = dos_fopen((dir + "/small").c_str(), "wt");
        dos_fputs("fits\n", small);
        int small_result = dos_fclose(small);
        dos_file *f = dos_fopen(path.c_str(), "wt");
        if (!f) _exit(10);
        // Each line takes 21 bytes with its CR LF, 420 in all against a limit of 100. The results
        // of the writes are ignored on purpose: buffered text may fail only when it is flushed, so
        // the close has to tell.
        for (int i = 0; i < 20; i++) dos_fputs("G:FullPalette(000);\n", f);
        int r = dos_fclose(f);
        // A write larger than the stream's buffer fails at once.
        dos_file *big = dos_fopen((dir + "/big").c_str(), "wb");
        std::string bytes(1 << 20, 'x');
        bool big_failed = dos_fwrite(bytes.data(), 1, bytes.size(), big) < bytes.size() && dos_ferror(big);
        int big_result = dos_fclose(big);
        _exit(small_result == 0 && r == EOF && big_failed && big_result == EOF ? 0 : 11);
    };
    child_result run = run_child(spec);
    ASSERT_LT(run.status, 128);
    EXPECT_EQ(run.status, 0);
    // What fitted stays on disk: a failed close leaves the first 100 bytes, not an empty or
    // missing file.
    EXPECT_EQ(read_file(path).size(), 100u);
    std::filesystem::remove_all(dir);
}

}  // namespace

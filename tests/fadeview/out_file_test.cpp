// SPDX-License-Identifier: GPL-3.0-or-later
// fadeview's files: an output name as long as the folder takes, an output
// name where a FIFO, a folder or a device stands refused, the temporary
// file removed when an ending signal comes while a GIF or sheet is written
// (the earlier output kept), and a --picture that morventa would look for
// under another name, shown and said.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "fadeview_support.h"
#include "support/signal_inject.h"

namespace {

TEST(FadeviewOutputFile, ANameOf248BytesIsWritten) {
    std::string dir = folder_with_sample("fv-long");
    morventa_session(dir, "b03\rin\r");
    const std::string gif = std::string(244, 'g') + ".gif", sheet = std::string(244, 's') + ".png";
    run_result r = fadeview(dir, {"sample.mml", "-o", gif, "--sheet", sheet});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(decode_gif(dir + "/" + gif).ok);
    EXPECT_EQ(read_file(dir + "/" + sheet).substr(1, 3), "PNG");
    EXPECT_EQ(contents_of(dir).size(), 4u) << "no temporary file left";
}

// The kind of file at path, links not followed (0 when there is none).
mode_t kind_at(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

// A GIF and a sheet written onto name.gif and name.png are refused with
// says, and the names keep their kind; no file added or removed in dir.
void expect_outputs_refused(const std::string &dir, const std::string &name, const std::string &says) {
    const std::vector<std::string> before = names_in(dir);
    for (const std::vector<std::string> &args : {std::vector<std::string>{"sample.mml", "-o", name + ".gif"},
                                                 std::vector<std::string>{"sample.mml", "--sheet", name + ".png"}}) {
        SCOPED_TRACE(args[1] + " " + args[2]);
        const mode_t kind = kind_at(dir + "/" + args[2]);
        ASSERT_NE(kind, 0u);
        run_result r = fadeview(dir, args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "fadeview: " + args[2] + ": " + says + "\n");
        EXPECT_EQ(kind_at(dir + "/" + args[2]), kind) << "the name was replaced";
        EXPECT_EQ(names_in(dir), before);
    }
}

TEST(FadeviewOutputFile, AnOutputThatIsNoRegularFileIsRefusedAndStaysAsItIs) {
    std::string dir = folder_with_sample("fv-special");
    morventa_session(dir, "b03\rin\r");
    for (const char *ending : {".gif", ".png"}) {
        const std::string e = ending;
        ASSERT_EQ(mkfifo((dir + "/fifo" + e).c_str(), 0644), 0);
        ASSERT_EQ(mkdir((dir + "/folder" + e).c_str(), 0755), 0);
        ASSERT_EQ(symlink(("fifo" + e).c_str(), (dir + "/to-fifo" + e).c_str()), 0);
    }
    expect_outputs_refused(dir, "fifo", "it is a FIFO, not a regular file; nothing is written");
    expect_outputs_refused(dir, "folder", "it is a folder, not a regular file; nothing is written");
    expect_outputs_refused(dir, "to-fifo", "it is a link to a FIFO, not to a regular file; nothing is written");
    bool device = true;
    for (const char *ending : {".gif", ".png"})  // the numbers of /dev/null
        if (mknod((dir + "/device" + ending).c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
            ASSERT_EQ(errno, EPERM) << std::strerror(errno);
            device = false;
        }
    if (!device) GTEST_SKIP() << "mknod is not permitted here: the device case is left out";
    expect_outputs_refused(dir, "device", "it is a device, not a regular file; nothing is written");
}

TEST(FadeviewOutputFile, AnEndingSignalWhileWritingRemovesTheTemporaryFile) {
    std::string dir = folder_with_sample("fv-signal");
    morventa_session(dir, "b03\rin\r");
    write_file(dir + "/old.gif", "an earlier GIF");
    write_file(dir + "/old.png", "an earlier sheet");
    expect_ending_signals_keep_outputs(MV_FADEVIEW_BIN,
                                       {{"sample.mml", "-o", "old.gif"}, {"sample.mml", "--sheet", "old.png"}}, dir);
}

TEST(FadeviewOutputFile, APictureTheEditorWouldLookForUnderAnotherNameIsShownAndSaidSo) {
    std::string dir = folder_with_sample("fv-name");
    morventa_session(dir, "b03\rin\r");
    write_file(dir + "/grace_hopper.zq", read_file(MV_SAMPLE_ZQ));
    run_result r = fadeview(dir, {"sample.mml", "--picture", "grace_hopper.zq", "-o", "a.gif"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "fadeview: grace_hopper.zq: morventa and zq.exe will look for grace_ho.zq\n");
    EXPECT_TRUE(decode_gif(dir + "/a.gif").ok);
    r = fadeview(dir, {"sample.mml", "--picture", "sample.zq", "-o", "b.gif"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

}  // namespace

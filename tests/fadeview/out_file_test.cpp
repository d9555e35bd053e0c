// SPDX-License-Identifier: GPL-3.0-or-later
// fadeview's files: an output name as long as the folder takes, the
// temporary file removed when an ending signal comes while a GIF or sheet
// is written (the earlier output kept), and a --picture that morventa would
// look for under another name, shown and said.
#include <dirent.h>
#include <signal.h>

#include <algorithm>
#include <map>

#include "fadeview_support.h"
#include "support/signal_inject.h"

namespace {

std::map<std::string, std::string> contents_of(const std::string &dir) {
    std::map<std::string, std::string> all;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                all[e->d_name] = read_file(dir + "/" + e->d_name);
        closedir(d);
    }
    return all;
}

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

TEST(FadeviewOutputFile, AnEndingSignalWhileWritingRemovesTheTemporaryFile) {
    std::string dir = folder_with_sample("fv-signal");
    morventa_session(dir, "b03\rin\r");
    write_file(dir + "/old.gif", "an earlier GIF");
    write_file(dir + "/old.png", "an earlier sheet");
    const auto before = contents_of(dir);
    const std::vector<std::string> writes[] = {{"sample.mml", "-o", "old.gif"}, {"sample.mml", "--sheet", "old.png"}};
    // A file size limit, SIGXFSZ at its default: the write is cut by the signal.
    for (const auto &args : writes) {
        SCOPED_TRACE(args.back());
        std::vector<std::string> a = {"-c", "ulimit -f 1; exec \"$0\" \"$@\"", MV_FADEVIEW_BIN};
        a.insert(a.end(), args.begin(), args.end());
        run_result r = run_program("/bin/sh", a, "", dir);
        EXPECT_EQ(r.status, 128 + SIGXFSZ) << r.err;
        EXPECT_TRUE(contents_of(dir) == before) << "a temporary file was left, or the output changed";
    }
    if (!can_inject_signals()) GTEST_SKIP() << "strace cannot trace here";
    const struct {
        const char *name;
        int number;
    } signals[] = {{"INT", SIGINT}, {"TERM", SIGTERM}, {"HUP", SIGHUP}};
    for (const auto &sig : signals)
        for (const auto &args : writes) {
            SCOPED_TRACE(std::string(sig.name) + " writing " + args.back());
            run_result r = run_with_signal_at("fsync", sig.name, MV_FADEVIEW_BIN, args, dir);
            EXPECT_EQ(r.status, 128 + sig.number) << r.err;
            EXPECT_TRUE(contents_of(dir) == before) << "a temporary file was left, or the output changed";
        }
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

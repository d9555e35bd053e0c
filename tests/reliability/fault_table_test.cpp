// SPDX-License-Identifier: GPL-3.0-or-later
// Faults injected into whole runs of the headless program, one case per row:
// a disk that fills up during each kind of write, read-only files, a
// displayer that is missing, crashes or hangs, a strip file that is planted,
// cut or replaced, a second copy in the same folder, FIFOs where files are
// read or written, names the strip or Shift-JIS could take for another,
// pictures of odd sizes and levels, names and lines past their fields. Every row checks that the run ends cleanly, and that every
// file that was there before is untouched unless the keys changed it, and
// then as they say.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <dirent.h>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "reliability/reliability_support.h"
#include "support/test_support.h"

namespace {

// Runs the program as a child process once per table row and compares its folder before and after.
// A row's setup fills a session with files, arguments, staged keys and the names that may change.
// The test then lists the folder, runs the child, compares the listings and passes session and
// result to the row's check. In a stage, a condition is waited for, an action is done, and only
// then are the keys typed. What setup or a stage learns reaches the check through the session,
// which must therefore outlive the run.
const char STRIP[] = "@_qzk_@.temp";
// 15366 bytes: a 6-byte head, then 4 planes of 48 rows, each row 80 bytes because 640 pixels take
// one bit each per plane.
constexpr size_t STRIP_BYTES = 6 + 4 * 48 * 80;  // the 640 x 48 image under the bar

// 出力ファイルに書き込めません(;_;)
const std::string MSG_SCRIPT_WRITE = "\x8f\x6f\x97\xcd\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xc9\x8f\x91\x82\xab"
                                     "\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1(;_;)";
// 出力ファイルがopenできません(;_;)
const std::string MSG_SCRIPT_OPEN = "\x8f\x6f\x97\xcd\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa" "open"
                                    "\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1(;_;)";
// zqファイルに書き込めません(;_;)
const std::string MSG_ZQ_WRITE = "zq\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xdf"
                                 "\x82\xdc\x82\xb9\x82\xf1(;_;)";
// zqファイルがopenできません(;_;)
const std::string MSG_ZQ_OPEN = "zq\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa" "open"
                                "\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1(;_;)";
// パレットをセーブしました(^-^)
const std::string MSG_SAVED = "\x83\x70\x83\x8c\x83\x62\x83\x67\x82\xf0\x83\x5a\x81\x5b\x83\x75"
                              "\x82\xb5\x82\xdc\x82\xb5\x82\xbd(^-^)";
const std::string SQUARE = "\x81\xa0";  // □, a double-byte character

std::string sample() { return read_file(MV_SAMPLE_ZQ); }

// The script's palette field of a picture's palette block: green, red, blue
// per entry, a level above 15 written as F.
std::string field_of(const std::string &picture) {
    const char *hex = "0123456789ABCDEF";
    std::string f;
    for (int k = 0; k < 16; k++)
        for (int c : {1, 0, 2}) {
            // Component c of entry k, stored red, green, blue: entry 1's green is byte 3 + 3 + 1 =
            // 7. The last byte read is 50, so 51 bytes hold the whole block.
            size_t at = 3 + 3 * static_cast<size_t>(k) + static_cast<size_t>(c);
            // A byte past the picture's end counts as 0, so an empty picture gives 48 zeros. The
            // unsigned cast keeps 0xff at 255, which is written as F, instead of a negative index.
            int v = at < picture.size() ? static_cast<uint8_t>(picture[at]) : 0;
            f += hex[v > 15 ? 15 : v];
        }
    return f;
}

std::string full_palette_line(const std::string &field) { return "G:FullPalette(" + field + ");\r\n"; }

// What one row sets up and looks at.
struct session {
    std::string dir;  // the run's current folder
    child_spec spec;
    // A file not named here must keep its bytes, and no other name may appear. The strip's own
    // name is exempt in the test, so a row that cares about it must look in its check.
    std::set<std::string> changes;  // files of dir the keys may change or create
    int status = 0;
    std::vector<std::string> scratch;  // folders removed after the run
    // The lock row keeps a descriptor number here, the row with two copies the second copy's exit
    // status.
    std::string note;                  // what a stage saw, for the check
    std::string path(const std::string &name) const { return dir + "/" + name; }
    void put(const std::string &name, const std::string &bytes) const { write_file(path(name), bytes); }
    // Replaces all stages with one that waits for nothing, so it must not follow a helper that
    // sets stages.
    void keys(const std::string &k) { spec.stages = {{k, nullptr, nullptr}}; }
};

// A folder holding a copy of morventa, with or without its displayer, that
// any user may run (the build may lie where only root can enter).
std::string program_copy(session &s, bool with_displayer) {
    namespace fs = std::filesystem;
    std::string bin = make_temp_dir("bin");
    s.scratch.push_back(bin);
    // Users other than the owner must be able to enter the folder, as the rows run with as_nobody
    // need.
    chmod(bin.c_str(), 0755);
    fs::copy_file(MV_MORVENTA_BIN, bin + "/morventa");
    if (with_displayer) fs::copy_file(MV_ZQ_BIN, bin + "/zq.exe");
    return bin + "/morventa";
}

// Puts a shell script in the displayer's place beside a private copy of the program and makes the
// run use that copy. The build's own zq.exe is left alone.
void displayer_script(session &s, const std::string &body) {
    std::string program = program_copy(s, false);
    std::string zq = program.substr(0, program.rfind('/')) + "/zq.exe";
    write_file(zq, "#!/bin/sh\n" + body);
    chmod(zq.c_str(), 0755);
    s.spec.program = program;
}

// A log that was not piped reads as empty. The reference points into r or to a lasting static
// string, so r must stay alive while it is used.
const std::string &console_log(const child_result &r) {
    static const std::string none;
    auto it = r.piped.find("MORVENTA_CONSOLE_LOG");
    return it == r.piped.end() ? none : it->second;
}

const std::string &screenshot(const child_result &r) {
    static const std::string none;
    auto it = r.piped.find("MORVENTA_SCREENSHOT");
    return it == r.piped.end() ? none : it->second;
}

// The screen at the end of a run of U, U, Q and Enter on the sample picture.
const std::string &reference_screen() {
    static std::string shot;
    // One undisturbed run serves all later calls. An empty shot counts as not made, so a failed
    // run is tried again at the next call.
    if (shot.empty()) {
        std::string dir = make_temp_dir("reference");
        write_file(dir + "/pic.zq", sample());
        child_spec spec;
        spec.program = MV_MORVENTA_BIN;
        spec.args = {"-mpic", "-oout.mml"};
        spec.cwd = dir;
        spec.piped = {"MORVENTA_SCREENSHOT"};
        spec.stages = {{"uuq\r", nullptr, nullptr}};
        child_result r = run_child(spec);
        shot = screenshot(r);
    }
    return shot;
}

// Fits only rows whose keys end on the reference's screen, which here means two U's in total. The
// first check keeps a failed reference run from matching an equally empty screenshot.
void expect_reference_screen(const child_result &r) {
    ASSERT_FALSE(reference_screen().empty());
    EXPECT_TRUE(screenshot(r) == reference_screen())
        << "the picture's rows under the bar were not put back (screenshot of " << screenshot(r).size()
        << " bytes, the reference " << reference_screen().size() << ")";
}

bool contains(const std::string &hay, const std::string &needle) { return hay.find(needle) != std::string::npos; }

// The strip file is whole: the bar is drawn and the program waits for keys.
std::function<bool()> bar_drawn(const session &s) {
    // The path is copied because the closure runs later, inside run_child. The size must match to
    // the byte, so a strip still being written does not count.
    std::string strip = s.path(STRIP);
    return [strip] {
        struct stat st;
        return stat(strip.c_str(), &st) == 0 && static_cast<size_t>(st.st_size) == STRIP_BYTES;
    };
}

// Once the bar is drawn the disk fills up: no file can grow past bytes.
void disk_full_then(session &s, long bytes, const std::string &keys) {
    // Writing past the size limit raises SIGXFSZ, which by default ends the process. Ignored, it
    // lets the write fail with an error, as on a full disk.
    s.spec.ignore_sigxfsz = true;
    // The limit comes only after the strip is whole, so the first save succeeds and the fault
    // meets what the keys do.
    s.spec.stages = {{"", bar_drawn(s), [bytes](int pid) { limit_file_size(pid, bytes); }},
                     {keys, nullptr, nullptr}};
}

// A script longer than the strip file, on a disk that holds 10 bytes more.
void full_after_script(session &s, const std::string &keys) {
    // A line is 17 bytes, so the loop stops at 1145 lines or 19465 bytes, and the limit is 19475.
    // The strip's 15366 bytes still fit under it, while a command's text does not. As out.mml is
    // not in changes, the test also demands exactly these bytes back.
    std::string earlier;
    while (earlier.size() < STRIP_BYTES + 4096) earlier += "c:earlier line;\r\n";
    s.put("out.mml", earlier);
    disk_full_then(s, static_cast<long>(earlier.size()) + 10, keys);
}

// An editor saves the script while a command waits at its prompt: the new
// file takes the name by rename (or the name is removed), and a link keeps
// the old file in view as old.mml. start_keys open the command, rest_keys
// answer it once that is done.
void script_replaced_at_prompt(session &s, const std::string &start_keys, const std::string &rest_keys,
                               const char *replacement) {
    s.put("out.mml", "c:old;\r\n");
    s.changes = {"out.mml", "old.mml"};
    std::string dir = s.dir;
    std::optional<std::string> with = replacement ? std::optional<std::string>(replacement) : std::nullopt;
    // The closures run after this function has returned, so the pid is shared and the strings are
    // copied. The first stage stores the pid that the second stage's condition reads.
    auto pid = std::make_shared<int>(0);
    s.spec.stages = {{start_keys, nullptr, [pid](int p) { *pid = p; }},
                     {rest_keys + "q\r", [pid] { return in_key_wait(*pid); },
                      [pid, dir, with](int) {
                          // The link must be made before the name is replaced or removed. Text
                          // that went into the file held open since before the prompt would then
                          // show up in old.mml.
                          link((dir + "/out.mml").c_str(), (dir + "/old.mml").c_str());
                          if (with) {
                              write_file(dir + "/new.mml", *with);
                              // The new file is complete before it takes the name, so out.mml is
                              // at no moment missing or half written, and new.mml is gone
                              // afterwards.
                              rename((dir + "/new.mml").c_str(), (dir + "/out.mml").c_str());
                          } else {
                              unlink((dir + "/out.mml").c_str());
                          }
                      }}};
}

// setup runs before the folder is listed, so what it plants counts as earlier data. check runs
// after the general comparisons, while the files are still there.
struct fault_case {
    const char *name;
    std::function<void(session &)> setup;
    std::function<void(const session &, const child_result &)> check;
};

// Each name becomes part of a test's name, so it must be unique and hold only letters, digits and
// underscores.
const fault_case CASES[] = {
    {"SnapshotOnAFullDisk",
     [](session &s) {
         // The comment line alone, c:comment; with its line end, is 12 bytes and already passes
         // the 10 that are free.
         full_after_script(s, "xcomment\r\rq\r");
     },
     [](const session &, const child_result &r) { EXPECT_TRUE(contains(console_log(r), MSG_SCRIPT_WRITE)); }},

    {"TransitionOnAFullDisk",
     [](session &s) {
         full_after_script(s, "b1\rfade\r\rq\r");
     },
     [](const session &, const child_result &r) { EXPECT_TRUE(contains(console_log(r), MSG_SCRIPT_WRITE)); }},

    {"SnapshotAfterTheScriptWasReplacedAtItsPrompt",  // the text goes into the file the name holds
     [](session &s) { script_replaced_at_prompt(s, "x", "abc\r", "c:new;\r\n"); },
     [](const session &s, const child_result &) {
         EXPECT_EQ(read_file(s.path("out.mml")), "c:new;\r\nc:abc;\r\n" + full_palette_line(field_of(sample())));
         EXPECT_EQ(read_file(s.path("old.mml")), "c:old;\r\n");
     }},

    {"TransitionAfterTheScriptWasReplacedAtItsStepPrompt",
     [](session &s) { script_replaced_at_prompt(s, "b1", "2\rfade\r", "c:new;\x1a"); },
     [](const session &s, const child_result &) {
         std::string got = read_file(s.path("out.mml"));
         EXPECT_EQ(got.substr(0, 6), "c:new;");
         // The replacement has no line end before its Ctrl-Z, so the appended text must start with
         // one, where the Ctrl-Z was.
         EXPECT_NE(got.find("\r\nc:fade;\r\n"), std::string::npos) << got;
         EXPECT_EQ(got.find('\x1a'), std::string::npos) << "the final Ctrl-Z was not overwritten";
         EXPECT_EQ(read_file(s.path("old.mml")), "c:old;\r\n");
     }},

    {"SnapshotAfterTheScriptWasRemovedAtItsPrompt",  // made anew, as a missing script is
     [](session &s) { script_replaced_at_prompt(s, "x", "\r", nullptr); },
     [](const session &s, const child_result &) {
         // An empty comment writes no c: line, so the new script is the palette line alone.
         EXPECT_EQ(read_file(s.path("out.mml")), full_palette_line(field_of(sample())));
         EXPECT_EQ(read_file(s.path("old.mml")), "c:old;\r\n");
     }},

    {"ScriptLockedPastTheWaitsBound",  // another process keeps the lock: the wait ends at its bound
     [](session &s) {
         s.put("out.mml", "c:old;\r\n");
         // The test process holds the lock through this descriptor until the check closes it.
         // Close-on-exec keeps it out of the child, and flock needs no write access.
         int fd = open(s.path("out.mml").c_str(), O_RDONLY | O_CLOEXEC);
         ASSERT_EQ(flock(fd, LOCK_EX), 0);
         s.note = std::to_string(fd);
         s.spec.env.push_back("MORVENTA_TEST_LOCK_WAIT_MS=1500");
         s.spec.timeout_seconds = 20;  // the 30 s default is not waited for
         s.keys("xabc\r\rq\r");
     },
     [](const session &s, const child_result &r) {
         if (!s.note.empty()) close(std::atoi(s.note.c_str()));
         EXPECT_TRUE(contains(console_log(r), MSG_SCRIPT_WRITE));
         // The lower bound shows that the program waited its 1500 ms, the upper one that it gave
         // up by itself, well before the 20 s timeout.
         EXPECT_GE(r.seconds, 1.5);
         EXPECT_LT(r.seconds, 11.5);
     }},

    {"PaletteSaveOnAFullDisk",  // a picture shorter than 51 bytes must grow, and cannot
     [](session &s) {
         // The literal is split because a hex escape takes in every hex digit after it, and abcdef
         // would join the 1a.
         s.put("pic.zq", "ZQ\x1a" "abcdefg");
         s.changes = {"pic.zq"};
         // The limit equals the picture's 10 bytes: these may be rewritten, but the growth to 51
         // fails. The check therefore demands the old size and the 3-byte head, and leaves the
         // seven levels open.
         disk_full_then(s, 10, "7s\rq\r");
     },
     [](const session &s, const child_result &r) {
         std::string pic = read_file(s.path("pic.zq"));
         EXPECT_EQ(pic.size(), 10u);
         EXPECT_EQ(pic.substr(0, 3), "ZQ\x1a");
         EXPECT_TRUE(contains(console_log(r), MSG_ZQ_WRITE));
     }},

    {"StripSaveOnAFullDisk",
     [](session &s) {
         s.spec.piped.push_back("MORVENTA_SCREENSHOT");
         // 1000 bytes are far fewer than the strip's 15366, so strip saves after the first whole
         // one cannot be complete.
         disk_full_then(s, 1000, "uuq\r");
     },
     [](const session &, const child_result &r) { expect_reference_screen(r); }},

    {"ReadOnlyScript",
     [](session &s) {
         s.put("out.mml", "c:earlier;\r\n");
         chmod(s.path("out.mml").c_str(), 0444);
         // Mode bits do not stop root, so a test run by root would write the file anyway. The
         // ReadOnlyPicture row needs the same.
         s.spec.as_nobody = true;
         s.spec.program = program_copy(s, true);
         s.keys("x\rb0\rq\r");
     },
     [](const session &, const child_result &r) {
         const std::string &log = console_log(r);
         size_t first = log.find(MSG_SCRIPT_OPEN);
         ASSERT_NE(first, std::string::npos);
         EXPECT_NE(log.find(MSG_SCRIPT_OPEN, first + 1), std::string::npos) << "the transition said nothing";
     }},

    {"ReadOnlyPicture",
     [](session &s) {
         chmod(s.path("pic.zq").c_str(), 0444);
         s.spec.as_nobody = true;
         s.spec.program = program_copy(s, true);
         s.keys("7s\rq\r");
     },
     [](const session &, const child_result &r) { EXPECT_TRUE(contains(console_log(r), MSG_ZQ_OPEN)); }},

    {"MissingDisplayer",
     [](session &s) {
         s.spec.program = program_copy(s, false);
         // PATH names a folder that does not exist, so a zq.exe installed elsewhere cannot be
         // found through it.
         s.spec.env.push_back("PATH=/nonexistent");
         s.changes = {"out.mml"};
         s.keys("x\rq\r");
     },
     [](const session &s, const child_result &) {
         EXPECT_EQ(read_file(s.path("out.mml")), full_palette_line(field_of(sample())));
     }},

    {"CrashingDisplayer",
     [](session &s) {
         displayer_script(s, "kill -SEGV $$\n");
         s.changes = {"out.mml"};
         s.keys("x\rq\r");
     },
     [](const session &s, const child_result &) {
         EXPECT_EQ(read_file(s.path("out.mml")), full_palette_line(field_of(sample())));
     }},

    {"HangingDisplayerIsKilledAfterItsBound",
     [](session &s) {
         // exec turns the shell into sleep under the same process id, so the id written first
         // belongs to the process that hangs. Without it, killing the shell could leave sleep
         // running unnoticed.
         displayer_script(s, "echo $$ > \"$HANG_PID_FILE\"\nexec sleep 300\n");
         s.spec.env = {"MORVENTA_DISPLAYER_TIMEOUT=1", "HANG_PID_FILE=" + s.path("hang.pid")};
         s.changes = {"out.mml", "hang.pid"};
         s.keys("x\rq\r");
     },
     [](const session &s, const child_result &r) {
         EXPECT_EQ(read_file(s.path("out.mml")), full_palette_line(field_of(sample())));
         EXPECT_GE(r.seconds, 1.0);
         int pid = std::atoi(read_file(s.path("hang.pid")).c_str());
         ASSERT_GT(pid, 0);
         // Signal 0 only asks whether the process exists. ESRCH means it is gone and reaped too,
         // since a zombie would still be found.
         EXPECT_TRUE(kill(pid, 0) != 0 && errno == ESRCH) << "the hanging displayer still runs";
     }},

    {"StripFileIsASymbolicLink",  // nothing is written through it
     [](session &s) {
         s.scratch.push_back(make_temp_dir("victim"));
         // The victim lies outside the listed folder, so the check itself must compare it. Its
         // path travels in an environment entry, which the check reads back.
         std::string victim = s.scratch.back() + "/precious";
         write_file(victim, "precious bytes");
         symlink(victim.c_str(), s.path(STRIP).c_str());
         s.changes = {STRIP};
         s.spec.piped.push_back("MORVENTA_SCREENSHOT");
         s.spec.env.push_back("VICTIM=" + victim);
         s.keys("uuq\r");
     },
     [](const session &s, const child_result &r) {
         std::string victim;
         for (const std::string &e : s.spec.env)
             if (e.rfind("VICTIM=", 0) == 0) victim = e.substr(7);
         EXPECT_TRUE(read_file(victim) == "precious bytes") << "the strip was written through the link";
         expect_reference_screen(r);
     }},

    {"StripFileIsADirectory",
     [](session &s) {
         mkdir(s.path(STRIP).c_str(), 0755);
         s.spec.piped.push_back("MORVENTA_SCREENSHOT");
         s.keys("uuq\r");
     },
     [](const session &s, const child_result &r) {
         struct stat st;
         EXPECT_TRUE(stat(s.path(STRIP).c_str(), &st) == 0 && S_ISDIR(st.st_mode));
         expect_reference_screen(r);
     }},

    {"StripFileCutBeforeARestore",
     [](session &s) {
         std::string strip = s.path(STRIP);
         s.spec.piped.push_back("MORVENTA_SCREENSHOT");
         // The cut waits for the whole strip, so the file changes after the program has saved it,
         // leaving 100 of 15366 bytes for a restore.
         s.spec.stages = {{"", bar_drawn(s), [strip](int) { truncate(strip.c_str(), 100); }},
                          {"uuq\r", nullptr, nullptr}};
     },
     [](const session &, const child_result &r) { expect_reference_screen(r); }},

    {"StripFileReplacedBeforeARestore",  // by an image of another size: its head does not match
     [](session &s) {
         std::string strip = s.path(STRIP);
         s.spec.piped.push_back("MORVENTA_SCREENSHOT");
         s.spec.stages = {{"", bar_drawn(s),
                           [strip](int) {
                               std::string other(STRIP_BYTES, '\xff');
                               // The total size stays right, so the head must give the replacement
                               // away. It holds width and height less one, low byte first: 0x013f
                               // is 319, 0x002f is 47. The length 6 is passed because the string
                               // would otherwise end at the first zero byte, after three
                               // characters.
                               other.replace(0, 6, std::string("\x3f\x01\x2f\x00\x00\x00", 6));  // 320 x 48
                               write_file(strip, other);
                           }},
                          {"uuq\r", nullptr, nullptr}};
     },
     [](const session &, const child_result &r) { expect_reference_screen(r); }},

    {"TwoCopiesInOneFolder",  // B starts while A runs and leaves its strip (Ctrl-C at its last wait)
     [](session &s) {
         s.spec.piped.push_back("MORVENTA_SCREENSHOT");
         // Points to the test's own session, which lives until the check is done, so the stage can
         // leave its finding in note.
         session *sp = &s;
         s.spec.stages = {{"", bar_drawn(s),
                           [sp](int) {
                               child_spec b;
                               b.program = sp->spec.program;
                               b.args = {"-mnone", "-onone.mml"};  // no picture: black rows under B's bar
                               b.cwd = sp->dir;
                               b.stages = {{"q\x03", nullptr, nullptr}};
                               // B runs to its end inside A's stage, so A gets its keys only after
                               // B has used the same strip name. A sanitizer report is added to
                               // the status, which makes the comparison with 0 fail and show it.
                               child_result r = run_child(b);
                               sp->note = std::to_string(r.status) + (has_sanitizer_report(r.err) ? r.err : "");
                           }},
                          {"uuq\r", nullptr, nullptr}};
     },
     [](const session &s, const child_result &r) {
         EXPECT_EQ(s.note, "0") << "the second copy";
         expect_reference_screen(r);
     }},

    {"FifoAsThePicture",
     [](session &s) {
         // Opening a FIFO for reading normally blocks until someone writes, and here nobody does.
         // The run must still end, with a palette of 48 zeros and the save refused.
         mkfifo(s.path("pipe.zq").c_str(), 0666);
         s.spec.args = {"-mpipe", "-oout.mml"};
         s.spec.env.push_back("MORVENTA_DISPLAYER_TIMEOUT=5");
         s.changes = {"out.mml"};
         s.keys("x\rs\rq\r");
     },
     [](const session &s, const child_result &r) {
         EXPECT_EQ(read_file(s.path("out.mml")), full_palette_line(field_of("")));
         EXPECT_TRUE(contains(console_log(r), MSG_ZQ_OPEN));
     }},

    {"FifoAsTheRgbFile",
     [](session &s) {
         mkfifo(s.path("pipe.rgb").c_str(), 0666);
         s.changes = {"out.mml"};
         s.keys("rpipe.rgb\rx\rq\r");
     },
     [](const session &s, const child_result &) {
         EXPECT_EQ(read_file(s.path("out.mml")), full_palette_line(field_of(sample())));
     }},

    {"FifoAsTheScript",  // nothing reads it: a snapshot written there would be lost
     [](session &s) {
         mkfifo(s.path("out.mml").c_str(), 0666);
         s.keys("x\rq\r");
     },
     [](const session &, const child_result &r) { EXPECT_TRUE(contains(console_log(r), MSG_SCRIPT_OPEN)); }},

    {"FifoAtTheStripName",
     [](session &s) {
         mkfifo(s.path(STRIP).c_str(), 0666);
         s.spec.piped.push_back("MORVENTA_SCREENSHOT");
         s.keys("uuq\r");
     },
     [](const session &s, const child_result &r) {
         struct stat st;
         // lstat looks at the name itself. The listings hold regular files only, so a vanished
         // FIFO would go unnoticed without this.
         EXPECT_TRUE(lstat(s.path(STRIP).c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) << "the FIFO was removed";
         expect_reference_screen(r);
     }},

    {"UserFileInOtherCaseAtTheStripName",
     [](session &s) {
         // A name in other case is another file here. It is not in changes, so the general
         // comparison demands that its bytes stay.
         s.put("@_QZK_@.TEMP", "the user's own");
         s.spec.piped.push_back("MORVENTA_SCREENSHOT");
         s.keys("uuq\r");
     },
     [](const session &, const child_result &r) { expect_reference_screen(r); }},

    {"ScriptNamedLikeTheStrip",  // the user's script keeps its lines and gets the snapshot
     [](session &s) {
         s.put(STRIP, "c:mine;\r\n");
         s.spec.args = {"-mpic", std::string("-o") + STRIP};
         s.spec.piped.push_back("MORVENTA_SCREENSHOT");
         s.keys("x\ruuq\r");
     },
     [](const session &s, const child_result &r) {
         // The general comparison skips the strip's name, so only this line proves that the user's
         // earlier line was kept.
         EXPECT_EQ(read_file(s.path(STRIP)), "c:mine;\r\n" + full_palette_line(field_of(sample())));
         expect_reference_screen(r);
     }},

    {"ScriptNameIsADanglingLinkToTheStripName",  // no strip is made where the script would go
     [](session &s) {
         // The target does not exist yet, so creating the strip would also create the file that
         // out.mml leads to.
         ASSERT_EQ(symlink(STRIP, s.path("out.mml").c_str()), 0);
         s.spec.piped.push_back("MORVENTA_SCREENSHOT");
         s.changes = {"out.mml"};
         s.keys("ux\ruq\r");
     },
     [](const session &s, const child_result &r) {
         std::string strip = s.path(STRIP);
         // The snapshot may itself create this file through the link, so its presence proves
         // nothing. Its palette line is 66 bytes, far below the strip's size, which tells the two
         // apart.
         EXPECT_TRUE(!file_exists(strip) || read_file(strip).size() < STRIP_BYTES)
             << "the strip's bytes went into the script";
         expect_reference_screen(r);
     }},

    {"NewScriptNamedLikeTheStripInOtherCase",  // no strip is made where the script will be
     [](session &s) {
         s.spec.args = {"-mpic", "-o@_QZK_@.TEMP"};
         s.spec.piped.push_back("MORVENTA_SCREENSHOT");
         s.changes = {"@_QZK_@.TEMP"};
         s.keys("x\ruuq\r");
     },
     [](const session &s, const child_result &r) {
         EXPECT_EQ(read_file(s.path("@_QZK_@.TEMP")), full_palette_line(field_of(sample())));
         expect_reference_screen(r);
     }},

    {"ScriptNameWithAWaveDash",  // U+301C: Shift-JIS 0x8160, which decodes to U+FF5E
     [](session &s) {
         // The file exists under its UTF-8 bytes before the run. If the name went through
         // Shift-JIS and back, the snapshot would land in a file with another name, which the test
         // reports as appeared.
         s.put("a\xE3\x80\x9C.mml", "c:earlier;\r\n");
         s.spec.args = {"-mpic", "-oa\xE3\x80\x9C.mml"};
         s.changes = {"a\xE3\x80\x9C.mml"};
         s.keys("x\rq\r");
     },
     [](const session &s, const child_result &) {
         EXPECT_EQ(read_file(s.path("a\xE3\x80\x9C.mml")), "c:earlier;\r\n" + full_palette_line(field_of(sample())));
     }},

    {"PictureNameWithAWaveDash",
     [](session &s) {
         s.put("p\xE3\x80\x9C.zq", sample());
         s.spec.args = {"-mp\xE3\x80\x9C", "-oout.mml"};
         s.changes = {"out.mml"};
         s.keys("x\rq\r");
     },
     [](const session &s, const child_result &) {
         EXPECT_EQ(read_file(s.path("out.mml")), full_palette_line(field_of(sample())));
     }},

    {"NamesWithoutShiftJisCodesStayApart",  // € and an emoji once both became '?'
     [](session &s) {
         // This file is not in changes, so a snapshot that went into it by mistake would be
         // reported as a change.
         s.put("b\xF0\x9F\x98\x80.mml", "c:other;\r\n");
         s.spec.args = {"-mpic", "-ob\xE2\x82\xAC.mml"};
         s.changes = {"b\xE2\x82\xAC.mml"};
         s.keys("x\rq\r");
     },
     [](const session &s, const child_result &) {
         EXPECT_EQ(read_file(s.path("b\xE2\x82\xAC.mml")), full_palette_line(field_of(sample())));
     }},

    {"EmptyPicture",
     [](session &s) {
         s.put("pic.zq", "");
         s.changes = {"pic.zq"};
         s.keys("7s\rq\r");
     },
     [](const session &s, const child_result &r) {
         std::string want(51, '\0');
         // Key 7 raised entry 0's red from 0 to 1, and the save filled the block up to byte 50.
         // The first three bytes are not compared.
         want[3] = 1;
         std::string pic = read_file(s.path("pic.zq"));
         EXPECT_EQ(pic.size(), 51u);
         EXPECT_EQ(pic.substr(3), want.substr(3));
         EXPECT_TRUE(contains(console_log(r), MSG_SAVED));
     }},

    {"TenBytePicture",  // levels above 15 count as 15 for the keys, and are saved as held
     [](session &s) {
         s.put("pic.zq", "ZQ\x1a" "ABCDEFG");
         s.changes = {"pic.zq"};
         s.keys("7s\rq\r");
     },
     [](const session &s, const child_result &) {
         // A is 65 and counts as 15, the top, so raising it saves 15. B to G stay as held, and the
         // missing levels are saved as zeros: 3 + 7 + 41 = 51 bytes.
         std::string want = std::string("ZQ\x1a") + '\x0f' + "BCDEFG" + std::string(41, '\0');
         EXPECT_EQ(read_file(s.path("pic.zq")), want);
     }},

    {"FiftyOneBytePicture",
     [](session &s) {
         std::string pic = "ZQ\x1a";
         // Byte 3 + i holds i, so a level saved in the wrong place shows up, and 16 to 47 must be
         // saved unchanged.
         for (int i = 0; i < 48; i++) pic += static_cast<char>(i);
         s.put("pic.zq", pic);
         s.changes = {"pic.zq"};
         s.keys("67s\rq\r");  // slot 1 is entry 1: its red, byte 6, from 3 to 4
     },
     [](const session &s, const child_result &) {
         std::string want = "ZQ\x1a";
         for (int i = 0; i < 48; i++) want += static_cast<char>(i == 3 ? 4 : i);
         EXPECT_EQ(read_file(s.path("pic.zq")), want);
     }},

    {"HugePicture",  // 3 GiB, sparse: the save touches bytes 3 to 50 only
     [](session &s) {
         std::string head = sample().substr(0, 51) + "marker after the palette block";
         s.put("pic.zq", head);
         // Without LL the shift would overflow a 32-bit int. The skip leaves only this lambda; the
         // test body looks for it before it runs the program.
         if (truncate(s.path("pic.zq").c_str(), 3LL << 30) != 0) GTEST_SKIP() << "no room for a sparse file";
         int fd = open(s.path("pic.zq").c_str(), O_WRONLY);
         ASSERT_EQ(pwrite(fd, "tail", 4, (3LL << 30) - 4), 4);
         close(fd);
         s.changes = {"pic.zq"};
         s.keys("7s\rq\r");
     },
     [](const session &s, const child_result &) {
         int fd = open(s.path("pic.zq").c_str(), O_RDONLY);
         ASSERT_GE(fd, 0);
         struct stat st;
         fstat(fd, &st);
         EXPECT_EQ(st.st_size, 3LL << 30);
         std::string want = sample().substr(0, 51) + "marker after the palette block";
         // Key 7 adds one to entry 0's red, which holds only while the sample's level there is
         // below 15.
         want[3] = static_cast<char>(want[3] + 1);
         std::string head(want.size(), '\0'), tail(4, '\0');
         EXPECT_EQ(pread(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
         EXPECT_EQ(pread(fd, tail.data(), 4, (3LL << 30) - 4), 4);
         close(fd);
         EXPECT_EQ(head, want);
         EXPECT_EQ(tail, "tail");
         unlink(s.path("pic.zq").c_str());
     }},

    {"LevelsAbove15",  // shown, edited and written as 15, saved as held
     [](session &s) {
         std::string pic = sample();
         pic.replace(3, 48, std::string(48, '\xff'));
         s.put("pic.zq", pic);
         s.changes = {"pic.zq", "out.mml"};
         s.keys("1s\rx\rq\r");
     },
     [](const session &s, const child_result &) {
         std::string want = sample();
         want.replace(3, 48, std::string(48, '\xff'));
         // Key 1 lowers entry 0's red: 255 counts as 15 and becomes 14. Red is stored first but
         // written second in the script, hence FEF below.
         want[3] = 14;
         EXPECT_TRUE(read_file(s.path("pic.zq")) == want);
         std::string field = "FEF";
         for (int i = 1; i < 16; i++) field += "FFF";
         EXPECT_EQ(read_file(s.path("out.mml")), full_palette_line(field));
     }},

    {"OutputNameOf79Bytes",
     [](session &s) {
         // 75 bytes and the 4 of .mml make 79, the longest name accepted.
         s.spec.args = {"-mpic", "-o" + std::string(75, 'o') + ".mml"};
         s.changes = {std::string(75, 'o') + ".mml"};
         s.keys("x\rq\r");
     },
     [](const session &s, const child_result &) {
         EXPECT_EQ(read_file(s.path(std::string(75, 'o') + ".mml")), full_palette_line(field_of(sample())));
     }},

    {"NamesOf80BytesAreRefused",
     [](session &s) {
         // Both names are 80 bytes, the second as 76 + 4, but the message the check expects names
         // only the first.
         s.spec.args = {"-m" + std::string(80, 'p'), "-o" + std::string(76, 'o') + ".mml"};
         s.status = 2;
         s.keys("x\rs\rq\r");
     },
     [](const session &s, const child_result &r) {
         // Nothing is opened: no script or picture appears (checked for every row), nor a strip file.
         EXPECT_FALSE(file_exists(s.path(STRIP)));
         EXPECT_EQ(r.err, "morventa: -m: the name is 80 bytes long; a name may have at most 79 bytes\n");
         EXPECT_EQ(console_log(r), "");
     }},

    {"TypedPictureNameOf100Bytes",
     [](session &s) { s.keys("m" + std::string(100, 'a') + "\rs\rq\r"); },
     [](const session &s, const child_result &r) {
         EXPECT_FALSE(file_exists(s.path("aaaaaaaa.zq")));
         EXPECT_TRUE(contains(console_log(r), MSG_ZQ_OPEN));
     }},

    {"LinesPast255Bytes",
     [](session &s) {
         s.changes = {"out.mml"};
         std::string pairs;
         // 130 squares are 260 bytes, and a cut at 255 would split one, since 127 of them take
         // 254.
         for (int i = 0; i < 130; i++) pairs += SQUARE;
         s.keys("r" + std::string(300, 'z') + "\r" + "x" + pairs + "\r" + "x" + std::string(300, 'c') + "\rq\r");
     },
     [](const session &s, const child_result &) {
         std::string forty;
         // A comment keeps 80 bytes: 40 double-byte squares, or 80 of the 300 c's.
         for (int i = 0; i < 40; i++) forty += SQUARE;
         std::string line = full_palette_line(field_of(sample()));
         EXPECT_EQ(read_file(s.path("out.mml")),
                   "c:" + forty + ";\r\n" + line + "c:" + std::string(80, 'c') + ";\r\n" + line);
     }},
};

// Regular files of dir (and the targets of its links) with their bytes.
std::map<std::string, std::string> files_of(const std::string &dir) {
    std::map<std::string, std::string> out;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string p = dir + "/" + e->d_name;
            struct stat st;
            // stat follows links, so a link to a file is listed under its own name and a dangling
            // one is left out. FIFOs must be passed over because reading one could block. The 16
            // MiB bound keeps the 3 GiB picture out of memory.
            if (stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size < (1 << 24))
                out[e->d_name] = read_file(p);
        }
        closedir(d);
    }
    return out;
}

// googletest finds this through the argument's type, so it must stay in the namespace of
// fault_case. Without it a failure would print the row's raw bytes.
void PrintTo(const fault_case &c, std::ostream *os) { *os << c.name; }

class FaultTable : public ::testing::TestWithParam<fault_case> {};

TEST_P(FaultTable, EndsCleanlyAndKeepsEarlierData) {
    const fault_case &c = GetParam();
    session s;
    s.dir = make_temp_dir("fault");
    open_to_everyone(s.dir);
    s.put("pic.zq", sample());
    // These defaults must be set before setup runs, since rows add to them or replace them.
    s.spec.program = MV_MORVENTA_BIN;
    s.spec.args = {"-mpic", "-oout.mml"};
    s.spec.cwd = s.dir;
    s.spec.piped = {"MORVENTA_CONSOLE_LOG"};
    c.setup(s);
    // An ASSERT or a skip in setup returns from its lambda only, so it has to be looked for here.
    // The row's check and the removal of its folders are then left out.
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return;
    std::map<std::string, std::string> before = files_of(s.dir);

    child_result r = run_child(s.spec);

    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, s.status) << r.err;
    EXPECT_FALSE(has_sanitizer_report(r.err)) << r.err;
    std::map<std::string, std::string> after = files_of(s.dir);
    for (const auto &[name, bytes] : before) {
        if (s.changes.count(name) || name == STRIP) continue;
        auto it = after.find(name);
        EXPECT_TRUE(it != after.end() && it->second == bytes) << name << " changed";
    }
    for (const auto &[name, bytes] : after)
        EXPECT_TRUE(before.count(name) || s.changes.count(name) || name == STRIP) << name << " appeared";
    c.check(s, r);
    // The folders go only after the check, which still reads them. An ASSERT that fails in the
    // check leaves only its lambda, so the removal still takes place.
    s.scratch.push_back(s.dir);
    for (const std::string &d : s.scratch) std::filesystem::remove_all(d);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTable, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<fault_case> &i) { return std::string(i.param.name); });

}  // namespace

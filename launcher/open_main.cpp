// SPDX-License-Identifier: GPL-3.0-or-later
// morventa-open [PICTURE.zq]: opens a picture from the desktop. It enters the
// picture's folder and starts morventa there with -mNAME.zq -oNAME.mml, so
// the script lands beside the picture and morventa's own command line stays
// as it is. Every check is made on the names as morventa will hold them
// (Shift-JIS, looked up as its file calls look them up), so what is checked
// is what morventa reads and writes: a picture it would not find under its
// name, a script name that is not a plain file of the folder's own, a
// folder it cannot write in and a file that is no ZQ picture are refused
// with the reason, on standard error and in a dialog. With no picture: the
// sample picture in a folder of the user's own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "launcher/open_host.h"
#include "picture/file_io.h"
#include "picture/picture_name.h"
#include "picture/zq_format.h"
#include "platform/dos/sjis.h"
#include "platform/process/platform.h"
#include "platform/process/platform_internal.h"

namespace {

const char PROGRAM[] = "morventa-open";
constexpr size_t NAME_PART_MAX = 8;  // bytes of a name part that morventa keeps, in Shift-JIS

const char HELP[] =
    "Usage: morventa-open [PICTURE.zq]\n"
    "       morventa-open --help | --version\n"
    "\n"
    "Opens PICTURE.zq in morventa from its own folder, appending to the script\n"
    "NAME.mml beside it (NAME the picture's name part). The name part must be at\n"
    "most 8 bytes (in Shift-JIS), as morventa and zq.exe look for it. With no\n"
    "picture, opens the sample picture in ~/.local/share/morventa.\n";
const char VERSION[] = "morventa-open (morventa) " MORVENTA_VERSION "\n";

[[noreturn]] void refuse(const std::string &why) {
    std::fprintf(stderr, "%s: %s\n", PROGRAM, why.c_str());
    std::fflush(stderr);
    open_host_dialog(why);
    std::exit(1);
}

[[noreturn]] void bad_usage(const std::string &why) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", PROGRAM, why.c_str(), PROGRAM);
    std::exit(2);
}

bool ends_with_zq(const std::string &name) {
    if (name.size() < 3) return false;
    const char *e = name.c_str() + name.size() - 3;
    return e[0] == '.' && (e[1] == 'z' || e[1] == 'Z') && (e[2] == 'q' || e[2] == 'Q');
}

// Whether every character of s is UTF-8 with a Shift-JIS code.
bool all_in_sjis(const std::string &s) {
    if (!utf8_valid(s.data(), s.size())) return false;
    for (size_t i = 0; i < s.size();) {
        uint32_t cp;
        size_t len = utf8_decode_one(s.data() + i, s.size() - i, &cp);
        uint8_t b[2];
        if (len == 0 || unicode_to_sjis(cp, b) == 0) return false;
        i += len;
    }
    return true;
}

// The checks on the picture's name part as morventa will hold it; file is
// the picture's name in its folder (UTF-8), part that name less ".zq".
void check_name(const std::string &file, const std::string &part) {
    if (!all_in_sjis(part)) refuse(file + ": the name has characters with no Shift-JIS code; rename the picture");
    const std::string sjis = utf8_to_sjis(part.data(), part.size());
    if (!sjis.empty() && sjis[0] == ' ')
        refuse(file + ": morventa drops the blanks at the start of a name; rename the picture");
    // A second byte ':' is a drive to morventa, whatever the first (one
    // byte in Shift-JIS, as a half-width katakana is).
    if (sjis.size() >= 2 && sjis[1] == ':')
        refuse(file + ": morventa reads '" + sjis_to_utf8(sjis.data(), 2) + "' as a drive; rename the picture");
    // A character that is the byte 0x5C alone: a backslash, or a character
    // Shift-JIS codes the same (the yen sign).
    for (size_t i = 0; i < part.size();) {
        uint32_t cp = 0;
        size_t len = utf8_decode_one(part.data() + i, part.size() - i, &cp);
        uint8_t b[2];
        if (unicode_to_sjis(cp, b) == 1 && b[0] == '\\') {
            if (cp == '\\') refuse(file + ": morventa reads a backslash as a folder separator; rename the picture");
            refuse(file + ": '" + part.substr(i, len) +
                   "' is the byte 0x5C in Shift-JIS, which morventa reads as a folder separator (a backslash); "
                   "rename the picture");
        }
        i += len;
    }
    if (sjis.size() > NAME_PART_MAX) {
        size_t keep = 0;
        while (keep < sjis.size()) {
            size_t step = sjis_char_len(sjis.data(), sjis.size(), keep);
            if (keep + step > NAME_PART_MAX) break;
            keep += step;
        }
        std::string shorter = sjis_to_utf8(sjis.data(), keep);
        refuse(file + ": the name part is longer than 8 bytes, and morventa and zq.exe would look for " +
               (shorter.empty() ? std::string("a shorter name") : shorter) +
               ".zq; rename the picture to at most 8 bytes before .zq");
    }
    // What the editor's own rebuilding of the name makes of it, for anything
    // the checks above do not name.
    const std::string note = picture_name_note(file.c_str());
    if (!note.empty()) refuse(file + ": " + note + "; rename the picture");
}

// What stands at a script's name, when it is not a regular file of its own.
const char *not_own_file(const struct stat &st) {
    if (S_ISLNK(st.st_mode)) return "a symbolic link";
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISFIFO(st.st_mode)) return "a FIFO";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    if (st.st_nlink > 1) return "a file with other names too (a hard link)";
    return nullptr;
}

// The script morventa will append to, in the current folder: the name it
// opens (its look-up finds another case, or another spelling of the same
// Shift-JIS, when the exact name is missing) must be missing or a file of
// the folder's own, never a link or node that leads elsewhere.
void check_script(const std::string &script) {
    const std::string sjis = argument_to_sjis(script.data(), script.size());
    const std::string opened = host_path(sjis.c_str());
    struct stat st;
    if (lstat(opened.c_str(), &st) != 0) {
        if (errno == ENOENT) return;
        refuse(opened + ": the script beside the picture cannot be looked at: " + std::strerror(errno));
    }
    if (const char *what = not_own_file(st))
        refuse(opened + ": the script beside the picture is " + what +
               ", not a file of the folder's own; morventa-open appends only to such a file (remove it, or run "
               "morventa yourself)");
}

// The file as the displayer reads it: a whole ZQ picture.
void check_picture(const std::string &file) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!read_whole_file(file.c_str(), ZQ_MAX_FILE_SIZE, &bytes, &error)) {
        if (error.rfind("the file is", 0) == 0) error = "not a ZQ picture (" + error + ")";
        refuse(file + ": " + error);
    }
    std::unique_ptr<zq_picture> pic(new zq_picture);
    if (!zq_decode(bytes.data(), bytes.size(), pic.get(), &error)) {
        if (error.rfind("not a ZQ picture", 0) != 0) error = "not a ZQ picture: " + error;
        refuse(file + ": " + error);
    }
}

// mkdir -p: every missing folder of path made, with the umask's bits.
bool make_folders(const std::string &path) {
    for (size_t at = 1; at <= path.size(); at++) {
        if (at < path.size() && path[at] != '/') continue;
        std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

[[noreturn]] void start_morventa(const std::string &own, const std::string &picture, const std::string &script) {
    const std::string program = own + "morventa" + OPEN_HOST_PROGRAM_SUFFIX;
    open_host_start(program, {program, "-m" + picture, "-o" + script});
    refuse("morventa cannot be started (" + program + "): " + std::strerror(errno));
}

[[noreturn]] void open_picture(const std::string &own, const std::string &path);

[[noreturn]] void open_sample(const std::string &own) {
    std::string folder, why;
    if (!open_host_sample_folder(&folder, &why)) refuse(why);
    if (!make_folders(folder)) refuse(folder + ": the folder cannot be made: " + std::strerror(errno));
    if (chdir(folder.c_str()) != 0) refuse(folder + ": cannot enter the folder: " + std::strerror(errno));
    struct stat st;
    if (stat("sample.zq", &st) != 0) {
        std::string sample = own + "../share/morventa/sample.zq";
        if (access(sample.c_str(), R_OK) != 0) sample = own + "sample.zq";  // the build tree, the zip
        std::vector<uint8_t> bytes;
        std::string error;
        if (!read_whole_file(sample.c_str(), ZQ_MAX_FILE_SIZE, &bytes, &error))
            refuse(sample + ": the sample picture cannot be read: " + error);
        if (!replace_file("sample.zq", bytes.data(), bytes.size(), MODE_NEW_FILE, &error))
            refuse(folder + "/sample.zq: the sample picture cannot be copied there: " + error);
    }
    std::string picked;
    if (!open_host_pick(folder, "sample.zq", &picked)) std::exit(0);
    if (!picked.empty()) open_picture(own, picked);
    start_morventa(own, "sample.zq", "sample.mml");
}

// The picture at path, after every check, in its own folder.
[[noreturn]] void open_picture(const std::string &own, const std::string &path) {
    // The folder and the name split at the last separator, every byte kept.
    const size_t slash = path.find_last_of(OPEN_HOST_SEPARATORS);
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    // The root, and a drive's root ("C:\\"), keep their separator.
    if (slash == 0 || (slash == 2 && path[1] == ':')) folder = path.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);

    struct stat st;
    if (stat(path.c_str(), &st) != 0) refuse(path + ": no such file");
    if (!S_ISREG(st.st_mode)) refuse(path + ": not a regular file");
    if (access(path.c_str(), R_OK) != 0) refuse(path + ": cannot be read");
    if (!ends_with_zq(file)) refuse(file + ": morventa opens pictures whose name ends in .zq");
    const std::string part = file.substr(0, file.size() - 3);
    check_name(file, part);

    // chdir takes the folder as it is: no CDPATH, and "-" is a folder's name.
    if (chdir(folder.c_str()) != 0) refuse(folder + ": cannot enter the folder: " + std::strerror(errno));
    if (access(".", W_OK) != 0)
        refuse(folder + ": the folder is not writable; morventa writes " + part + ".mml and its strip file there");
    check_script(part + ".mml");
    check_picture(file);
    start_morventa(own, file, part + ".mml");
}

}  // namespace

int main(int argc, char **argv) {
    keep_std_fds_open();  // and, on Windows, bytes out as they are, as on the other hosts
    // Options are long ones alone, before the picture: a file manager hands
    // over paths as they are, and one that begins with a single '-' is a
    // picture ("-/a.zq", a folder named "-"); "--" ends the options.
    int optind = 1;
    for (; optind < argc && std::strncmp(argv[optind], "--", 2) == 0; optind++) {
        const char *arg = argv[optind];
        if (std::strcmp(arg, "--") == 0) {
            optind++;
            break;
        }
        if (std::strcmp(arg, "--help") == 0) {
            std::fputs(HELP, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (std::strcmp(arg, "--version") == 0) {
            std::fputs(VERSION, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        bad_usage(std::string("unknown option ") + arg);
    }
    if (argc - optind > 1) bad_usage("one picture at a time");
    const std::string own = program_folder();
    if (own.empty()) refuse("the program's own folder cannot be found");
    if (argc == optind) open_sample(own);

    open_picture(own, argv[optind]);
}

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
#include <cstdarg>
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
#include "platform/dos/messages.h"
#include "platform/dos/host_path.h"
#include "platform/text/sjis.h"
#include "platform/process/platform.h"
#include "platform/process/host.h"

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
    "picture, opens the sample picture in the folder morventa in your pictures\n"
    "folder (or documents folder, or home folder; on Windows, after a file dialog,\n"
    "in Documents).\n";
const char VERSION[] = "morventa-open (morventa) " MORVENTA_VERSION "\n";

// The refusal, in the user's language (its format given through tr_utf8),
// on standard error and in a dialog; the launcher ends with 1.
[[noreturn]] __attribute__((format(printf, 1, 2))) void refuse(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    char line[2048];
    std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    std::fprintf(stderr, "%s: %s\n", PROGRAM, line);
    std::fflush(stderr);
    open_host_dialog(line);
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
    const char *f = file.c_str();
    if (!all_in_sjis(part)) refuse(tr_utf8("%s: 名前に Shift-JIS にない文字があります。画像の名前を変えてください"), f);
    const std::string sjis = utf8_to_sjis(part.data(), part.size());
    if (!sjis.empty() && sjis[0] == ' ')
        refuse(tr_utf8("%s: morventa は名前の先頭の空白を落とします。画像の名前を変えてください"), f);
    // A second byte ':' is a drive to morventa, whatever the first (one
    // byte in Shift-JIS, as a half-width katakana is).
    if (sjis.size() >= 2 && sjis[1] == ':')
        refuse(tr_utf8("%s: morventa は「%s」をドライブと読みます。画像の名前を変えてください"), f,
               sjis_to_utf8(sjis.data(), 2).c_str());
    // A character that is the byte 0x5C alone: a backslash, or a character
    // Shift-JIS codes the same (the yen sign).
    for (size_t i = 0; i < part.size();) {
        uint32_t cp = 0;
        size_t len = utf8_decode_one(part.data() + i, part.size() - i, &cp);
        uint8_t b[2];
        if (unicode_to_sjis(cp, b) == 1 && b[0] == '\\') {
            if (cp == '\\')
                refuse(tr_utf8("%s: morventa はバックスラッシュをフォルダーの区切りと読みます。画像の名前を変えてください"), f);
            refuse(tr_utf8("%s: 「%s」は Shift-JIS では 1 バイトの 0x5C で、morventa はこれをフォルダーの区切り"
                           "(バックスラッシュ)と読みます。画像の名前を変えてください"),
                   f, part.substr(i, len).c_str());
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
        refuse(tr_utf8("%s: 名前の部分が 8 バイトを超えていて、morventa と zq.exe は %s.zq を探します。"
                       ".zq の前を 8 バイト以内にしてください"),
               f, sjis_to_utf8(sjis.data(), keep).c_str());
    }
    // What the editor's own rebuilding of the name makes of it, for anything
    // the checks above do not name.
    const std::string note = picture_name_note(file.c_str());
    if (!note.empty()) refuse(tr_utf8("%s: %s。画像の名前を変えてください"), f, note.c_str());
}

// What stands at a script's name, when it is not a regular file of its own.
const char *not_own_file(const struct stat &st) {
    if (S_ISLNK(st.st_mode)) return tr_utf8("シンボリックリンク");
    if (S_ISDIR(st.st_mode)) return tr_utf8("フォルダー");
    if (S_ISFIFO(st.st_mode)) return tr_utf8("FIFO");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return tr_utf8("デバイス");
    if (!S_ISREG(st.st_mode)) return tr_utf8("通常のファイルでないもの");
    if (st.st_nlink > 1) return tr_utf8("ほかの名前も持つファイル(ハードリンク)");
    return nullptr;
}

// The script morventa will append to, in the current folder: the name it
// opens (its look-up finds another case, or another spelling of the same
// Shift-JIS, when the exact name is missing) must be missing or a file of
// the folder's own, never a link or node that leads elsewhere.
void check_script(const std::string &script) {
    const std::string sjis = argument_to_sjis(script.data(), script.size());
    const std::string opened = dos_host_path(sjis.c_str());
    struct stat st;
    if (lstat(opened.c_str(), &st) != 0) {
        if (errno == ENOENT) return;
        refuse(tr_utf8("%s: 画像の横のスクリプトを調べられません: %s"), opened.c_str(), std::strerror(errno));
    }
    if (const char *what = not_own_file(st))
        refuse(tr_utf8("%s: 画像の横のスクリプトが%sで、このフォルダーのファイルではありません。morventa-open は"
                       "そういうファイルにしか追記しません(それを取り除くか、morventa を自分で実行してください)"),
               opened.c_str(), what);
}

// The file as the displayer reads it: a whole ZQ picture.
void check_picture(const std::string &file) {
    std::vector<uint8_t> bytes;
    std::string error;
    std::unique_ptr<zq_picture> pic(new zq_picture);
    if (!read_whole_file(file.c_str(), ZQ_MAX_FILE_SIZE, &bytes, &error) ||
        !zq_decode(bytes.data(), bytes.size(), pic.get(), &error))
        refuse(tr_utf8("%s: ZQ 画像ではありません(%s)"), file.c_str(), error.c_str());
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
    refuse(tr_utf8("morventa を起動できません(%s): %s"), program.c_str(), std::strerror(errno));
}

[[noreturn]] void open_picture(const std::string &own, const std::string &path);

[[noreturn]] void open_sample(const std::string &own) {
    std::string folder, why;
    if (!open_host_sample_folder(&folder, &why)) refuse("%s", why.c_str());
    if (!make_folders(folder)) refuse(tr_utf8("%s: フォルダーを作れません: %s"), folder.c_str(), std::strerror(errno));
    if (chdir(folder.c_str()) != 0)
        refuse(tr_utf8("%s: フォルダーに入れません: %s"), folder.c_str(), std::strerror(errno));
    struct stat st;
    if (stat("sample.zq", &st) != 0) {
        std::string sample = own + "../share/morventa/sample.zq";
        if (access(sample.c_str(), R_OK) != 0) sample = own + "sample.zq";  // the build tree, the zip
        std::vector<uint8_t> bytes;
        std::string error;
        if (!read_whole_file(sample.c_str(), ZQ_MAX_FILE_SIZE, &bytes, &error))
            refuse(tr_utf8("%s: サンプル画像を読めません: %s"), sample.c_str(), error.c_str());
        if (!replace_file("sample.zq", bytes.data(), bytes.size(), MODE_NEW_FILE, &error))
            refuse(tr_utf8("%s: サンプル画像をここへ写せません: %s"), folder.c_str(), error.c_str());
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
    if (stat(path.c_str(), &st) != 0) refuse(tr_utf8("%s: そのようなファイルはありません"), path.c_str());
    if (!S_ISREG(st.st_mode)) refuse(tr_utf8("%s: 通常のファイルではありません"), path.c_str());
    if (access(path.c_str(), R_OK) != 0) refuse(tr_utf8("%s: 読めません"), path.c_str());
    if (!ends_with_zq(file))
        refuse(tr_utf8("%s: morventa が開くのは名前が .zq で終わる画像です"), file.c_str());
    const std::string part = file.substr(0, file.size() - 3);
    check_name(file, part);

    // chdir takes the folder as it is: no CDPATH, and "-" is a folder's name.
    if (chdir(folder.c_str()) != 0)
        refuse(tr_utf8("%s: フォルダーに入れません: %s"), folder.c_str(), std::strerror(errno));
    if (access(".", W_OK) != 0)
        refuse(tr_utf8("%s: フォルダーに書き込めません。morventa はそこへ %s.mml と退避ファイルを書きます"),
               folder.c_str(), part.c_str());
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
    if (own.empty()) refuse("%s", tr_utf8("プログラムのフォルダーが見つかりません"));
    if (argc == optind) open_sample(own);

    open_picture(own, argv[optind]);
}

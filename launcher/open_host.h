// SPDX-License-Identifier: GPL-3.0-or-later
// What the desktop's launcher asks of its host: a refusal shown where the
// user looks, the folder of the user's own for the sample picture, a
// picture chosen when none was given, and morventa started in the
// launcher's place. Texts and names are UTF-8.
#pragma once
#include <string>
#include <vector>

// What separates a path's folders ("/"; "\\/" on Windows), and what ends a
// program's file name ("" or ".exe").
extern const char OPEN_HOST_SEPARATORS[];
extern const char OPEN_HOST_PROGRAM_SUFFIX[];

// Shows a refusal in a dialog when the desktop has a way to show one (not
// with MORVENTA_OPEN_DIALOG=no); the caller has already written it to
// standard error.
void open_host_dialog(const std::string &text);

// The folder the sample picture is copied to and edited in when no picture
// is given: true with it in *folder, or false with the reason in *why.
bool open_host_sample_folder(std::string *folder, std::string *why);

// With no picture given: the picture the user picks, starting in folder
// where sample (a name in it) stands; "" to open the sample. false when the
// user declined to pick any.
bool open_host_pick(const std::string &folder, const std::string &sample, std::string *picture);

// Runs program with args (args[0] included) in the current folder, in the
// launcher's place: it does not return once the program has started (the
// launcher ends with the program's status); when it cannot be started it
// returns with errno set.
void open_host_start(const std::string &program, const std::vector<std::string> &args);

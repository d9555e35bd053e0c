// SPDX-License-Identifier: GPL-3.0-or-later
// What the desktop's launcher asks of its host: a refusal shown where the
// user looks, and morventa started in the launcher's place. Texts are UTF-8.
#pragma once
#include <string>
#include <vector>

// Shows a refusal in a dialog when the desktop has a way to show one; the
// caller has already written it to standard error.
void open_host_dialog(const std::string &text);

// Starts program with args (args[0] included) in the launcher's place, in
// the current folder; returns only when it cannot be started, with errno set.
void open_host_start(const std::string &program, const std::vector<std::string> &args);

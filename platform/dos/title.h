// SPDX-License-Identifier: GPL-3.0-or-later
// The picture name that the window title shows beside the program's name,
// what became of the last picture load when the displayer failed, where the
// script goes, and the keys for help and for quitting (in the locale's
// language) until the last wait, whose note takes their place.
#pragma once

// Sets the name as the program holds it (Shift-JIS); null or "" clears it.
// Forgets the last load's trouble. The window frontend shows
// "<program> - <name>" from its next key wait on.
void title_set(const char *sjis_name);
// Takes the displayer's result for the name last set (spawnlp's: 0 shown,
// -1 not started with errno set, else the displayer's exit status). A failure
// adds its reason to the title, "<program> - <name> - picture not found",
// until the next name is set; a displayer that could not be started is also
// told on standard error (a displayer that ran has said why itself).
void title_displayer_result(int status);
// A note on what was just asked (UTF-8), shown after the name until the
// next name is set, as a failed load's reason is.
void title_note(const char *utf8);
// Sets the script's name as the program holds it (Shift-JIS): the title
// names where it goes, the file's path with the home folder as "~".
void title_set_script(const char *sjis_name);
// The program waits for its last key, the picture shown whole: the title
// adds that Enter ends the program, in the locale's language.
void title_last_wait(void);
// frontend_title (frontend.h) gives the name as the title shows it.

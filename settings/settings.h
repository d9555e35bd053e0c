// SPDX-License-Identifier: GPL-3.0-or-later
// The run's fixed values, read by every layer: the name size and the
// version text. The settings themselves (the two file names, the channel
// count and the form of transitions) are fields of the editor's state,
// palette/editor_state.h, with their start values.
#pragma once

constexpr int NAME_SIZE = 80;  // name buffers: at most 79 bytes and a NUL
constexpr char VERSION_TEXT[] = "Ver2.03";

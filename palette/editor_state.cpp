// SPDX-License-Identifier: GPL-3.0-or-later
// The running program's editor state, at its start values.
#include "palette/editor_state.h"

editor_state editor;

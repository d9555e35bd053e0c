// SPDX-License-Identifier: GPL-3.0-or-later
// The fixture of every suite that runs the program's code in the test's own
// process: each case starts from the state a run starts with, so that no
// case needs to know which module keeps what, nor what the case before left.
#pragma once
#include <gtest/gtest.h>

#include <string>

// The editor's state at its start values (palette/editor_state.h: the
// settings at their defaults, both palettes at level 0, slot 0 selected,
// the menu bar at the bottom in white with an empty strip image), and the
// machine as a run starts it (machine_start: no key queued, a blank text
// plane with the cursor home, the drawing colour and fill at white, solid,
// the pointer at rest, no graphics start).
void reset_core_state(void);

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override { reset_core_state(); }
};

template <class T>
class CoreTestWithParam : public CoreTest, public ::testing::WithParamInterface<T> {};

// Key bytes into the key queue, as a frontend pushes what the user typed.
void push_keys(const std::string &keys);

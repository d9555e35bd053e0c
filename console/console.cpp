// SPDX-License-Identifier: GPL-3.0-or-later
// Console operations (escape sequences of the PC-98 console) and the two
// keyboard fields: a short signed number and a line of Shift-JIS text.
#include "console/console.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/dos/conio.h"
#include "platform/text/sjis_bytes.h"

void con_clear(void) { conio_printf("%c*", 27); }
void con_goto(int row, int col) { conio_printf("%c[%d;%dH", 27, row, col); }
void con_set_attr(int attr) { conio_printf("%c[%dm", 27, attr); }
void con_erase_eol(void) { conio_printf("%c[0K", 27); }
void con_left(int n) { conio_printf("%c[%dD", 27, n); }

// A typed byte goes out as it is (a second byte may be any value).
static void echo(int key) {
    char c = (char)key;
    conio_write(&c, 1);
}

// The value of a typed number: an optional minus sign, then digits up to the
// first other character; no digit gives 0. Kept as its low 16 bits.
static int number_value(const char *text) {
    bool negative = *text == '-';
    if (negative) text++;
    uint16_t value = 0;
    while (*text >= '0' && *text <= '9') value = (uint16_t)(value * 10u + (unsigned)(*text++ - '0'));
    if (negative) value = (uint16_t)(0u - value);
    return (int16_t)value;
}

int input_number(int maxlen) {
    if (maxlen > NUMBER_MAX) maxlen = NUMBER_MAX;
    char text[NUMBER_MAX + 1];
    int count = 0;
    text[0] = 0;
    while (count < maxlen) {
        int key = getch();
        if ((key >= '0' && key <= '9') || key == '-') {
            text[count++] = (char)key;
            text[count] = 0;
            echo(key);
        } else if (key == KEY_ENTER) {
            if (count == 0) {
                text[0] = '0';
                text[1] = 0;
            }
            return number_value(text);
        } else if (key == KEY_BACKSPACE) {
            if (count == 0) return INPUT_EMPTY_BACKSPACE;
            text[--count] = 0;
            // Blank the removed character's cell and leave the cursor on it.
            con_left(1);
            conio_printf(" ");
            if (count > 0) {
                con_left(2);
                echo(text[count - 1]);
            } else {
                con_left(1);
            }
        } else if (key == KEY_ESCAPE) {
            return INPUT_ESCAPE;
        } else if (key == KEY_CTRL_C) {
            exit(0);
        }
    }
    return number_value(text);
}

int input_line(char *dest, int maxlen) {
    char line[LINE_FIELD_MAX + 1];
    bool is_double[LINE_FIELD_MAX];  // one mark per character typed
    int count = 0;             // bytes in line
    int chars = 0;             // characters in is_double
    if (maxlen < 0) maxlen = 0;
    conio_text_input(true);
    for (;;) {
        int key = getch();
        if (key == KEY_ENTER) break;
        if (key == KEY_ESCAPE) {
            count = 0;
            break;
        }
        if (key == KEY_BACKSPACE) {
            if (chars == 0) {
                conio_text_input(false);
                return INPUT_EMPTY_BACKSPACE;
            }
            if (is_double[--chars]) {
                count -= 2;
                conio_printf("\b\b  \b\b");
            } else {
                count -= 1;
                conio_printf("\b \b");
            }
            continue;
        }
        if (key == KEY_CTRL_C) exit(0);
        if (key < 0x20) continue;
        if (sjis_lead((uint8_t)key)) {
            bool fits = count + 2 <= LINE_FIELD_MAX;
            if (fits) {
                line[count++] = (char)key;
                echo(key);
            }
            // The next key is the second byte, whatever it is.
            int trail = getch();
            if (fits) {
                line[count++] = (char)trail;
                echo(trail);
                is_double[chars++] = true;
            }
            continue;
        }
        if (count + 1 <= LINE_FIELD_MAX) {
            line[count++] = (char)key;
            echo(key);
            is_double[chars++] = false;
        }
    }
    if (count > maxlen) count = maxlen;
    memcpy(dest, line, (size_t)count);
    memset(dest + count, 0, (size_t)(maxlen + 1 - count));
    conio_text_input(false);
    return count;
}

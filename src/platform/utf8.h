// UTF-8 text: names, chat, labels and file text are UTF-8 byte strings.
// Lengths and limits count bytes (what buffers, files and datagrams hold);
// moving, measuring and cutting go by whole characters, never splitting one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What a broken sequence reads as: U+FFFD REPLACEMENT CHARACTER.
constexpr uint32_t UTF8_REPLACEMENT = 0xfffd;

// Reads the character at `*at` (before `end`) and moves past it. A broken
// sequence (a stray continuation byte, a cut or overlong sequence, a
// surrogate, a value past U+10FFFF) reads as UTF8_REPLACEMENT and moves
// one byte on.
uint32_t utf8_next(const char **at, const char *end);

// The same over a zero-terminated string.
uint32_t utf8_next(const char **at);

// Appends one character (a surrogate or a value past U+10FFFF appends the
// replacement character).
void utf8_append(std::string *text, uint32_t code);

// The bytes of one character.
std::string utf8_encode(uint32_t code);

// Whether the bytes are whole, valid UTF-8.
bool utf8_valid(const std::string &text);

// The text with every broken sequence replaced by U+FFFD; valid text comes
// back unchanged.
std::string utf8_repair(const std::string &text);

// The text cut to at most `bytes` bytes at a character boundary.
std::string utf8_cut(const std::string &text, size_t bytes);

// Text from outside made fit for a name, a file name or a line of a file:
// broken sequences repaired, control characters (below 32, and 127) turned
// into blanks, cut to at most `bytes` bytes at a character boundary.
std::string utf8_plain(const std::string &text, size_t bytes);

// Characters in the text (a broken byte counts as one).
size_t utf8_length(const std::string &text);

// The byte offset of the character boundary before or after `offset`
// (clamped to the text).
size_t utf8_previous(const std::string &text, size_t offset);
size_t utf8_following(const std::string &text, size_t offset);

// A typed character's input-event code: codes below 256 are the Latin-1
// characters themselves; higher code points follow TEXT_CODE_BASE. An
// event's code has 31 bits, a device's id in its upper half: the ids from
// TEXT_CODE_BASE >> 16 up are never given to a device.
constexpr int TEXT_CODE_BASE = 0x7fef0000;
int utf8_typed_code(uint32_t code);

// The character an input-event code types (0 for a button that types none).
uint32_t utf8_typed_character(int code);

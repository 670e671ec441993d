// UTF-8 reading, writing, repairing and cutting.
#include "platform/utf8.h"

#include <algorithm>
#include <cstring>

// Decodes and encodes UTF-8 and finds character boundaries in byte strings. Validating, repairing,
// counting and stepping all read through the bounded utf8_next, and their loops end because it
// moves at least one byte while input is left. Repair feeds what it decodes straight to
// utf8_append, the encoding side. The last two functions map code points to input-event codes and
// back.
uint32_t utf8_next(const char **at, const char *end)
{
    const unsigned char *p = (const unsigned char *)*at, *e = (const unsigned char *)end;
    if (p >= e)
        return 0;
    unsigned c = *p;
    int extra = c < 0x80 ? 0 : (c & 0xe0) == 0xc0 ? 1 : (c & 0xf0) == 0xe0 ? 2 : (c & 0xf8) == 0xf0 ? 3 : -1;
    uint32_t code = extra == 0 ? c : extra == 1 ? c & 0x1f : extra == 2 ? c & 0x0f : c & 0x07;
    // The lead byte and all its continuation bytes must lie before the end, so the loop below
    // cannot read past it.
    bool ok = extra >= 0 && e - p > extra;
    for (int i = 1; ok && i <= extra; ++i) {
        ok = (p[i] & 0xc0) == 0x80;
        // Six bits join per byte: e2 82 ac gives 0x2, then 0x82, then 0x20ac.
        code = code << 6 | (p[i] & 0x3f);
    }
    // Overlong forms, surrogates and values past the last code point are
    // not characters.
    static const uint32_t least[4] = {0, 0x80, 0x800, 0x10000};
    // Testing ok first keeps an extra of -1 from indexing the table. c0 80 decodes to 0, below
    // 0x80, and is refused.
    if (ok && (code < least[extra] || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff))
        ok = false;
    if (!ok) {
        *at += 1;
        return UTF8_REPLACEMENT;
    }
    *at += extra + 1;
    return code;
}

uint32_t utf8_next(const char **at)
{
    const char *p = *at;
    // A character is at most four bytes; the terminator ends it early.
    size_t n = strnlen(p, 4);
    // At the terminator n is 0: the result is 0 and the pointer stays, so a caller's loop must
    // test for the end itself.
    return utf8_next(at, p + n);
}

void utf8_append(std::string *text, uint32_t c)
{
    if ((c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff)
        c = UTF8_REPLACEMENT;
    if (c < 0x80) {
        text->push_back((char)c);
    } else if (c < 0x800) {
        text->push_back((char)(0xc0 | c >> 6));
        text->push_back((char)(0x80 | (c & 0x3f)));
    } else if (c < 0x10000) {
        text->push_back((char)(0xe0 | c >> 12));
        text->push_back((char)(0x80 | (c >> 6 & 0x3f)));
        text->push_back((char)(0x80 | (c & 0x3f)));
    } else {
        text->push_back((char)(0xf0 | c >> 18));
        text->push_back((char)(0x80 | (c >> 12 & 0x3f)));
        text->push_back((char)(0x80 | (c >> 6 & 0x3f)));
        text->push_back((char)(0x80 | (c & 0x3f)));
    }
}

std::string utf8_encode(uint32_t code)
{
    std::string s;
    utf8_append(&s, code);
    return s;
}

bool utf8_valid(const std::string &text)
{
    const char *p = text.data(), *end = p + text.size();
    while (p < end) {
        const char *before = p;
        uint32_t c = utf8_next(&p, end);
        // The replacement character itself is three bytes; a broken byte is one.
        if (c == UTF8_REPLACEMENT && p - before == 1)
            return false;
    }
    return true;
}

std::string utf8_repair(const std::string &text)
{
    if (utf8_valid(text))
        return text;
    std::string out;
    const char *p = text.data(), *end = p + text.size();
    while (p < end)
        utf8_append(&out, utf8_next(&p, end));
    return out;
}

std::string utf8_cut(const std::string &text, size_t bytes)
{
    // Past this test text[bytes] exists, so the loop below may start by reading it.
    if (text.size() <= bytes)
        return text;
    size_t at = bytes;
    // Back over continuation bytes to the start of the character cut.
    while (at > 0 && ((unsigned char)text[at] & 0xc0) == 0x80)
        --at;
    return text.substr(0, at);
}

std::string utf8_plain(const std::string &text, size_t bytes)
{
    // Repair can turn one byte into three, so the cut to the limit has to come last.
    std::string out = utf8_repair(text);
    for (char &c : out)
        if ((unsigned char)c < 32 || c == 127)
            c = ' ';
    return utf8_cut(out, bytes);
}

size_t utf8_length(const std::string &text)
{
    size_t n = 0;
    const char *p = text.data(), *end = p + text.size();
    while (p < end) {
        utf8_next(&p, end);
        ++n;
    }
    return n;
}

size_t utf8_previous(const std::string &text, size_t offset)
{
    offset = std::min(offset, text.size());
    if (offset == 0)
        return 0;
    // The last character start before the offset that reads through to it.
    size_t at = offset - 1;
    // Three steps back reach the lead byte of the longest, four-byte character.
    for (size_t back = 0; back < 3 && at > 0 && ((unsigned char)text[at] & 0xc0) == 0x80; ++back)
        --at;
    const char *p = text.data() + at;
    utf8_next(&p, text.data() + text.size());
    // A stray byte is its own character: for 61 80 and offset 2, reading from 0 ends at 1, so the
    // answer is 1.
    return (size_t)(p - text.data()) == offset ? at : offset - 1;
}

size_t utf8_following(const std::string &text, size_t offset)
{
    if (offset >= text.size())
        return text.size();
    const char *p = text.data() + offset;
    utf8_next(&p, text.data() + text.size());
    return (size_t)(p - text.data());
}

int utf8_typed_code(uint32_t code)
{
    // U+20AC becomes 0x7fef20ac; the cap keeps the largest sum at 0x7fffffff, which still fits an
    // int.
    return code < 256 ? (int)code : TEXT_CODE_BASE + (int)std::min<uint32_t>(code, 0x10ffff);
}

uint32_t utf8_typed_character(int code)
{
    if (code >= 32 && code < 256 && code != 127)
        return (uint32_t)code;
    if (code > TEXT_CODE_BASE && code <= TEXT_CODE_BASE + 0x10ffff)
        return (uint32_t)code - (uint32_t)TEXT_CODE_BASE;
    return 0;
}

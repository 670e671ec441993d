// UTF-8: reading with broken sequences replaced, cutting at whole
// characters, moving over them, and typed characters' event codes.
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

std::vector<uint32_t> decoded(const std::string &text)
{
    std::vector<uint32_t> out;
    const char *p = text.data(), *end = p + text.size();
    // The loop ends only because utf8_next moves p on by at least one byte, even at a broken
    // sequence.
    while (p < end)
        out.push_back(utf8_next(&p, end));
    return out;
}

TEST(Utf8, BrokenSequencesReadAsTheReplacementCharacterAByteEach)
{
    const uint32_t R = UTF8_REPLACEMENT;
    struct Case {
        const char *why;
        std::string text;
        std::vector<uint32_t> codes;
    } cases[] = {
        {"ASCII", "Ab", {'A', 'b'}},
        {"two, three and four bytes", "\xc3\xbc\xe2\x82\xac\xf0\x9f\x8f\x81", {0xfc, 0x20ac, 0x1f3c1}},
        {"a stray continuation byte", "a\x80z", {'a', R, 'z'}},
        {"a sequence cut by the end", "a\xe2\x82", {'a', R, R}},
        {"a sequence cut by a letter", "\xc3z", {R, 'z'}},
        {"an overlong slash", "\xc0\xaf", {R, R}},
        {"a surrogate", "\xed\xa0\x80", {R, R, R}},
        {"past the last code point", "\xf4\x90\x80\x80", {R, R, R, R}},
        {"a Latin-1 byte", "J\xfcrgen", {'J', R, 'r', 'g', 'e', 'n'}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(decoded(c.text), c.codes) << c.why;
        // A text is valid exactly when no replacement is expected. A new case that spells out a
        // real U+FFFD would break this rule, being valid and still reading as R.
        EXPECT_EQ(utf8_valid(c.text), c.codes.end() == std::find(c.codes.begin(), c.codes.end(), R)) << c.why;
        std::string repaired = utf8_repair(c.text);
        EXPECT_TRUE(utf8_valid(repaired)) << c.why;
        EXPECT_EQ(decoded(repaired), c.codes) << c.why;
    }
    // The zero-terminated reader never reads past the terminator.
    const char cut[] = "\xe2\x82";
    // The lead byte promises three bytes but the terminator comes third. The reader gives one
    // replacement and moves a single byte, so it stays inside the string.
    const char *p = cut;
    EXPECT_EQ(utf8_next(&p), R);
    EXPECT_EQ(p, cut + 1);
}

TEST(Utf8, CuttingAndMovingGoByWholeCharacters)
{
    // 14 characters in 21 bytes: seven of them, the u with its dots, the five Greek letters and
    // the last Cyrillic one, take two bytes each.
    const std::string name = "J\xc3\xbcrgen \xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1 \xd0\x94";
    EXPECT_EQ(utf8_length(name), 14u);
    // The limit counts bytes. The second character fills bytes 1 and 2, so a limit of 2 would
    // split it and only "J" is kept, while 3 lets it in whole.
    EXPECT_EQ(utf8_cut(name, 2), "J");
    EXPECT_EQ(utf8_cut(name, 3), "J\xc3\xbc");
    EXPECT_EQ(utf8_cut(name, 100), name);
    for (size_t bytes = 0; bytes <= name.size(); ++bytes)
        EXPECT_TRUE(utf8_valid(utf8_cut(name, bytes))) << bytes;
    // Positions are byte offsets as well: 1 and 3 are the two edges of that character, and both
    // ends of the text stay where they are.
    EXPECT_EQ(utf8_following(name, 1), 3u);
    EXPECT_EQ(utf8_previous(name, 3), 1u);
    EXPECT_EQ(utf8_previous(name, 0), 0u);
    EXPECT_EQ(utf8_following(name, name.size()), name.size());
    EXPECT_EQ(utf8_previous(name, name.size()), name.size() - 2);
    // Every character appended reads back; what is not one becomes the
    // replacement character.
    for (uint32_t c : {0x41u, 0xe9u, 0x3a9u, 0x416u, 0x20acu, 0x1f3c1u})
        EXPECT_EQ(decoded(utf8_encode(c)), std::vector<uint32_t>{c}) << c;
    EXPECT_EQ(utf8_encode(0xd800), utf8_encode(UTF8_REPLACEMENT));
    EXPECT_EQ(utf8_encode(0x110000), utf8_encode(UTF8_REPLACEMENT));
}

TEST(Utf8, TypedCharactersHaveCodesNoButtonHas)
{
    for (uint32_t c : {0x41u, 0xfcu, 0x3a9u, 0x20acu, 0x10ffffu}) {
        int code = utf8_typed_code(c);
        EXPECT_EQ(utf8_typed_character(code), c);
        EXPECT_TRUE(code < 256 || code >= TEXT_CODE_BASE) << c;
        EXPECT_GE(code, 0) << "a release is the top bit";
    }
    // Keys, and pads' buttons up to the highest id a device is given.
    for (int button : {8, 13, 27, 127, 4096 + 30, 8192, 57005, 3 << 16 | 4, 0x7937 << 16, (0x7fee << 16) | 0xffff})
        EXPECT_EQ(utf8_typed_character(button), 0u) << button;
}

} // namespace

// The game's words in the player's language: every label and message is
// looked up in the "rutvale" gettext catalogue of the language chosen, the
// system's by default, and can be changed while the game runs.
#pragma once

#include <string>

// Marks a text for the catalogue where it is written down; it is looked up
// where it is shown.
#define N_(text) text
// Looks a text up where it is written down.
#define _(text) translate(text)

struct Language {
    const char *code; // as in $LANGUAGE: "de", "pt_BR"; "" the system's
    const char *name; // in its own language
};

// The languages shipped, the system's first. "pseudo", not listed, is the
// test language: every looked-up text accented and lengthened, so a text
// that misses the catalogue stands out.
extern const Language languages[];
extern const int language_count;

// Sets the character type and messages locale from the environment (UTF-8
// when the system's is plain C or missing) and opens the catalogues in
// `catalogue_folder` (holding <code>/LC_MESSAGES/rutvale-<code>.mo). Sets
// $LANGUAGE (the system's list, then every shipped language): call it
// before any thread starts. Choosing a language later changes nothing in
// the environment.
void language_start(const std::string &catalogue_folder);

// Switches the language at once: a code of the list, "pseudo", or "" for
// the system's ($LANGUAGE, $LC_ALL, $LC_MESSAGES, $LANG in that order;
// $LANGUAGE=pseudo starts the test language).
void language_choose(const std::string &code);

// The code chosen ("" the system's).
const std::string &language_chosen();

// The language in use: the code chosen, or the system's first language
// ("en" when it names none of ours or is C/POSIX).
std::string language_in_use();

// `english` in the language in use (itself when the catalogue lacks it,
// and "" for ""). The text returned lives as long as the program.
const char *translate(const char *english) __attribute__((format_arg(1)));

// The singular or plural of a text with a count, as the language forms it.
const char *translate_plural(const char *one, const char *many, unsigned long count)
    __attribute__((format_arg(1), format_arg(2)));

// The test language's form of a text: accented letters, a third longer,
// in brackets.
std::string pseudo_text(const char *english);

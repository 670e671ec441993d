// Languages through the C library's gettext.
#include "platform/language.h"

#include "platform/names.h"

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <string>
#include <vector>

const Language languages[] = {
    {"", "System Default"},
    {"en", "English"},
    {"de", "Deutsch"},
    {"fr", "Français"},
    {"es", "Español"},
    {"it", "Italiano"},
    {"pt_BR", "Português (Brasil)"},
    {"pl", "Polski"},
    {"cs", "Čeština"},
    {"ru", "Русский"},
    {"uk", "Українська"},
};
const int language_count = (int)(sizeof languages / sizeof languages[0]);

namespace
{

// Each language's catalogue is a text domain of its own ("rutvale-de" in
// <folder>/de/LC_MESSAGES/rutvale-de.mo), and $LANGUAGE, set once before
// any thread starts, names every shipped language: gettext finds each
// domain's catalogue in its language's folder whatever the player chooses.
// Switching the language is then a change of the domain texts are looked
// up in, safe while the sound and worker threads run; the environment is
// never changed again. English has no catalogue: its domain finds none and
// gives each text as written.
std::atomic<const char *> domain{"rutvale-en"};

// "rutvale-<code>" for each shipped language, in the table's order.
const std::vector<std::string> &domains()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (int i = 1; i < language_count; ++i)
            all.push_back(std::string("rutvale-") + languages[i].code);
        return all;
    }();
    return names;
}
std::string chosen;
std::atomic<bool> pseudo{false};
// $LANGUAGE as the game found it, which "System Default" puts back.
bool had_language;
std::string system_language_list;

// The system's language list: $LANGUAGE, or the messages locale's name.
std::string system_languages()
{
    if (had_language && !system_language_list.empty())
        return system_language_list;
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *value = getenv(name);
        if (value && *value)
            return value;
    }
    return "C";
}

// A locale name's language and territory: "de_DE.UTF-8@euro" is "de_DE".
std::string bare_locale(const std::string &name)
{
    return name.substr(0, name.find_first_of(".@"));
}

// Sets `category` from the environment, or to C.UTF-8 when that fails or
// is plain C: the text input needs UTF-8, and gettext ignores $LANGUAGE
// under the C locale.
void set_utf8_locale(int category)
{
    const char *set = setlocale(category, "");
    if (!set || strcmp(set, "C") == 0 || strcmp(set, "POSIX") == 0)
        setlocale(category, "C.UTF-8");
}

void apply()
{
    std::string code = language_in_use();
    const char *found = domains()[0].c_str(); // English: no catalogue
    for (int i = 1; i < language_count; ++i)
        if (code == languages[i].code)
            found = domains()[(size_t)i - 1].c_str();
    domain = found;
}

bool is_format_letter(char c)
{
    return strchr("diouxXeEfFgGcsp%", c) != nullptr;
}

} // namespace

void language_start(const std::string &catalogue_folder)
{
    set_utf8_locale(LC_CTYPE);
    set_utf8_locale(LC_MESSAGES);
    const char *list = getenv("LANGUAGE");
    had_language = list && *list;
    system_language_list = had_language ? list : "";
    std::string all = system_language_list;
    for (int i = 1; i < language_count; ++i)
        all += (all.empty() ? "" : ":") + std::string(languages[i].code);
    setenv("LANGUAGE", all.c_str(), 1);
    for (const std::string &name : domains()) {
        bindtextdomain(name.c_str(), catalogue_folder.c_str());
        bind_textdomain_codeset(name.c_str(), "UTF-8");
    }
    language_choose("");
}

void language_choose(const std::string &code)
{
    chosen = code;
    // The test language by name, or as the system's ($LANGUAGE=pseudo).
    std::string system = system_languages();
    pseudo = code == "pseudo" || (code.empty() && bare_locale(system.substr(0, system.find(':'))) == "pseudo");
    apply();
}

const std::string &language_chosen()
{
    return chosen;
}

std::string language_in_use()
{
    if (pseudo)
        return "pseudo";
    std::string list = chosen.empty() ? system_languages() : chosen;
    std::string first = bare_locale(list.substr(0, list.find(':')));
    if (first == "C" || first == "POSIX" || first.empty())
        return "en";
    for (int i = 1; i < language_count; ++i)
        if (first == languages[i].code)
            return first;
    // A territory of a language shipped without one: de_AT reads de.
    std::string language = first.substr(0, first.find('_'));
    for (int i = 1; i < language_count; ++i)
        if (language == languages[i].code)
            return language;
    return "en";
}

const char *translate(const char *english)
{
    if (!english || !*english)
        return "";
    if (pseudo) {
        const char *shown = name_intern(pseudo_text(english).c_str());
        return shown ? shown : english;
    }
    return dgettext(domain.load(), english);
}

const char *translate_plural(const char *one, const char *many, unsigned long count)
{
    if (pseudo)
        return translate(count == 1 ? one : many);
    return dngettext(domain.load(), one, many, count);
}

std::string pseudo_text(const char *english)
{
    static const char plain[] = "aeiouyAEIOUYcnszCNSZ";
    static const char *const accented[] = {"á", "ë", "î", "ø", "ü", "ý", "Å", "É", "Î", "Ø",
                                           "Ü", "Ý", "ç", "ñ", "š", "ž", "Ç", "Ñ", "Š", "Ž"};
    std::string out = "[";
    size_t letters = 0;
    for (const char *p = english; *p; ++p) {
        // printf directives stay as they are.
        if (*p == '%') {
            out += *p++;
            while (*p && !is_format_letter(*p))
                out += *p++;
            if (!*p)
                break;
            out += *p;
            continue;
        }
        const char *found = strchr(plain, *p);
        out += found && *p ? accented[found - plain] : std::string(1, *p);
        ++letters;
    }
    out.append((letters + 2) / 3, '~');
    return out + "]";
}

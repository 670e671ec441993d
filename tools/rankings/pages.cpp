// Writing the rankings' pages.
#include "pages.h"

#include "race/timing.h"

namespace
{

// Builds whole HTML pages as strings from rows the caller has already fetched, with no access to
// the store. A page is this opening, a title, the style block and a body; the opening ends inside
// the title element and the style block closes it, so the title text must stand between them. Text
// from players is escaped where a cell or title is made, since the row builder puts its cells in
// unchanged.
const char *const head = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                         "<meta name=\"viewport\" content=\"width=device-width\"><title>";
const char *const style =
    "</title><style>body{font-family:sans-serif;margin:2em auto;max-width:60em;color:#222}"
    "table{border-collapse:collapse;width:100%}th,td{text-align:left;padding:.3em .6em;border-bottom:1px solid #ccc}"
    "td.time{font-variant-numeric:tabular-nums}</style></head><body>\n";

// Cells are ready HTML, so that a cell can hold a link; callers escape plain text first.
std::string row(const std::vector<std::string> &cells, const char *tag = "td")
{
    std::string out = "<tr>";
    for (const std::string &c : cells)
        out += std::string("<") + tag + ">" + c + "</" + tag + ">";
    return out + "</tr>\n";
}

} // namespace

std::string html_escape(const std::string &text)
{
    // One pass over the input, so the ampersands it writes are not escaped again: a<b becomes
    // a&lt;b. Both kinds of quote are covered, which lets the result stand inside an attribute.
    std::string out;
    for (char c : text)
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    return out;
}

std::string tracks_page(const std::vector<TrackBoard> &boards)
{
    std::string page = std::string(head) + "Rutvale world records" + style + "<h1>Rutvale world records</h1>\n";
    if (boards.empty())
        return page + "<p>No lap has been ranked yet.</p>\n</body></html>\n";
    page += "<table>\n" + row({"Track", "Class", "Record", "Rider", "Bike", "Riders"}, "th");
    for (const TrackBoard &b : boards) {
        std::string link = "<a href=\"/tracks/" + b.digest + "?class=" + html_escape(b.bike_class) + "\">" +
                           html_escape(b.name.empty() ? b.digest.substr(0, 8) : b.name) + "</a>";
        page += row({link, html_escape(b.bike_class), lap_time_text(b.record.ticks), html_escape(b.record.name),
                     html_escape(b.record.bike), std::to_string(b.entries)});
    }
    return page + "</table>\n</body></html>\n";
}

std::string board_page(const std::string &digest, const std::string &name, const std::string &bike_class,
                       const std::vector<BoardEntry> &entries)
{
    // Escaped once here and used in both the title and the heading. A track without a name goes by
    // the first 8 characters of its digest.
    std::string title = html_escape(name.empty() ? digest.substr(0, 8) : name) + ", " + html_escape(bike_class);
    std::string page = std::string(head) + title + style + "<p><a href=\"/\">All tracks</a></p>\n<h1>" + title +
                       "</h1>\n<p>Track " + digest + "</p>\n";
    if (entries.empty())
        return page + "<p>No lap on this board yet.</p>\n</body></html>\n";
    page += "<table>\n" + row({"Place", "Time", "Rider", "Bike", "Date", "Where", "Ghost"}, "th");
    for (size_t k = 0; k < entries.size(); ++k) {
        const BoardEntry &e = entries[k];
        // The place is the position in the list, so the entries must start at the top of the
        // board.
        page += row({std::to_string(k + 1), lap_time_text(e.ticks), html_escape(e.name), html_escape(e.bike),
                     html_escape(e.date), html_escape(e.server),
                     "<a href=\"/ghosts/" + std::to_string(e.submission) + ".rvdemo\">demo</a>"});
    }
    return page + "</table>\n</body></html>\n";
}
